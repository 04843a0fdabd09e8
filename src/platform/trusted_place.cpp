#include "platform/trusted_place.h"

#include <QByteArrayList>
#include <QFile>

#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// As many as the kernel follows in one lookup.
constexpr int MaxLinks = 40;

QString shown(const QByteArray& path)
{
    return QFile::decodeName(path);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QStringLiteral("the user %1").arg(QString::fromLocal8Bit(found->pw_name));
    return QStringLiteral("the user with the number %1").arg(uid);
}

QString groupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QStringLiteral("the group %1").arg(QString::fromLocal8Bit(found->gr_name));
    return QStringLiteral("the group with the number %1").arg(gid);
}

QString named(const QByteArray& path, const struct stat& status)
{
    const QString kind = S_ISDIR(status.st_mode)   ? QStringLiteral("the folder")
                         : S_ISLNK(status.st_mode) ? QStringLiteral("the link")
                                                   : QStringLiteral("the file");
    return QStringLiteral("%1 \"%2\"").arg(kind, shown(path));
}

// Why someone other than `user` and root could change what `path` is, or
// nothing when no one else can.
QString whyOthersCouldChange(const QByteArray& path, const struct stat& status, uid_t user)
{
    if (status.st_uid != 0 && status.st_uid != user)
        return QStringLiteral("%1 belongs to %2").arg(named(path, status), userName(status.st_uid));
    // A link's own mode means nothing; a sticky folder lets others add
    // entries but not take away or replace one they do not own, and each
    // entry taken from it is checked in its turn.
    if (S_ISLNK(status.st_mode) || (S_ISDIR(status.st_mode) && (status.st_mode & S_ISVTX)))
        return {};
    if (status.st_mode & S_IWOTH)
        return QStringLiteral("%1 may be written to by every user").arg(named(path, status));
    if (status.st_mode & S_IWGRP)
        return QStringLiteral("%1 may be written to by %2").arg(named(path, status), groupName(status.st_gid));
    return {};
}

QByteArray linkTarget(const QByteArray& path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return {};
    target.truncate(length);
    return target;
}

PlaceCheck refused(const QString& problem)
{
    return {false, {}, problem};
}

PlaceCheck unexamined(const QByteArray& path, int error)
{
    return refused(QStringLiteral("\"%1\" cannot be examined: %2").arg(shown(path), systemError(error)));
}

} // namespace

PlaceCheck checkProgramPlace(const QByteArray& absolutePath)
{
    if (!absolutePath.startsWith('/'))
        return refused(QStringLiteral("\"%1\" is not a path from the root").arg(shown(absolutePath)));
    const uid_t user = ::geteuid();
    struct stat status {};
    if (::lstat("/", &status) != 0)
        return unexamined("/", errno);
    if (const QString why = whyOthersCouldChange("/", status, user); !why.isEmpty())
        return refused(why);

    // The lookup as the kernel makes it, one name at a time: `reached`
    // holds the real folders from the root down, each checked as it was
    // entered, and `pending` what is still to be looked up there.
    QByteArrayList reached;
    QByteArrayList pending = absolutePath.split('/');
    int links = 0;
    const auto resolved = [&reached] { return '/' + reached.join('/'); };
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            // Back to a folder checked on the way in.
            if (!reached.isEmpty())
                reached.removeLast();
            continue;
        }
        reached.append(name);
        const QByteArray path = resolved();
        if (::lstat(path.constData(), &status) != 0)
            return unexamined(path, errno);
        if (const QString why = whyOthersCouldChange(path, status, user); !why.isEmpty())
            return refused(why);
        if (S_ISLNK(status.st_mode)) {
            if (++links > MaxLinks)
                return unexamined(path, ELOOP);
            const QByteArray target = linkTarget(path);
            if (target.isEmpty())
                return unexamined(path, errno ? errno : ENAMETOOLONG);
            // The link's target is looked up from the link's folder, or
            // from the root.
            reached.removeLast();
            if (target.startsWith('/'))
                reached.clear();
            pending = target.split('/') + pending;
            continue;
        }
        const bool more =
            std::any_of(pending.cbegin(), pending.cend(), [](const QByteArray& p) { return !p.isEmpty(); });
        if (more && !S_ISDIR(status.st_mode))
            return unexamined(path, ENOTDIR);
    }

    const QByteArray program = resolved();
    if (::lstat(program.constData(), &status) != 0)
        return unexamined(program, errno);
    if (!S_ISREG(status.st_mode))
        return refused(QStringLiteral("%1 is not a program file").arg(named(program, status)));
    return {true, program, {}};
}
