#pragma once

#include "diskwriter/drive_map.h"
#include "diskwriter/drive_opener.h"
#include "diskwriter/drive_service.h"
#include "diskwriter/mount_table.h"
#include "diskwriter/target_io.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <memory>

// Everything the writer takes from the system, in one place, so that tests
// can replace each part: the settings file, the device lists, the mount
// table, the lock folder, the I/O seam and the disk service.
struct WriterEnvironment {
    QByteArray settingsFile = "diskwriter.ini"; // found the way CD paths are
    DeviceSources devices;
    MountSources mounts;
    QByteArray lockFolder;                             // empty: DriveLock::defaultFolder()
    std::function<std::unique_ptr<TargetIo>()> makeIo; // empty: PosixTargetIo
    int lockPollMilliseconds = 500;                    // how often a waiting writer looks again
    // The system's disk service (udisks2), where there is one: it finds the
    // floppy drives, opens them for a user who may not, and unmounts them.
    std::shared_ptr<DriveService> driveService;
    // The time, for the record of what a drive last held (drive_record.h).
    std::function<QDateTime()> clock; // empty: the system's
    // Where the drive that the disk service opened after asking for a
    // password is left, for the writer to stay on as its opener
    // (drive_opener.h); none: it is not asked for.
    std::shared_ptr<OpenerHandoff> handoff;

    QDateTime now() const;

    QByteArray effectiveLockFolder() const;
    std::unique_ptr<TargetIo> createIo() const;
};
