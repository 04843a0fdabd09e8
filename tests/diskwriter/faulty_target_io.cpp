/*
 * Each target call is noted in a list, then either meets a configured fault or goes on to a real
 * file. The mutex guards only that list, so it can be read while another thread writes; the fault
 * fields are read unlocked and must be set beforehand. The gate is separate: hooked in before
 * writes, it blocks the writing thread until opened.
 */
#include "faulty_target_io.h"

#include <QMutexLocker>

#include <cerrno>

std::function<std::unique_ptr<TargetIo>()> pretendingBlockDevice(DeviceNumber device, qint64 size, int openError)
{
    return [device, size, openError] {
        auto io = std::make_unique<FaultyTargetIo>();
        TargetInfo info;
        info.kind = TargetKind::BlockDevice;
        info.size = size;
        info.device = device;
        io->pretend = info;
        io->openError = openError;
        return io;
    };
}

TargetInfo FaultyTargetIo::inspect(const QByteArray& path)
{
    record(Operation::Inspect);
    return pretend ? *pretend : file_.inspect(path);
}

OpenResult FaultyTargetIo::open(const QByteArray& path, bool create)
{
    record(Operation::Open);
    // Runs before the error check, so refused opens reach the hook too.
    if (whileOpening)
        whileOpening(wait_);
    if (openError != 0) {
        OpenResult failed;
        failed.error = openError;
        failed.info = pretend ? *pretend : file_.inspect(path);
        if (serviceRefusal)
            failed.serviceRefusal = refusal;
        failed.serviceDetail = serviceRefusal.value_or(QString());
        return failed;
    }
    OpenResult opened = file_.open(path, create);
    if (opened.error == 0 && pretend)
        opened.info = *pretend;
    return opened;
}

int FaultyTargetIo::reserve(qint64 size)
{
    record(Operation::Reserve, size);
    if (reserveError != 0)
        return reserveError;
    return file_.reserve(size);
}

IoResult FaultyTargetIo::writeAt(const char* data, qint64 length, qint64 offset)
{
    if (beforeWrite)
        beforeWrite(offset);
    // Recorded without data, so wroteAnything() does not count it; even the bytes ahead of the
    // failing one stay unwritten.
    if (covers(offset, length, writeFailsAt)) {
        record(Operation::Write, offset);
        return {-1, writeError};
    }
    qint64 allowed = length;
    if (shortWriteOnce) {
        shortWriteOnce = false;
        allowed = qMax<qint64>(1, length / 2);
    }
    // With a stop at 1000, 1024 bytes at offset 512 shrink to 488; from offset 1000 on, the bound
    // gives 0.
    if (writesStopAt >= 0)
        allowed = qBound<qint64>(0, writesStopAt - offset, allowed);
    record(Operation::Write, offset, QByteArray(data, allowed));
    if (allowed == 0)
        return {0, 0};
    return file_.writeAt(data, allowed, offset);
}

IoResult FaultyTargetIo::readAt(char* data, qint64 length, qint64 offset)
{
    if (beforeRead)
        beforeRead(offset);
    record(Operation::Read, offset);
    if (covers(offset, length, readFailsAt))
        return {-1, readError};
    const IoResult got = file_.readAt(data, length, offset);
    // Tests the bytes actually read, as a short read may end before the corrupt one. For offset
    // 512 and corruptAt 600, data[88] is inverted; the file keeps its byte.
    if (got.bytes > 0 && covers(offset, got.bytes, corruptAt))
        data[corruptAt - offset] = char(~data[corruptAt - offset]);
    return got;
}

int FaultyTargetIo::flush()
{
    record(Operation::Flush);
    if (flushError != 0)
        return flushError;
    return file_.flush();
}

void FaultyTargetIo::dropCache()
{
    record(Operation::DropCache);
    file_.dropCache();
}

void FaultyTargetIo::close()
{
    record(Operation::Close);
    file_.close();
}

std::vector<FaultyTargetIo::Operation> FaultyTargetIo::operations() const
{
    QMutexLocker locker(&mutex_);
    return operations_;
}

bool FaultyTargetIo::wroteAnything() const
{
    // Loops over a copy, so the lock is not held meanwhile.
    for (const Operation& operation : operations()) {
        if (operation.kind == Operation::Write && !operation.data.isEmpty())
            return true;
    }
    return false;
}

void FaultyTargetIo::record(Operation::Kind kind, qint64 offset, QByteArray data)
{
    QMutexLocker locker(&mutex_);
    operations_.push_back({kind, offset, std::move(data)});
}

void WriteGate::wait(qint64 offset)
{
    if (offset == 0)
        return; // the first sector: not yet the data
    std::unique_lock<std::mutex> locker(mutex_);
    reached_ = true;
    // Waiting releases the mutex, which open() needs. Once open_ is set, later writes pass
    // straight through.
    opened_.wait(locker, [this] { return open_; });
}

void WriteGate::open()
{
    {
        // Setting the flag under the mutex keeps a waiter from missing the wake-up between its
        // check and its sleep.
        const std::lock_guard<std::mutex> locker(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}
