#include "cd/installation_cd.h"

#include "cd/raw_file.h"

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <memory>
#else
#include <QDir>
#include <QFile>
#endif

namespace {

bool isAtOrBelow(const QByteArray& path, QByteArrayView folder)
{
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == '/');
}

#ifdef Q_OS_UNIX
QByteArray joined(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}
#endif

} // namespace

bool mayBeInstallationCd(const MountEntry& entry)
{
    if (entry.fileSystemType == "iso9660" || entry.fileSystemType == "udf")
        return true;
    for (const QByteArrayView removableMedia : {"/media", "/run/media", "/mnt"}) {
        if (isAtOrBelow(entry.mountPoint, removableMedia))
            return true;
    }
    return false;
}

std::optional<QByteArray> findInstallationCd(const QList<MountEntry>& mounts, const HoldsSettingsFile& holdsSettings)
{
    QList<QByteArray> found;
    for (const MountEntry& entry : mounts) {
        if (found.contains(entry.mountPoint) || !mayBeInstallationCd(entry))
            continue;
        if (holdsSettings(entry.mountPoint))
            found.append(entry.mountPoint);
    }
    if (found.size() != 1)
        return std::nullopt;
    return found.constFirst();
}

bool folderHoldsFile(const QByteArray& folder, QByteArrayView fileName)
{
    if (folder.isEmpty() || folder.contains('\0'))
        return false;
#ifdef Q_OS_UNIX
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), ::closedir);
    if (!dir)
        return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name.compare(fileName, Qt::CaseInsensitive) == 0 && isRegularFile(joined(folder, name)))
            return true;
    }
    return false;
#else
    const QDir dir(QFile::decodeName(folder));
    const QString wanted = QString::fromLatin1(fileName);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
#endif
}
