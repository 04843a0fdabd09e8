#pragma once

#include "diskwriter/drives/mount_table.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// A block device's capacity in bytes as sysfs tells it
// (SYSROOT/dev/block/MAJOR:MINOR/size, in 512-byte sectors), readable by
// every user without opening the device; nothing when sysfs does not say.
std::optional<qint64> blockCapacity(DeviceNumber device, const QByteArray& sysRoot);

// The same for a device's folder in sysfs (SYSROOT/block/sdb, or the one
// above): its "size" attribute times 512.
std::optional<qint64> sysfsCapacity(const QByteArray& deviceFolder);
