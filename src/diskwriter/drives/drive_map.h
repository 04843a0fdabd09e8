#pragma once

#include "diskwriter/drives/drive_service.h"
#include "diskwriter/drives/drive_settings.h"
#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// Where the system's devices are listed; each may point at another folder
// of the same layout.
struct DeviceSources {
    QByteArray devRoot = "/dev";            // device nodes
    QByteArray sysBlockRoot = "/sys/block"; // one folder per whole disk
};

// What a drive letter writes to.
struct DriveTarget {
    QByteArray path;                // device node or regular file, native bytes
    bool mayCreate = false;         // a file named in the settings that does not exist yet
    std::optional<Refusal> refusal; // why the drive maps to nothing
    // The drive as a person knows it ("TEAC FD-05PUB, /dev/sdb, 1.44 MB"),
    // where the disk service knows it; empty otherwise.
    QString description;
    // No drive yet, but the disk service tells when drives come: one
    // plugged in may still be found.
    bool mayAppear = false;
    // The target was found among the drives (not named in the settings):
    // it is written only as a block device.
    bool deviceOnly = false;

    bool ok() const { return !refusal; }
};

// The drive's target: the settings' value when there is one, otherwise the
// drive's built-in device (/dev/fd0 for A:, /dev/fd1 for B:) where it
// exists, otherwise the one USB floppy drive: from the disk service's
// floppy drives where there is a service, otherwise from the kernel's list
// of removable disks.
//
// A value of the settings is a path, relative to the settings' folder,
// found the way CD paths are. A value that names nothing yet stands for a
// file to create when its folder, or the folder above that, exists; the
// writer never creates anything under the device folder, where a missing
// name is a mistyped device.
DriveTarget targetForDrive(char drive, const DriveSettings& settings, const DeviceSources& devices,
                           const std::optional<QList<ServiceDrive>>& serviceDrives = std::nullopt);

// The device nodes of the removable disks whose capacity is that of a
// diskette: USB floppy drives with a diskette in them. Sorted by name.
QByteArrayList usbFloppyDrives(const DeviceSources& devices);
