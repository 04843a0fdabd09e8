#include "diskwriter/engine/diskette_writer.h"

#include "diskwriter/drives/block_capacity.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/terms/diskette_capacity.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

using diskette::sectorSize;

// Closes the target on every way out of a run.
class CloseOnExit {
public:
    explicit CloseOnExit(TargetIo& io) : io_(io) {}
    ~CloseOnExit() { io_.close(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    TargetIo& io_;
};

// One run: the request, the names for messages, and how far it got.
class Run {
public:
    Run(TargetIo& io, const MountSources& mounts, DriveService* service, const WriteRequest& request,
        const ProgressCallback& progress, const std::atomic_bool& cancel, const NoticeCallback& notice,
        const AuthorisingCallback& authorising, const std::function<std::optional<bool>()>& questionClosed)
        : io_(io),
          mounts_(mounts),
          service_(service),
          request_(request),
          progress_(progress),
          cancel_(cancel),
          notice_(notice),
          size_(request.image.size()),
          names_(DriveNames::of(request.driveName, request.targetPath, request.targetDescription)),
          wait_{&cancel, authorising, true, questionClosed}
    {
    }

    WriteResult execute();

private:
    std::optional<WriteResult> checkBeforeOpening();
    std::optional<WriteResult> unmount(DeviceNumber device, const QByteArray& mountPoint);
    std::optional<WriteResult> checkOpened(const TargetInfo& info);
    bool holdsRecordedTrack(const TargetInfo& info);
    std::optional<WriteResult> writeAll(const char* data, qint64 length, qint64 offset);
    std::optional<WriteResult> flush();
    std::optional<WriteResult> verify();
    std::optional<WriteResult> verifyFailed(const WriteResult& failure);
    int clearFirstSector();
    bool driveIsGone(int error) const;
    // The call was given up on Cancel while the drive was asked again
    // sector by sector, after it had failed as a whole.
    bool stoppedOnCancel(const IoResult& result) const { return result.error == ECANCELED && cancel_.load(); }
    WriteResult cancelled() const { return writingCancelled(request_.imageName, names_, aftermathOf(touched_)); }
    void report(WritePhase phase, qint64 done) const
    {
        if (progress_)
            progress_(phase, done, 2 * size_);
    }

    TargetIo& io_;
    const MountSources& mounts_;
    DriveService* service_;
    const WriteRequest& request_;
    const ProgressCallback& progress_;
    const std::atomic_bool& cancel_;
    const NoticeCallback& notice_;
    QString unmounted_; // "The diskette ... was unmounted from ...", to start the result with
    const qint64 size_;
    const DriveNames names_;     // "drive A: (/dev/fd0)"
    const ServiceWait wait_;     // how requests to the disk service are waited for
    bool touched_ = false;       // some byte of the target has been changed
    bool targetIsFile_ = false;  // the target is a regular file, not a drive
    bool targetIsDrive_ = false; // the target is a block device, `drive_`
    DeviceNumber drive_;
};

std::optional<WriteResult> Run::checkBeforeOpening()
{
    const TargetInfo named = io_.inspect(request_.targetPath);
    if (named.kind == TargetKind::Other)
        return notADiskette(names_);
    // A missing node is left to the open, which names it.
    if (request_.deviceOnly && named.kind == TargetKind::RegularFile)
        return notADeviceNode(names_);
    // Asked before opening: opening a mounted device fails as merely busy.
    if (named.kind == TargetKind::BlockDevice) {
        // A disk larger than a diskette is refused before anything is done
        // to it: no unmount, and no password asked to open it.
        const std::optional<qint64> capacity = blockCapacity(named.device, mounts_.sysRoot);
        if (capacity && *capacity > diskette::largestCapacity)
            return largerThanADiskette(names_, *capacity);
        if (const std::optional<QByteArray> mountPoint = mountPointOf(named.device, mounts_)) {
            if (!service_)
                return mountedDiskette(names_, *mountPoint);
            if (std::optional<WriteResult> refusal = unmount(named.device, *mountPoint))
                return refusal;
            if (const std::optional<QByteArray> stillMounted = mountPointOf(named.device, mounts_))
                return mountedDiskette(names_, *stillMounted);
        }
    }
    return std::nullopt;
}

// The desktop mounts a formatted diskette as soon as it is inserted: the
// service unmounts it (and only what is on this device) for the user.
std::optional<WriteResult> Run::unmount(DeviceNumber device, const QByteArray& mountPoint)
{
    // Only what is known to be a diskette is unmounted: a mapping that names
    // a larger disk must never cost its file systems.
    const std::optional<qint64> capacity = blockCapacity(device, mounts_.sysRoot);
    if (!capacity || *capacity > diskette::largestCapacity)
        return mountedDiskette(names_, mountPoint);
    const ServiceUnmount done = service_->unmountAll(request_.targetPath, wait_);
    if (cancel_.load())
        return cancelled();
    if (done.answer == ServiceAnswer::Failed && done.detail.isEmpty())
        return mountedDiskette(names_, mountPoint);
    if (done.answer != ServiceAnswer::Done)
        return unmountRefused(names_, mountPoint, done);
    unmounted_ = unmountedNotice(names_, done.mountPoints.isEmpty() ? QByteArrayList{mountPoint} : done.mountPoints);
    if (notice_)
        notice_(unmounted_);
    return std::nullopt;
}

std::optional<WriteResult> Run::checkOpened(const TargetInfo& info)
{
    qint64 capacity = info.size;
    if (request_.deviceOnly && info.kind != TargetKind::BlockDevice)
        return notADeviceNode(names_);
    switch (info.kind) {
    case TargetKind::BlockDevice:
        if (info.size == 0)
            return noDisketteInDrive(names_);
        if (info.size > diskette::largestCapacity)
            return largerThanADiskette(names_, info.size);
        if (const std::optional<QByteArray> mountPoint = mountPointOf(info.device, mounts_))
            return mountedDiskette(names_, *mountPoint);
        break;
    case TargetKind::RegularFile:
        // An empty file takes the image; any other file must already be a
        // diskette image, so that a mistyped name never overwrites a file
        // that is something else.
        if (info.size == 0) {
            capacity = size_;
        } else if (!diskette::isStandardCapacity(info.size)) {
            return fileNotADisketteImage(names_, info.size);
        }
        break;
    case TargetKind::Missing:
    case TargetKind::Other:
        return notADiskette(names_);
    }
    if (capacity < size_)
        return imageDoesNotFit(request_.imageName, size_, names_, capacity);
    return std::nullopt;
}

// Whether the diskette's first track is the one the record names. What
// cannot be read holds no recorded track: the writing then finds out what
// is wrong with the diskette.
bool Run::holdsRecordedTrack(const TargetInfo& info)
{
    const DriveRecord& record = *request_.unlessStillHolding;
    if (info.size < record.trackLength)
        return false;
    // The diskette itself, not what the system kept of one read before.
    io_.dropCache();
    QByteArray track(record.trackLength, Qt::Uninitialized);
    qint64 done = 0;
    while (done < record.trackLength) {
        const IoResult got = io_.readAt(track.data() + done, record.trackLength - done, done);
        if (got.bytes <= 0 || got.error != 0)
            return false;
        done += qMin(got.bytes, record.trackLength - done);
    }
    return DriveRecord::digestOf(track) == record.trackDigest;
}

std::optional<WriteResult> Run::writeAll(const char* data, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const IoResult written = io_.writeAt(data + done, length - done, offset + done);
        if (written.bytes < 0 || written.error != 0) {
            if (stoppedOnCancel(written))
                return cancelled();
            const QString where = positionOf(written.failedAt >= 0 ? written.failedAt : offset + done, size_);
            if (driveIsGone(written.error))
                return driveRemoved(names_, request_.imageName, where, false, aftermathOf(touched_));
            return writeFailure(written.error, where, names_, targetIsFile_, aftermathOf(touched_));
        }
        // A device that takes no more bytes has reached its end.
        if (written.bytes == 0)
            return shortWrite(names_, positionOf(offset + done, size_), aftermathOf(touched_));
        touched_ = true;
        done += qMin(written.bytes, length - done);
    }
    return std::nullopt;
}

std::optional<WriteResult> Run::flush()
{
    if (const int error = io_.flush()) {
        if (driveIsGone(error))
            return driveRemoved(names_, request_.imageName, flushPosition(), false, aftermathOf(touched_));
        return flushFailure(error, names_, aftermathOf(touched_));
    }
    return std::nullopt;
}

std::optional<WriteResult> Run::verify()
{
    io_.dropCache();
    QByteArray readBack(DisketteWriter::chunkSize, Qt::Uninitialized);
    for (qint64 offset = 0; offset < size_;) {
        if (cancel_.load())
            return verifyingCancelled(request_.imageName, names_);
        const qint64 length = qMin(DisketteWriter::chunkSize, size_ - offset);
        qint64 done = 0;
        while (done < length) {
            const IoResult got = io_.readAt(readBack.data() + done, length - done, offset + done);
            if (got.bytes < 0 || got.error != 0) {
                // Part of the diskette did not read back: unchecked, and
                // not known good, it must not boot.
                if (stoppedOnCancel(got))
                    return verifyFailed(verifyingCancelledAfterReadError(request_.imageName, names_));
                const QString where = positionOf(got.failedAt >= 0 ? got.failedAt : offset + done, size_);
                if (driveIsGone(got.error))
                    return driveRemoved(names_, request_.imageName, where, true, aftermathOf(touched_));
                const WriteResult failure = readBackFailure(got.error, where, names_);
                // A diskette that was taken out cannot be cleared.
                if (failure.outcome != Outcome::ReadError)
                    return failure;
                return verifyFailed(failure);
            }
            if (got.bytes == 0)
                return verifyFailed(readBackEndedEarly(positionOf(offset + done, size_), names_));
            done += qMin(got.bytes, length - done);
        }
        const char* expected = request_.image.constData() + offset;
        if (std::memcmp(readBack.constData(), expected, size_t(length)) != 0) {
            qint64 at = 0;
            while (readBack.at(at) == expected[at])
                ++at;
            return verifyFailed(
                readBackDiffers(positionOf(offset + at, size_), uchar(readBack.at(at)), uchar(expected[at]), names_));
        }
        offset += length;
        report(WritePhase::Verifying, size_ + offset);
    }
    return std::nullopt;
}

// A diskette that did not verify must not boot into an installation that
// fails part-way: its first sector, written last, is cleared again and read
// back, and the message says what came of that.
std::optional<WriteResult> Run::verifyFailed(const WriteResult& failure)
{
    return WriteResult{failure.outcome, failure.message + QLatin1Char(' ') + firstSectorCleared(clearFirstSector())};
}

int Run::clearFirstSector()
{
    const QByteArray blank(sectorSize, '\0');
    const IoResult written = io_.writeAt(blank.constData(), sectorSize, 0);
    if (written.bytes < 0 || written.error != 0)
        return written.error != 0 ? written.error : EIO;
    if (written.bytes != sectorSize)
        return EIO;
    if (const int error = io_.flush())
        return error;
    io_.dropCache();
    QByteArray readBack(sectorSize, Qt::Uninitialized);
    const IoResult got = io_.readAt(readBack.data(), sectorSize, 0);
    if (got.bytes < 0 || got.error != 0)
        return got.error != 0 ? got.error : EIO;
    return got.bytes == sectorSize && readBack == blank ? 0 : -1;
}

// A drive that is unplugged or detached answers every request with an I/O
// error: whether it is still there tells a removed drive from a bad
// diskette (its device node and its entry in sysfs go with it).
bool Run::driveIsGone(int error) const
{
    if (!targetIsDrive_ || (error != EIO && error != ENODEV))
        return false;
    const TargetInfo now = io_.inspect(request_.targetPath);
    if (now.kind != TargetKind::BlockDevice || !(now.device == drive_))
        return true;
    return !QFileInfo::exists(QFile::decodeName(sysfsFolderOf(drive_, mounts_.sysRoot)));
}

WriteResult Run::execute()
{
    // The image was checked when it was read; a request that bypassed that
    // check must not get through either.
    if (!diskette::isStandardCapacity(size_))
        return imageNotOfDisketteSize(request_.imageName, size_);
    io_.waitWith(wait_);
    if (std::optional<WriteResult> refusal = checkBeforeOpening())
        return *refusal;
    const bool create = request_.mayCreate && io_.inspect(request_.targetPath).kind == TargetKind::Missing;
    const OpenResult opened = io_.open(request_.targetPath, create);
    const CloseOnExit closeOnExit(io_);
    // Cancel while the open waited (for a password, say) is acted on
    // before anything is written, whatever the answer was.
    if (cancel_.load())
        return cancelled();
    if (opened.error != 0)
        return openFailure(opened, names_);
    if (std::optional<WriteResult> refusal = checkOpened(opened.info))
        return *refusal;
    targetIsFile_ = opened.info.kind == TargetKind::RegularFile;
    targetIsDrive_ = opened.info.kind == TargetKind::BlockDevice;
    drive_ = opened.info.device;
    if (request_.unlessStillHolding && holdsRecordedTrack(opened.info))
        return stillHoldsRecorded(request_, *request_.unlessStillHolding);
    // Looking at a bad diskette can take long: a Cancel meanwhile leaves it
    // untouched.
    if (cancel_.load())
        return cancelled();
    // A new or empty file takes the image's whole size before its first
    // byte, so that an interrupted run never leaves a file of a size that
    // no diskette has.
    if (const int error = io_.reserve(size_))
        return reserveFailure(error, names_, diskette::capacityName(size_));

    const char* image = request_.image.constData();
    report(WritePhase::Writing, 0);

    // 1. Clear the old first sector, and make sure that reaches the
    //    diskette before anything else does.
    const QByteArray blank(sectorSize, '\0');
    if (auto failure = writeAll(blank.constData(), sectorSize, 0))
        return *failure;
    if (auto failure = flush())
        return *failure;

    // 2. Everything after the first sector, in chunks on chunk boundaries.
    for (qint64 offset = sectorSize; offset < size_;) {
        if (cancel_.load())
            return cancelled();
        const qint64 length = qMin(DisketteWriter::chunkSize - offset % DisketteWriter::chunkSize, size_ - offset);
        if (auto failure = writeAll(image + offset, length, offset))
            return *failure;
        offset += length;
        report(WritePhase::Writing, offset - sectorSize);
    }
    if (auto failure = flush())
        return *failure;
    if (cancel_.load())
        return cancelled();

    // 3. The first sector, now that the rest is on the diskette.
    if (auto failure = writeAll(image, sectorSize, 0))
        return *failure;
    if (auto failure = flush())
        return *failure;
    report(WritePhase::Writing, size_);

    // 4. Read everything back from the diskette itself.
    if (auto failure = verify())
        return *failure;

    return verified(unmounted_, request_.imageName, names_);
}

} // namespace

DisketteWriter::DisketteWriter(TargetIo& io, MountSources mounts, DriveService* service)
    : io_(io), mounts_(std::move(mounts)), service_(service)
{
}

WriteResult DisketteWriter::run(const WriteRequest& request, const ProgressCallback& progress,
                                const std::atomic_bool& cancel, const NoticeCallback& notice,
                                const AuthorisingCallback& authorising)
{
    Run run(io_, mounts_, service_, request, progress, cancel, notice, authorising, questionClosed_);
    return run.execute();
}
