#include "diskwriter/drives/drive_map.h"

#include "cd/cd_path.h"
#include "cd/kernel_file.h"
#include "cd/native_files.h"
#include "diskwriter/drives/block_capacity.h"
#include "diskwriter/messages/drive_messages.h"
#include "diskwriter/terms/diskette_capacity.h"

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {

// A sysfs attribute: one short line of text.
QByteArray attribute(const QByteArray& path)
{
    return readKernelFile(path, 4096).value_or(QByteArray()).trimmed();
}

// The folder of a path, found the way CD paths are; the current folder for
// an empty one.
std::optional<QByteArray> resolvedFolder(const QByteArray& folder)
{
    if (folder.isEmpty())
        return QByteArray();
    return resolveCdPath(folder);
}

// The file mode of what `path` is, when that is neither a block device
// nor a regular file; nothing when it is one of those.
std::optional<unsigned> unusableModeOf(const QByteArray& path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || S_ISREG(info.st_mode) || S_ISBLK(info.st_mode))
        return std::nullopt;
    return unsigned(info.st_mode);
}

bool isUnder(const QByteArray& path, const QByteArray& root)
{
    const QByteArray prefix = root.endsWith('/') ? root : root + '/';
    return path.startsWith(prefix);
}

DriveTarget fromSettings(char drive, const QByteArray& value, const QByteArray& settingsFolder,
                         const DeviceSources& devices)
{
    DriveTarget target;
    if (value.isEmpty()) {
        // The user named the drive in order to map it: never fall back to
        // the real drive that the mapping may have been written to avoid.
        target.refusal = drive_messages::mappedToNothing(drive);
        return target;
    }
    const bool absolute = value.startsWith('/') || value.startsWith('\\');
    const QByteArray path = absolute ? value : joinedPath(settingsFolder, value);

    if (const std::optional<QByteArray> found = resolveCdPath(path)) {
        // Only a drive or a file can stand for a diskette. Anything else is
        // a mistake in the mapping, not a reason to look for a real drive.
        if (const std::optional<unsigned> mode = unusableModeOf(*found)) {
            target.refusal = drive_messages::mappedToUnusable(drive, *found, *mode);
            return target;
        }
        target.path = *found;
        return target;
    }

    QByteArray clean = path;
    clean.replace('\\', '/');
    if (isUnder(clean, devices.devRoot)) {
        target.refusal = drive_messages::noSuchDevice(drive, clean);
        return target;
    }

    // A file to create: in its folder, or in a new folder whose own folder
    // exists (the sample CD's scratch folder, before its first use).
    // "scratch\DRIVEA.IMG": ("scratch", "DRIVEA.IMG").
    const auto [folder, name] = splitPath(clean);
    if (const std::optional<QByteArray> found = resolvedFolder(folder)) {
        target.path = joinedPath(*found, name);
        target.mayCreate = true;
        return target;
    }
    const auto [outerFolder, folderName] = splitPath(folder);
    if (const std::optional<QByteArray> found = resolvedFolder(outerFolder)) {
        target.path = joinedPath(joinedPath(*found, folderName), name);
        target.mayCreate = true;
        return target;
    }
    target.refusal = drive_messages::mappedFolderMissing(drive, clean);
    return target;
}

} // namespace

QByteArrayList usbFloppyDrives(const DeviceSources& devices)
{
    QByteArrayList found;
    for (const QByteArray& name : folderEntries(devices.sysBlockRoot)) {
        const QByteArray folder = joinedPath(devices.sysBlockRoot, name);
        if (attribute(joinedPath(folder, "removable")) != "1")
            continue;
        const std::optional<qint64> capacity = sysfsCapacity(folder);
        if (!capacity || !diskette::isStandardCapacity(*capacity))
            continue;
        // sysfs writes the '/' of nested device names as '!'.
        QByteArray node = name;
        node.replace('!', '/');
        found.append(joinedPath(devices.devRoot, node));
    }
    std::sort(found.begin(), found.end());
    return found;
}

namespace {

// The USB floppy drives among the service's floppy drives: all but the
// built-in ones, which keep their letters.
QByteArrayList usbFloppyDrivesOf(const QList<ServiceDrive>& drives, const DeviceSources& devices)
{
    QByteArrayList found;
    for (const ServiceDrive& drive : drives) {
        if (drive.device != joinedPath(devices.devRoot, "fd0") && drive.device != joinedPath(devices.devRoot, "fd1"))
            found.append(drive.device);
    }
    std::sort(found.begin(), found.end());
    return found;
}

DriveTarget describedBy(DriveTarget target, const std::optional<QList<ServiceDrive>>& serviceDrives)
{
    if (!target.ok() || !serviceDrives)
        return target;
    for (const ServiceDrive& drive : *serviceDrives) {
        if (drive.device == target.path)
            target.description = drive.description();
    }
    return target;
}

DriveTarget fallbackTarget(char drive, const DriveSettings& settings, const DeviceSources& devices,
                           const std::optional<QList<ServiceDrive>>& serviceDrives)
{
    DriveTarget target;
    if (settings.exists && !settings.driveA && !settings.driveB) {
        // A file that is there but maps no drive at all (empty, or nothing
        // under [DRIVES]) was still written for a reason: perhaps to keep
        // the writer away from the real drives.
        target.refusal = drive_messages::mapsNoDrive(drive);
        return target;
    }
    const QByteArray builtIn = joinedPath(devices.devRoot, drive == 'A' ? "fd0" : "fd1");
    // What the system lists as a drive is written only as a block device:
    // the writing refuses anything else it finds there.
    target.deviceOnly = true;
    if (pathExists(builtIn)) {
        target.path = builtIn;
        return target;
    }
    const QByteArrayList usb = serviceDrives ? usbFloppyDrivesOf(*serviceDrives, devices) : usbFloppyDrives(devices);
    if (usb.size() == 1) {
        target.path = usb.first();
        return target;
    }
    if (usb.isEmpty()) {
        // A drive plugged in later is told of by the service.
        target.mayAppear = serviceDrives.has_value();
        target.refusal = drive_messages::noFloppyDrive(drive, builtIn, target.mayAppear);
        return target;
    }
    target.refusal = drive_messages::severalUsbDrives(drive, usb);
    return target;
}

} // namespace

DriveTarget targetForDrive(char drive, const DriveSettings& settings, const DeviceSources& devices,
                           const std::optional<QList<ServiceDrive>>& serviceDrives)
{
    if (const std::optional<QByteArray> value = settings.forDrive(drive))
        return describedBy(fromSettings(drive, *value, settings.folder, devices), serviceDrives);
    return describedBy(fallbackTarget(drive, settings, devices, serviceDrives), serviceDrives);
}
