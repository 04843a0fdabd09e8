#pragma once

#include "diskwriter/drives/drive_map.h"
#include "diskwriter/drives/drive_service.h"
#include "diskwriter/drives/mount_table.h"
#include "diskwriter/engine/target_io.h"
#include "diskwriter/terms/kept_drive.h"

#include <QByteArray>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

// Everything the writer takes from the system, in one place, so that each
// part can be replaced by another of its kind: the settings file, the device lists, the mount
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
    // Where the drive that the disk service opened after polkit asked for
    // a password is left, for the writer to stay on as its keeper
    // (drive_keeper.h); none: it is not asked for.
    std::shared_ptr<KeeperHandoff> handoff;
    // Whether a drive's keeper is asked to write a diskette that this
    // writer may not write itself; and where: the keeper's socket for a
    // target, empty for none to ask (by default: a block device that the
    // user may not open, and the keeper's socket for its number in the
    // lock folder).
    bool askKeeper = true;
    std::function<QByteArray(const QByteArray& targetPath)> keeperSocketFor;
    // Whether the password question of the writer's own agent was closed
    // without an answer (ServiceWait::questionClosed); empty: the writer
    // has no agent of its own that can tell.
    std::function<std::optional<bool>()> questionClosed;

    QDateTime now() const;

    QByteArray effectiveLockFolder() const;
    QByteArray keeperSocketOf(const QByteArray& targetPath) const;
    std::unique_ptr<TargetIo> createIo() const;
};
