/*
 * Computes a block device's size in bytes from the sector count in sysfs; a lookup by device
 * number only finds the device's folder first and then takes the same path.
 */
#include "diskwriter/drives/block_capacity.h"

#include "cd/kernel_file.h"
#include "cd/native_files.h"

#include <limits>

std::optional<qint64> sysfsCapacity(const QByteArray& deviceFolder)
{
    // The kernel counts in 512-byte sectors whatever the device's own
    // sector size.
    constexpr qint64 sectorBytes = 512;
    const std::optional<QByteArray> text = readKernelFile(joinedPath(deviceFolder, "size"), 64);
    if (!text)
        return std::nullopt;
    bool numeric = false;
    const qint64 sectors = text->trimmed().toLongLong(&numeric);
    // Checked before multiplying, since signed overflow is undefined. Zero passes and gives 0
    // bytes; 2880 sectors give 1474560.
    if (!numeric || sectors < 0 || sectors > std::numeric_limits<qint64>::max() / sectorBytes)
        return std::nullopt;
    return sectors * sectorBytes;
}

std::optional<qint64> blockCapacity(DeviceNumber device, const QByteArray& sysRoot)
{
    return sysfsCapacity(sysfsFolderOf(device, sysRoot));
}
