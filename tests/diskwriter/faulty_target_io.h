#pragma once

#include "diskwriter/drives/drive_service.h"
#include "diskwriter/engine/posix_target_io.h"

#include <QByteArray>
#include <QMutex>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A target that stands in for a drive: it writes to a real regular file
// (so that the bytes can be checked afterwards), records every operation,
// can pretend to be a block device, and injects the faults a drive has.
// Offsets name the byte at which a fault strikes: a call whose range holds
// that byte meets the fault.
class FaultyTargetIo final : public TargetIo {
public:
    struct Operation {
        enum Kind {
            Inspect,
            Open,
            Reserve,
            Write,
            Read,
            Flush,
            DropCache,
            Close
        } kind;
        qint64 offset = 0;
        QByteArray data; // what a write passed
    };

    // Faults and pretences, set before the run.
    std::optional<TargetInfo> pretend;                 // what inspect and open report instead of the file's info
    int openError = 0;                                 // open fails with this errno
    int reserveError = 0;                              // reserve fails with this errno (and leaves the file alone)
    std::optional<QString> serviceRefusal;             // with openError: the disk service refused, in these words
    ServiceAnswer refusal = ServiceAnswer::NotAllowed; // and how it refused
    // Called in open() first, with how open() is to wait: as the disk
    // service's request that asks the user for a password does.
    std::function<void(const ServiceWait& wait)> whileOpening;
    bool shortWriteOnce = false; // the first write call takes only half its bytes
    qint64 writesStopAt = -1;    // from here on writes take no bytes (returns 0)
    qint64 writeFailsAt = -1;    // a write call covering this byte fails with writeError
    int writeError = 0;
    int flushError = 0;      // every flush fails with this errno
    qint64 readFailsAt = -1; // a read call covering this byte fails with readError
    int readError = 0;
    qint64 corruptAt = -1;                          // this byte reads back inverted
    std::function<void(qint64 offset)> beforeWrite; // called in the writing thread before each write
    std::function<void(qint64 offset)> beforeRead;  // and before each read

    TargetInfo inspect(const QByteArray& path) override;
    OpenResult open(const QByteArray& path, bool create) override;
    int reserve(qint64 size) override;
    IoResult writeAt(const char* data, qint64 length, qint64 offset) override;
    IoResult readAt(char* data, qint64 length, qint64 offset) override;
    int flush() override;
    void dropCache() override;
    void close() override;
    void waitWith(const ServiceWait& wait) override { wait_ = wait; }

    std::vector<Operation> operations() const;
    // True when any operation changed the target.
    bool wroteAnything() const;

private:
    void record(Operation::Kind kind, qint64 offset = 0, QByteArray data = {});
    static bool covers(qint64 offset, qint64 length, qint64 byte)
    {
        return byte >= 0 && byte >= offset && byte < offset + length;
    }

    PosixTargetIo file_;
    ServiceWait wait_;
    mutable QMutex mutex_;
    std::vector<Operation> operations_;
};

// A writer environment's makeIo: each FaultyTargetIo it makes pretends to
// be the block device `device` of `size` bytes, and fails its opens with
// `openError` (0: none).
std::function<std::unique_ptr<TargetIo>()> pretendingBlockDevice(DeviceNumber device, qint64 size, int openError = 0);

// Holds a writing thread at its first write after the first sector until
// the test opens it, so that the test can act while a write is under way.
class WriteGate {
public:
    // For FaultyTargetIo::beforeWrite.
    void wait(qint64 offset);
    bool reached() const { return reached_.load(); }
    void open();

private:
    std::mutex mutex_;
    std::atomic_bool reached_{false};
    bool open_ = false;
    std::condition_variable opened_;
};
