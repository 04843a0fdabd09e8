#pragma once

#include "diskwriter/engine/target_io.h"

#include <atomic>
#include <cstdlib>
#include <memory>

// The target as the system offers it: a file descriptor.
//
// A block device is written and read past the system's cache (O_DIRECT,
// through a buffer aligned to the memory's pages), and each write is
// flushed to the drive before it returns: a diskette drive is slow (a USB
// floppy drive moves 30 to 60 KB a second), and through the cache the
// writer would report progress the drive has not made, could not stop
// until one long flush returned, and would have the kernel read the old
// diskette around every chunk that does not fill its 4 KB pages. A device
// that refuses direct I/O is written through the cache, still flushed
// after each write. A regular file that stands for a diskette is written
// through the cache as any file is.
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
    // Only its Cancel: this target asks no one.
    void waitWith(const ServiceWait& wait) override;

private:
    struct FreeMemory {
        void operator()(char* memory) const { std::free(memory); }
    };

    OpenResult takeOver(int fd);
    void bypassCache();
    void removeMadeFile();
    IoResult transfer(bool write, char* data, qint64 length, qint64 offset);
    IoResult transferOnce(bool write, char* data, qint64 length, qint64 offset);
    char* alignedBuffer(qint64 length);

    int fd_ = -1;
    bool blockDevice_ = false;
    bool direct_ = false; // O_DIRECT is set on fd_
    std::unique_ptr<char, FreeMemory> buffer_;
    qint64 bufferSize_ = 0;
    QByteArray madePath_;                      // the file that open() made, while it is open
    QByteArray madeFolder_;                    // and its folder, when open() made that too
    const std::atomic_bool* cancel_ = nullptr; // stops a call asked again sector by sector
};
