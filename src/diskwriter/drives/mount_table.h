#pragma once

#include "cd/mount_info.h"

#include <QByteArray>
#include <QList>

#include <optional>

// Where the kernel tells what is mounted and which partitions a disk has;
// each may point at another file of the same format.
struct MountSources {
    QByteArray mountInfo = "/proc/self/mountinfo";
    QByteArray sysRoot = "/sys"; // holds dev/block/MAJOR:MINOR
};

// The mount point of the first file system mounted from `device` or from
// one of its partitions, as the kernel writes it (octal escapes decoded);
// nothing when neither is mounted.
std::optional<QByteArray> mountPointOf(DeviceNumber device, const MountSources& sources);

// The device's folder in sysfs: SYSROOT/dev/block/MAJOR:MINOR.
QByteArray sysfsFolderOf(DeviceNumber device, const QByteArray& sysRoot);

// The partitions of a whole disk, from sysfs.
QList<DeviceNumber> partitionsOf(DeviceNumber disk, const QByteArray& sysRoot);
