#pragma once

#include "cd/mount_info.h"
#include "diskwriter/terms/service_answer.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// What a target is, and what opening it gave.

enum class TargetKind {
    Missing,     // nothing of that name
    RegularFile, // a file that stands for a diskette
    BlockDevice, // a drive
    Other,       // a folder, character device, FIFO...
};

struct TargetInfo {
    TargetKind kind = TargetKind::Missing;
    qint64 size = 0;      // a file's length, a device's capacity (0 when not known)
    DeviceNumber device;  // a block device's number
    QByteArray groupName; // the group that owns the file or node
};

// An open that failed carries the errno value; one that succeeded, what it
// opened. When the system's disk service was asked to open the device for
// the user and refused, it says how, in its own words.
struct OpenResult {
    int error = 0;
    TargetInfo info;
    std::optional<ServiceAnswer> serviceRefusal; // one of the refusals (isRefusal)
    QString serviceDetail;
};
