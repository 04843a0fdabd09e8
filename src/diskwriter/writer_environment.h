#pragma once

#include "diskwriter/drive_map.h"
#include "diskwriter/mount_table.h"
#include "diskwriter/target_io.h"

#include <QByteArray>

#include <functional>
#include <memory>

// Everything the writer takes from the system, in one place, so that tests
// can replace each part: the settings file, the device lists, the mount
// table, the lock folder and the I/O seam.
struct WriterEnvironment {
    QByteArray settingsFile = "diskwriter.ini"; // found the way CD paths are
    DeviceSources devices;
    MountSources mounts;
    QByteArray lockFolder;                      // empty: DriveLock::defaultFolder()
    std::function<std::unique_ptr<TargetIo>()> makeIo; // empty: PosixTargetIo
    int lockPollMilliseconds = 500;             // how often a waiting writer looks again

    QByteArray effectiveLockFolder() const;
    std::unique_ptr<TargetIo> createIo() const;
};
