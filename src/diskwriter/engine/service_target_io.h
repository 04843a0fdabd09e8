#pragma once

#include "diskwriter/drives/drive_service.h"
#include "diskwriter/engine/posix_target_io.h"
#include "diskwriter/terms/kept_drive.h"

#include <memory>

// The target opened by the writer itself where it may, and otherwise by
// the system's disk service on the user's behalf: a block device that the
// user may not open (EACCES, EPERM) is asked for through the service,
// which may ask for a password. Everything after the open is the same.
//
// A drive the service opened while polkit keeps, for this process, the
// answer to its question for a password (a password was given) is left in
// `handoff`, for this writer to become the drive's keeper once its run
// ends (drive_keeper.h), with its socket in `lockFolder`.
class ServiceTargetIo final : public TargetIo {
public:
    explicit ServiceTargetIo(DriveService& service, QByteArray lockFolder = {},
                             std::shared_ptr<KeeperHandoff> handoff = {})
        : service_(service), lockFolder_(std::move(lockFolder)), handoff_(std::move(handoff))
    {
    }

    TargetInfo inspect(const QByteArray& path) override { return file_.inspect(path); }
    OpenResult open(const QByteArray& path, bool create) override;
    int reserve(qint64 size) override { return file_.reserve(size); }
    IoResult writeAt(const char* data, qint64 length, qint64 offset) override
    {
        return file_.writeAt(data, length, offset);
    }
    IoResult readAt(char* data, qint64 length, qint64 offset) override { return file_.readAt(data, length, offset); }
    int flush() override { return file_.flush(); }
    void dropCache() override { file_.dropCache(); }
    void close() override { file_.close(); }
    void waitWith(const ServiceWait& wait) override
    {
        wait_ = wait;
        file_.waitWith(wait);
    }

private:
    OpenResult adoptIfSame(int fd, const OpenResult& asked);
    void leaveForKeeper(const QByteArray& path, DeviceNumber device);

    DriveService& service_;
    QByteArray lockFolder_;
    std::shared_ptr<KeeperHandoff> handoff_;
    ServiceWait wait_;
    PosixTargetIo file_;
};
