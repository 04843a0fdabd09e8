/*
 * Finds where a disk or one of its partitions is mounted. The disk's number leads to its sysfs
 * folder, whose subfolders yield the partitions' numbers, and all of these are then looked up
 * together in the text of the mount table.
 */
#include "diskwriter/mount_table.h"

#include "cd/mount_info.h"
#include "cd/native_files.h"
#include "diskwriter/kernel_file.h"

namespace {

// The mount table of a busy machine is long, but not this long.
constexpr qint64 maxMountInfoBytes = 16 * 1024 * 1024;

// "8:17" gives major 8 and minor 17. ":17" stops at the colon test, and "8:" or "8:x" at the
// conversion, which refuses empty or non-numeric text.
std::optional<DeviceNumber> parseDeviceNumber(const QByteArray& text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    bool majorOk = false;
    bool minorOk = false;
    const unsigned major = text.left(colon).toUInt(&majorOk);
    const unsigned minor = text.mid(colon + 1).toUInt(&minorOk);
    if (!majorOk || !minorOk)
        return std::nullopt;
    return DeviceNumber{major, minor};
}

} // namespace

std::optional<QByteArray> mountPointIn(const QByteArray& mountInfo, const QList<DeviceNumber>& devices)
{
    // Each line: mount ID, parent ID, major:minor, root, mount point, ...
    for (const QByteArray& line : mountInfo.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // Also skips the empty piece that split() leaves after the table's last newline.
        if (fields.size() < 5)
            continue;
        const std::optional<DeviceNumber> number = parseDeviceNumber(fields.at(2));
        // The table's order decides, not that of `devices`: the first line that matches any of
        // them wins.
        if (number && devices.contains(*number))
            return unescapedMountField(fields.at(4));
    }
    return std::nullopt;
}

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
        // A partition can vanish between the two reads; it is then left out and the others still
        // count.
        if (!number)
            continue;
        if (const std::optional<DeviceNumber> parsed = parseDeviceNumber(number->trimmed()))
            partitions.append(*parsed);
    }
    return partitions;
}

std::optional<QByteArray> mountPointOf(DeviceNumber device, const MountSources& sources)
{
    const std::optional<QByteArray> mountInfo = readKernelFile(sources.mountInfo, maxMountInfoBytes);
    if (!mountInfo)
        return std::nullopt;
    QList<DeviceNumber> devices = partitionsOf(device, sources.sysRoot);
    // A disk can carry a file system without a partition table, so its own number is looked up
    // too: disk 8:16 with one partition gives 8:16, 8:17.
    devices.prepend(device);
    return mountPointIn(*mountInfo, devices);
}
