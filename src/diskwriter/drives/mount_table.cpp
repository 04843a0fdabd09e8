/*
 * Finds where a disk or one of its partitions is mounted, matching device numbers rather than
 * names. mountPointOf joins the disk's own number with those partitionsOf reads from sysfs, then
 * searches the mount list for them. Nothing is kept between calls, so each answer reflects the
 * files as they are read then.
 */
#include "diskwriter/drives/mount_table.h"

#include "cd/kernel_file.h"
#include "cd/mount_info.h"
#include "cd/native_files.h"

QByteArray sysfsFolderOf(DeviceNumber device, const QByteArray& sysRoot)
{
    return joinedPath(sysRoot,
                      "dev/block/" + QByteArray::number(device.major) + ':' + QByteArray::number(device.minor));
}

QList<DeviceNumber> partitionsOf(DeviceNumber disk, const QByteArray& sysRoot)
{
    QList<DeviceNumber> partitions;
    const QByteArray folder = sysfsFolderOf(disk, sysRoot);
    // A partition is a subfolder of its disk's folder with a "partition"
    // attribute; its "dev" attribute holds its number.
    for (const QByteArray& name : folderEntries(folder)) {
        const QByteArray child = joinedPath(folder, name);
        if (!readKernelFile(joinedPath(child, "partition"), 64))
            continue;
        const std::optional<QByteArray> number = readKernelFile(joinedPath(child, "dev"), 64);
        if (!number)
            continue;
        if (const std::optional<DeviceNumber> parsed = parseDeviceNumber(number->trimmed()))
            partitions.append(*parsed);
    }
    return partitions;
}

std::optional<QByteArray> mountPointOf(DeviceNumber device, const MountSources& sources)
{
    const std::optional<QList<MountEntry>> mounts = readMountInfo(sources.mountInfo);
    if (!mounts)
        return std::nullopt;
    QList<DeviceNumber> devices = partitionsOf(device, sources.sysRoot);
    devices.prepend(device);
    for (const MountEntry& entry : *mounts) {
        // The order of the mount list decides, not that of devices: if 8:17 is listed before 8:16,
        // the partition's mount point is returned.
        if (devices.contains(entry.device))
            return entry.mountPoint;
    }
    return std::nullopt;
}
