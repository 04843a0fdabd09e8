#pragma once

#include "diskwriter/terms/drive_record.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What to write where, and the names the user knows them by.
struct WriteRequest {
    QByteArray image;          // the checked image's bytes
    QByteArray targetPath;     // device node or file
    bool mayCreate = false;    // the target is a file that may be created
    QString imageName;         // "DISK0.DSK"
    QString driveName;         // "A:"
    QString targetDescription; // "TEAC FD-05PUB, /dev/sdb, 1.44 MB", where known
    // A recent write of another image to this drive: while the diskette's
    // first track is still the one recorded, nothing is written.
    std::optional<DriveRecord> unlessStillHolding;
    QDateTime recordReadAt; // when the record was read: its time is shown with the date on another day
    // The target came from a list of drives, not from the settings: it is
    // written only as a block device.
    bool deviceOnly = false;
};

// The two halves of a write, as its progress tells them.
enum class WritePhase {
    Writing,
    Verifying
};
