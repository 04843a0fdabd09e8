#pragma once

#include "diskwriter/target_io.h"

// The target as the system offers it: a file descriptor.
class PosixTargetIo final : public TargetIo {
public:
    PosixTargetIo() = default;
    ~PosixTargetIo() override;
    PosixTargetIo(const PosixTargetIo&) = delete;
    PosixTargetIo& operator=(const PosixTargetIo&) = delete;

    TargetInfo inspect(const QByteArray& path) override;
    OpenResult open(const QByteArray& path, bool create) override;
    int reserve(qint64 size) override;
    // Takes over a block device that someone else opened for reading and
    // writing (the disk service, for the user), as open() would have.
    OpenResult adopt(int fd);
    IoResult writeAt(const char* data, qint64 length, qint64 offset) override;
    IoResult readAt(char* data, qint64 length, qint64 offset) override;
    int flush() override;
    void dropCache() override;
    void close() override;

private:
    OpenResult takeOver(int fd);
    void removeMadeFile();

    int fd_ = -1;
    bool blockDevice_ = false;
    QByteArray madePath_;   // the file that open() made, while it is open
    QByteArray madeFolder_; // and its folder, when open() made that too
};
