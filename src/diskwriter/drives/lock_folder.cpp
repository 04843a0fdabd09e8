#include "diskwriter/drives/lock_folder.h"

#include "cd/ansi_text.h"
#include "cd/native_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t privateMode = 0700;

bool isPrivateFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == privateMode;
}

// Makes `path` a folder of the user's own, mode 0700, unless something is
// there already.
void makePrivateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), privateMode) == 0) {
        // The umask may have taken bits away; the folder is ours, just made.
        const FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.isOpen())
            (void)::fchmod(folder.get(), privateMode);
    }
}

// Something at `path` that another user made: a folder or file of theirs,
// or a link (which the user would not have made there).
bool madeByAnother(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && (S_ISLNK(info.st_mode) || info.st_uid != ::geteuid());
}

// A folder of the user's own that nobody else may write to.
bool isOwnClosedFolder(const QByteArray& path)
{
    struct stat info {};
    return path.startsWith('/') && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
           && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

LockFolderChoice chooseLockFolder(const QByteArray& runtimeFolder, const QByteArray& sharedTemp, const QByteArray& home)
{
    struct stat info {};
    if (runtimeFolder.startsWith('/') && ::lstat(runtimeFolder.constData(), &info) == 0 && isPrivateFolder(info))
        return {runtimeFolder, {}};

    const QByteArray own = joinedPath(sharedTemp, "orvwin-diskwriter-" + QByteArray::number(::geteuid()));
    makePrivateFolder(own);
    if (!madeByAnother(own) || !isOwnClosedFolder(home))
        return {own, {}};
    // Under the home folder, nobody else can be there first.
    const QByteArray cache = joinedPath(home, ".cache");
    makePrivateFolder(cache);
    if (!isOwnClosedFolder(cache))
        return {own, {}};
    const QByteArray instead = joinedPath(cache, "orvwin-diskwriter");
    makePrivateFolder(instead);
    return {instead, own};
}

QString lockFolderProblem(int folderFd, const QByteArray& path)
{
    struct stat info {};
    if (::fstat(folderFd, &info) != 0)
        return QStringLiteral("the lock folder %1 cannot be examined (%2)")
            .arg(ansiToDisplay(path), qt_error_string(errno));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("the lock folder %1 is not a folder").arg(ansiToDisplay(path));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("the lock folder %1 belongs to another user").arg(ansiToDisplay(path));
    if ((info.st_mode & 07777) != privateMode) {
        return QStringLiteral("the lock folder %1 has mode %2, where only its owner may use it (mode 0700)")
            .arg(ansiToDisplay(path))
            .arg(uint(info.st_mode & 07777), 4, 8, QLatin1Char('0'));
    }
    return {};
}

FileDescriptor openLockFolder(const QByteArray& path, QString& problem)
{
    FileDescriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        const int error = errno;
        const QString shown = ansiToDisplay(path);
        struct stat named {};
        if (error == ELOOP || (::lstat(path.constData(), &named) == 0 && S_ISLNK(named.st_mode)))
            problem = QStringLiteral("the lock folder %1 is a symbolic link").arg(shown);
        else
            problem = QStringLiteral("the lock folder %1 cannot be opened (%2)").arg(shown, qt_error_string(error));
        return {};
    }
    problem = lockFolderProblem(folder.get(), path);
    if (!problem.isEmpty())
        return {};
    return folder;
}

QString ownFileProblem(int fd, const QString& named)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return QStringLiteral("%1 cannot be examined (%2)").arg(named, qt_error_string(errno));
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(named);
    if (info.st_nlink != 1)
        return QStringLiteral("%1 has other names as well (hard links)").arg(named);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(named);
    return {};
}

QString ownFileOpenProblem(int error, const QString& named, const QString& failedTo)
{
    if (error == ELOOP)
        return QStringLiteral("%1 is a symbolic link").arg(named);
    return QStringLiteral("%1 %2 (%3)").arg(named, failedTo, qt_error_string(error));
}
