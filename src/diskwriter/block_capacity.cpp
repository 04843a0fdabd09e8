/*
 * Gives a block device's capacity from the "size" attribute in its sysfs folder, counted in
 * 512-byte sectors: 2880 of them make 1474560 bytes.
 */
#include "diskwriter/block_capacity.h"

#include "cd/kernel_file.h"
#include "cd/native_files.h"

std::optional<qint64> blockCapacity(DeviceNumber device, const QByteArray& sysRoot)
{
    const QByteArray path = joinedPath(sysfsFolderOf(device, sysRoot), "size");
    const std::optional<QByteArray> text = readKernelFile(path, 64);
    if (!text)
        return std::nullopt;
    bool numeric = false;
    const qint64 sectors = text->trimmed().toLongLong(&numeric);
    if (!numeric || sectors < 0)
        return std::nullopt;
    return sectors * 512;
}
