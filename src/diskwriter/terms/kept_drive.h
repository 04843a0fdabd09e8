#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <mutex>
#include <optional>

// The drive a run leaves for its keeper (drive_keeper.h): the one the disk
// service opened for it after polkit asked for a password, while polkit
// keeps that answer for the process.
struct KeptDrive {
    QByteArray devicePath;
    QByteArray socketPath;
    QString identity;    // DriveService::driveIdentity
    QDateTime keptUntil; // invalid: polkit does not say until when
};

// Set by the writing thread, read once the run has ended.
class KeeperHandoff {
public:
    void authorised(const KeptDrive& drive)
    {
        const std::lock_guard<std::mutex> locker(mutex_);
        drive_ = drive;
    }
    std::optional<KeptDrive> drive() const
    {
        const std::lock_guard<std::mutex> locker(mutex_);
        return drive_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<KeptDrive> drive_;
};
