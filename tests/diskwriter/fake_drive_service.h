#pragma once

#include "diskwriter/drives/drive_service.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <functional>
#include <optional>

// A disk service that answers what the test sets: a list of drives,
// the answer to an open and to an unmount (and what to do when asked),
// and whether the watched drive is still attached.
class FakeDriveService final : public DriveService {
public:
    std::optional<QList<ServiceDrive>> drives = QList<ServiceDrive>{};
    ServiceUnmount unmountAnswer;
    std::function<void()> onUnmount; // called before answering, e.g. to take a mount off the table
    std::function<ServiceOpen(const QByteArray& device)> onOpen; // the answer to an open; none: Failed
    std::atomic_bool attached{true};
    std::atomic_int unmountRequests{0};

    DriveList floppyDrives() override
    {
        const QMutexLocker locker(&mutex_);
        return drives;
    }
    void setDrives(QList<ServiceDrive> list)
    {
        {
            const QMutexLocker locker(&mutex_);
            drives = std::move(list);
        }
        emit drivesChanged();
    }
    ServiceOpen openForWriting(const QByteArray& device, const ServiceWait&) override
    {
        return onOpen ? onOpen(device) : ServiceOpen{};
    }
    ServiceUnmount unmountAll(const QByteArray&, const ServiceWait&) override
    {
        ++unmountRequests;
        if (onUnmount)
            onUnmount();
        return unmountAnswer;
    }
    // What the service knows of the drive behind a device, and until when
    // polkit keeps an answer for this process; nothing by default.
    void setIdentity(std::optional<QString> identity)
    {
        const QMutexLocker locker(&mutex_);
        identity_ = std::move(identity);
    }
    void setKeptUntil(std::optional<QDateTime> until)
    {
        const QMutexLocker locker(&mutex_);
        keptUntil_ = std::move(until);
    }
    std::optional<QString> driveIdentity(const QByteArray&, const ServiceWait&) override
    {
        const QMutexLocker locker(&mutex_);
        return identity_;
    }
    std::optional<QDateTime> keptAuthorisation(const ServiceWait&) override
    {
        const QMutexLocker locker(&mutex_);
        return keptUntil_;
    }
    bool watch(const QByteArray&, const ServiceWait&) override { return true; }
    bool stillAttached(const QByteArray&, const ServiceWait&) override { return attached.load(); }

private:
    QMutex mutex_;
    std::optional<QString> identity_;
    std::optional<QDateTime> keptUntil_;
};
