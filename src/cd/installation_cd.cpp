#include "cd/installation_cd.h"

#include "cd/native_files.h"
#include "cd/raw_file.h"

#include <algorithm>

namespace {

bool isAtOrBelow(const QByteArray& path, QByteArrayView folder)
{
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == '/');
}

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
    const QByteArrayList names = folderEntries(folder);
    return std::any_of(names.cbegin(), names.cend(), [&](const QByteArray& name) {
        return name.compare(fileName, Qt::CaseInsensitive) == 0 && isRegularFile(joinedPath(folder, name));
    });
}
