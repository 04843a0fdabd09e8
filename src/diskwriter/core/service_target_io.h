#pragma once

#include "diskwriter/drive_service.h"
#include "diskwriter/posix_target_io.h"

// The target opened by the writer itself where it may, and otherwise by
// the system's disk service on the user's behalf: a block device that the
// user may not open (EACCES, EPERM) is asked for through the service,
// which may ask for a password. Everything after the open is the same.
class ServiceTargetIo final : public TargetIo {
public:
    explicit ServiceTargetIo(DriveService& service) : service_(service) {}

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
    void waitWith(const ServiceWait& wait) override { wait_ = wait; }

private:
    DriveService& service_;
    ServiceWait wait_;
    PosixTargetIo file_;
};
