/*
 * Writes a diskette image to a target through TargetIo, reads it back, and turns whatever happens
 * into an outcome and a sentence for the user. Each call of run() builds a fresh Run, whose
 * execute() checks the target before and after opening it, blanks the first sector, writes the
 * rest, puts the real first sector in last and then verifies. The order matters: a run that stops
 * halfway leaves a diskette with a blank first sector instead of one that looks whole. The steps
 * return an empty optional to go on, or the result that ends the run, and touched_ decides what a
 * failure says about the diskette.
 */
#include "diskwriter/diskette_writer.h"

#include "diskwriter/diskette_capacity.h"
#include "ui/model/ansi_text.h"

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

// Takes the error number that the I/O call handed back instead of reading errno here, since calls
// in between may have changed errno.
QString reasonOf(int error)
{
    return qt_error_string(error);
}

// "byte 18,432 (sector 37 of 2,880)": sectors count from 1, as "the first
// sector" does.
QString positionOf(qint64 offset, qint64 size)
{
    // With 512-byte sectors, offset 18,432 gives 18,432 / 512 + 1 = 37. The sector total is
    // rounded up, so a last partial sector would count as one.
    return QStringLiteral("byte %1 (sector %2 of %3)")
        .arg(offset)
        .arg(offset / sectorSize + 1)
        .arg((size + sectorSize - 1) / sectorSize);
}

// One run: the request, the names for messages, and how far it got.
class Run {
public:
    // Keeps references to the request, the callback and the cancel flag, so they must outlive the
    // Run. The drive's name is built twice because messages use it both within a sentence and at
    // its start.
    Run(TargetIo& io, const MountSources& mounts, const WriteRequest& request, const ProgressCallback& progress,
        const std::atomic_bool& cancel)
        : io_(io), mounts_(mounts), request_(request), progress_(progress), cancel_(cancel),
          size_(request.image.size()),
          drive_(QStringLiteral("drive %1 (%2)").arg(request.driveName, ansiToDisplay(request.targetPath))),
          driveAtStart_(QStringLiteral("Drive %1 (%2)").arg(request.driveName, ansiToDisplay(request.targetPath)))
    {
    }

    WriteResult execute();

private:
    // Both checks return nullopt when the run may go on; a result is a refusal, given before a
    // byte of the target has changed.
    std::optional<WriteResult> checkBeforeOpening();
    std::optional<WriteResult> checkOpened(const TargetInfo& info);
    WriteResult openFailure(const OpenResult& opened) const;
    std::optional<WriteResult> writeAll(const char* data, qint64 length, qint64 offset);
    std::optional<WriteResult> flush();
    std::optional<WriteResult> verify();
    WriteResult writeFailure(int error, qint64 offset) const;
    WriteResult cancelled() const;
    WriteResult result(Outcome outcome, const QString& message) const { return { outcome, message }; }
    void report(WritePhase phase, qint64 done) const
    {
        // The scale covers both phases: writing fills the first half and verifying the second. For
        // an image of 1,474,560 bytes the total is 2,949,120, and verifying starts from 1,474,560.
        if (progress_)
            progress_(phase, done, 2 * size_);
    }
    QString aftermath() const
    {
        return touched_ ? QStringLiteral("The diskette is incomplete and will not boot.")
                        : QStringLiteral("Nothing was written.");
    }

    TargetIo& io_;
    const MountSources& mounts_;
    const WriteRequest& request_;
    const ProgressCallback& progress_;
    // Another thread may set this while the run works; it is looked at between chunks, so a write
    // or read under way is finished first.
    const std::atomic_bool& cancel_;
    const qint64 size_;
    const QString drive_; // "drive A: (/dev/fd0)"
    const QString driveAtStart_; // "Drive A: (/dev/fd0)"
    // Set by writeAll() at the first bytes the target takes and not reset afterwards, so
    // aftermath() stops saying that nothing was written.
    bool touched_ = false; // some byte of the target has been changed
};

// Looks at the path without opening it. A missing target passes here, because execute() may still
// create it, and otherwise the failed open is reported as a missing drive.
std::optional<WriteResult> Run::checkBeforeOpening()
{
    const TargetInfo named = io_.inspect(request_.targetPath);
    if (named.kind == TargetKind::Other) {
        return result(Outcome::TargetRefused,
                      QStringLiteral("%1 is neither a drive nor a regular file, so it cannot stand for a "
                                     "diskette. Nothing was written.")
                          .arg(driveAtStart_));
    }
    // Asked before opening: opening a mounted device fails as merely busy.
    if (named.kind == TargetKind::BlockDevice) {
        if (const std::optional<QByteArray> mountPoint = mountPointOf(named.device, mounts_)) {
            return result(Outcome::TargetRefused,
                          QStringLiteral("The diskette in %1 is mounted at %2. Unmount it first: the writer "
                                         "never writes to a mounted diskette. Nothing was written.")
                              .arg(drive_, ansiToDisplay(*mountPoint)));
        }
    }
    return std::nullopt;
}

// Judges what was really opened, since the path may have come to mean something else after
// checkBeforeOpening(). Nothing has been written yet, so each refusal can say so.
std::optional<WriteResult> Run::checkOpened(const TargetInfo& info)
{
    qint64 capacity = info.size;
    switch (info.kind) {
    case TargetKind::BlockDevice:
        // A block device of size zero is taken as a drive without a diskette. This has to come
        // before the comparison with the image size, which would otherwise blame the image for not
        // fitting.
        if (info.size == 0) {
            return result(Outcome::NoDiskette,
                          QStringLiteral("There is no diskette in %1. Insert one and try again. "
                                         "Nothing was written.")
                              .arg(drive_));
        }
        // Keeps a mistyped device name from overwriting a hard disk or a large USB stick.
        if (info.size > diskette::largestCapacity) {
            return result(Outcome::TargetRefused,
                          QStringLiteral("%1 holds %2 bytes, more than any diskette. The writer writes only "
                                         "to diskettes, never to a larger disk. Nothing was written.")
                              .arg(driveAtStart_)
                              .arg(info.size));
        }
        // Asked a second time because the diskette may have been mounted between the first check
        // and the open.
        if (const std::optional<QByteArray> mountPoint = mountPointOf(info.device, mounts_)) {
            return result(Outcome::TargetRefused,
                          QStringLiteral("The diskette in %1 is mounted at %2. Unmount it first: the writer "
                                         "never writes to a mounted diskette. Nothing was written.")
                              .arg(drive_, ansiToDisplay(*mountPoint)));
        }
        break;
    case TargetKind::RegularFile:
        // An empty file takes the image; any other file must already be a
        // diskette image, so that a mistyped name never overwrites a file
        // that is something else.
        if (info.size == 0) {
            // An empty file grows as it is written, so it counts as exactly large enough and
            // passes the comparison below.
            capacity = size_;
        } else if (!diskette::isStandardCapacity(info.size)) {
            return result(Outcome::TargetRefused,
                          QStringLiteral("%1 is a file of %2 bytes, not the size of a diskette image (%3), so "
                                         "it does not stand for a diskette and is left alone. Nothing was "
                                         "written.")
                              .arg(driveAtStart_)
                              .arg(info.size)
                              .arg(diskette::standardCapacities()));
        }
        break;
    case TargetKind::Missing:
    case TargetKind::Other:
        return result(Outcome::TargetRefused,
                      QStringLiteral("%1 is neither a drive nor a regular file, so it cannot stand for a "
                                     "diskette. Nothing was written.")
                          .arg(driveAtStart_));
    }
    // A smaller image on a larger diskette is allowed: 737,280 bytes fit on 1,474,560, and the
    // space after the image is neither written nor verified. The reverse is refused.
    if (capacity < size_) {
        return result(Outcome::TargetRefused,
                      QStringLiteral("The image %1 (%2) does not fit on the diskette in %3, which holds %4. "
                                     "Nothing was written.")
                          .arg(request_.imageName, diskette::capacityName(size_), drive_,
                               diskette::capacityName(capacity)));
    }
    return std::nullopt;
}

// Translates the error number of a failed open. It relies on open() describing the target in
// opened.info even then, because the advice differs between a device and a file.
WriteResult Run::openFailure(const OpenResult& opened) const
{
    const bool device = opened.info.kind == TargetKind::BlockDevice;
    switch (opened.error) {
    case ENOENT:
    case ENOTDIR:
        return result(Outcome::NoDrive, QStringLiteral("There is no %1. Nothing was written.").arg(drive_));
    case ENOMEDIUM:
    case ENXIO:
        return result(Outcome::NoDiskette,
                      QStringLiteral("There is no diskette in %1, or the drive does not answer. Insert a "
                                     "diskette and try again. Nothing was written.")
                          .arg(drive_));
    // The same error has two causes: on a block device it is the diskette's write-protect tab, on
    // a file it is the file system the file lies on.
    case EROFS:
        if (device) {
            return result(Outcome::WriteProtected,
                          QStringLiteral("The diskette in %1 is write-protected. Slide its write-protect tab "
                                         "to close the window, insert it again and retry. Nothing was "
                                         "written.")
                              .arg(drive_));
        }
        return result(Outcome::WriteProtected,
                      QStringLiteral("%1 is on a read-only file system. Nothing was written.").arg(driveAtStart_));
    case EACCES:
    case EPERM: {
        QString message = QStringLiteral("You may not write to %1: permission denied.").arg(drive_);
        // The advice about groups is given just for a device whose group name is known; for a
        // plain file, joining a group is not suggested.
        if (device && !opened.info.groupName.isEmpty()) {
            const QString group = ansiToDisplay(opened.info.groupName);
            // The text holds %1 twice, and a single arg() fills both places with the group's name.
            message += QStringLiteral(" The device belongs to the group \"%1\"; membership of that group gives "
                                      "access (sudo adduser $USER %1, then log in again).")
                           .arg(group);
        }
        return result(Outcome::PermissionDenied, message + QStringLiteral(" Nothing was written."));
    }
    case EBUSY:
        return result(Outcome::DeviceBusy,
                      QStringLiteral("%1 is busy: another program has it open or mounted. Close that program "
                                     "or unmount the diskette, then try again. Nothing was written.")
                          .arg(driveAtStart_));
    default:
        return result(Outcome::WriteError, QStringLiteral("%1 cannot be opened for writing: %2. Nothing was written.")
                                               .arg(driveAtStart_, reasonOf(opened.error)));
    }
}

// The offset is the first byte not known to be written. If the very first write fails, touched_ is
// still false: a write-protected diskette found at byte 0 is reported as sector 1, with "Nothing
// was written."
WriteResult Run::writeFailure(int error, qint64 offset) const
{
    const QString where = positionOf(offset, size_);
    switch (error) {
    case EROFS:
        return result(Outcome::WriteProtected,
                      QStringLiteral("The diskette in %1 is write-protected (found at %2). Slide its "
                                     "write-protect tab to close the window and retry. %3")
                          .arg(drive_, where, aftermath()));
    case ENOMEDIUM:
    case ENXIO:
        return result(Outcome::NoDiskette,
                      QStringLiteral("The diskette was taken out of %1 at %2. %3").arg(drive_, where, aftermath()));
    // The position tells the user how much the diskette really took, which can be less than the
    // capacity it gave when it was opened.
    case ENOSPC:
        return result(Outcome::WriteError,
                      QStringLiteral("The diskette in %1 ended at %2, before the image did. %3")
                          .arg(drive_, where, aftermath()));
    default:
        return result(Outcome::WriteError,
                      QStringLiteral("Writing to %1 failed at %2: %3. The diskette may be damaged or not "
                                     "formatted; try another one. %4")
                          .arg(drive_, where, reasonOf(error), aftermath()));
    }
}

// For a cancel during the writing phase. verify() words its own, because by then the whole image
// has been written.
WriteResult Run::cancelled() const
{
    return result(Outcome::Cancelled,
                  QStringLiteral("Writing %1 to %2 was cancelled. %3").arg(request_.imageName, drive_, aftermath()));
}

// Writes length bytes from data to the target at offset, going on after partial writes: if 200 of
// 512 bytes are taken, the next call passes the remaining 312 at offset + 200. Cancel is not
// looked at in here, so a chunk is either finished or fails.
std::optional<WriteResult> Run::writeAll(const char* data, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const IoResult written = io_.writeAt(data + done, length - done, offset + done);
        // A negative count or an error number on its own is enough to fail; the position reported
        // is where this call began.
        if (written.bytes < 0 || written.error != 0)
            return writeFailure(written.error, offset + done);
        // Without this exit the loop would repeat the same call for as long as the device takes
        // nothing.
        if (written.bytes == 0) {
            // A device that takes no more bytes has reached its end.
            return result(Outcome::WriteError,
                          QStringLiteral("Short write: %1 took no more bytes at %2, before the image ended. %3")
                              .arg(drive_, positionOf(offset + done, size_), aftermath()));
        }
        touched_ = true;
        // The clamp keeps done from passing length, so the remaining length cannot turn negative.
        done += qMin(written.bytes, length - done);
    }
    return std::nullopt;
}

// The system may accept bytes long before they reach the diskette, so a bad sector can show up
// here instead of in writeAll(). No position is known by then, and the message gives none.
std::optional<WriteResult> Run::flush()
{
    if (const int error = io_.flush()) {
        return result(Outcome::WriteError,
                      QStringLiteral("Writing to %1 failed while flushing it to the diskette: %2. The diskette "
                                     "may be damaged; try another one. %3")
                          .arg(drive_, reasonOf(error), aftermath()));
    }
    return std::nullopt;
}

// Compares the target with the image chunk by chunk from byte 0, the first sector included, and
// stops at the first difference. It expects everything to be written and flushed already.
std::optional<WriteResult> Run::verify()
{
    // Has to come before the first read: otherwise the system could answer from memory with the
    // bytes just written, and a bad diskette would pass.
    io_.dropCache();
    // Left uninitialized because each chunk is read in full before it is compared, and the
    // comparison covers just the bytes read.
    QByteArray readBack(DisketteWriter::chunkSize, Qt::Uninitialized);
    for (qint64 offset = 0; offset < size_;) {
        if (cancel_.load()) {
            return result(Outcome::Cancelled,
                          QStringLiteral("Verifying %1 on %2 was cancelled. The diskette was written but not "
                                         "checked.")
                              .arg(request_.imageName, drive_));
        }
        // The last chunk may be shorter, so that neither the read nor the comparison runs past the
        // end of the image.
        const qint64 length = qMin(DisketteWriter::chunkSize, size_ - offset);
        qint64 done = 0;
        while (done < length) {
            const IoResult got = io_.readAt(readBack.data() + done, length - done, offset + done);
            if (got.bytes < 0 || got.error != 0) {
                // Taking the diskette out is told apart from a damaged one, since the advice to
                // try another diskette would mislead here.
                if (got.error == ENOMEDIUM || got.error == ENXIO) {
                    return result(Outcome::NoDiskette,
                                  QStringLiteral("The diskette was taken out of %1 while it was being verified, "
                                                 "at %2. It may be incomplete.")
                                      .arg(drive_, positionOf(offset + done, size_)));
                }
                return result(Outcome::ReadError,
                              QStringLiteral("Reading back from %1 failed at %2: %3. The diskette may be damaged; "
                                             "try another one.")
                                  .arg(drive_, positionOf(offset + done, size_), reasonOf(got.error)));
            }
            // The target ended before the image did; going on would read zero bytes forever.
            if (got.bytes == 0) {
                return result(Outcome::ReadError,
                              QStringLiteral("Reading back from %1 ended early, at %2.")
                                  .arg(drive_, positionOf(offset + done, size_)));
            }
            done += qMin(got.bytes, length - done);
        }
        const char* expected = request_.image.constData() + offset;
        if (std::memcmp(readBack.constData(), expected, size_t(length)) != 0) {
            // The search needs no bound: memcmp() found a difference within these length bytes, so
            // it stops inside the chunk.
            qint64 at = 0;
            while (readBack.at(at) == expected[at])
                ++at;
            // The casts to uchar keep bytes from 0x80 up positive, so 0xF6 is shown as 0xf6 and
            // not as a negative number; smaller values are padded to two digits, as in 0x0a.
            return result(Outcome::Mismatch,
                          QStringLiteral("The diskette in %1 does not hold what was written: %2 reads back as "
                                         "0x%3 instead of 0x%4. The diskette may be damaged; try another one.")
                              .arg(drive_, positionOf(offset + at, size_))
                              .arg(uchar(readBack.at(at)), 2, 16, QLatin1Char('0'))
                              .arg(uchar(expected[at]), 2, 16, QLatin1Char('0')));
        }
        offset += length;
        report(WritePhase::Verifying, size_ + offset);
    }
    return std::nullopt;
}

// Carries out the whole run in a fixed order: refusals first, then the writing, then the check.
// The first failure ends it, and the target is closed on return once open() has been tried.
WriteResult Run::execute()
{
    // The image was checked when it was read; a request that bypassed that
    // check must not get through either.
    if (!diskette::isStandardCapacity(size_)) {
        return result(Outcome::ImageRefused,
                      QStringLiteral("The image %1 holds %2 bytes, which is not the size of a diskette. Nothing "
                                     "was written.")
                          .arg(request_.imageName)
                          .arg(size_));
    }
    if (std::optional<WriteResult> refusal = checkBeforeOpening())
        return *refusal;
    // A file is created only when the request allows it and nothing has that name yet. In other
    // cases a missing target makes the open fail, which is reported as no drive.
    const bool create = request_.mayCreate && io_.inspect(request_.targetPath).kind == TargetKind::Missing;
    const OpenResult opened = io_.open(request_.targetPath, create);
    // Set up before the error is looked at, so close() is called after a failed open as well, and
    // a TargetIo has to accept that.
    const CloseOnExit closeOnExit(io_);
    if (opened.error != 0)
        return openFailure(opened);
    if (std::optional<WriteResult> refusal = checkOpened(opened.info))
        return *refusal;

    const char* image = request_.image.constData();
    // The first report comes after every refusal, so a listener that hears of progress knows that
    // the writing is about to begin.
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
        // From here until step 3 the first sector is blank, so a cancel leaves a diskette that
        // cannot boot, which aftermath() says.
        if (cancel_.load())
            return cancelled();
        // The first piece is shorter, to reach a chunk boundary. If chunks were 18,432 bytes, it
        // would run from 512 for 17,920 bytes, and the next would start at 18,432.
        const qint64 length = qMin(DisketteWriter::chunkSize - offset % DisketteWriter::chunkSize, size_ - offset);
        if (auto failure = writeAll(image + offset, length, offset))
            return *failure;
        offset += length;
        // The first sector is not counted until its real content is written: for 1,474,560 bytes
        // the last report here is 1,474,048.
        report(WritePhase::Writing, offset - sectorSize);
    }
    // The rest must be on the diskette before the first sector follows; otherwise an interruption
    // could leave a valid first sector in front of missing data.
    if (auto failure = flush())
        return *failure;
    // The last look at cancel before the diskette becomes complete. A later one is noticed in
    // verify(), which reports it as written but not checked.
    if (cancel_.load())
        return cancelled();

    // 3. The first sector, now that the rest is on the diskette.
    if (auto failure = writeAll(image, sectorSize, 0))
        return *failure;
    if (auto failure = flush())
        return *failure;
    // Brings writing to exactly half of the total, where verifying takes over.
    report(WritePhase::Writing, size_);

    // 4. Read everything back from the diskette itself.
    if (auto failure = verify())
        return *failure;

    // The only way to Verified, reached once verify() has compared the whole image.
    return result(Outcome::Verified,
                  QStringLiteral("%1 was written to %2 and verified: every byte reads back as written. "
                                 "You can take the diskette out.")
                      .arg(request_.imageName, drive_));
}

} // namespace

// The writer keeps a reference to io, which must outlive it, but its own copy of the mount
// sources.
DisketteWriter::DisketteWriter(TargetIo& io, MountSources mounts) : io_(io), mounts_(std::move(mounts)) {}

// Blocks until the run has ended and calls progress on the calling thread. A new Run for each call
// means that touched_ starts out false again.
WriteResult DisketteWriter::run(const WriteRequest& request, const ProgressCallback& progress,
                                const std::atomic_bool& cancel)
{
    Run run(io_, mounts_, request, progress, cancel);
    return run.execute();
}
