#pragma once

#include "diskwriter/terms/drive_record.h"
#include "diskwriter/terms/service_answer.h"
#include "diskwriter/terms/target_info.h"
#include "diskwriter/terms/write_outcome.h"
#include "diskwriter/terms/write_request.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The sentences of a run, with drive_messages.h (the drive mapping, the
// lock folder and its files) and front_end_messages.h (the usage, the
// answers, the terminal's lines, the window's title), the one place where
// the writer's words are made: what each stage of a run says, and each way
// a run can end. A refusal or failure is a WriteResult made here, with the
// outcome that goes with its words; each errno value that a drive really
// reports becomes an outcome and a sentence that says what to do about it.

// How the messages name the drive: "drive A: (/dev/fd0)", and the same
// with a capital for the start of a sentence.
struct DriveNames {
    QString inSentence;
    QString atStart;

    // With a description ("TEAC FD-05PUB, /dev/sdb, 1.44 MB"), that
    // stands in the brackets in place of the bare path.
    static DriveNames of(const QString& driveName, const QByteArray& targetPath, const QString& description = {});
};

// "byte 18432 (sector 37 of 2880)" in a target of `size` bytes. Sectors
// count from 1, as "the first sector" does.
QString positionOf(qint64 offset, qint64 size);

// Where a failure at the flush after the writing happened, in place of a
// position.
QString flushPosition();

// What a failed run leaves on the diskette, for the end of its message:
// `touched` tells that some byte of the target was changed.
QString aftermathOf(bool touched);

// The image file `imageName` cannot be written: it is not there, not a
// file, not to be read, larger than any diskette, cannot be read to its
// end, or holds `size` bytes, which no diskette does.
WriteResult imageMissing(const QString& imageName);
WriteResult imageNotAFile(const QString& imageName);
WriteResult imageNotPermitted(const QString& imageName);
WriteResult imageTooLarge(const QString& imageName);
WriteResult imageUnreadable(const QString& imageName);
WriteResult imageNotOfDisketteSize(const QString& imageName, qint64 size);

// Refusals before anything is written. Mount points are the mount table's
// bytes.
WriteResult notADiskette(const DriveNames& drive);
WriteResult largerThanADiskette(const DriveNames& drive, qint64 size);
WriteResult mountedDiskette(const DriveNames& drive, const QByteArray& mountPoint);
// The disk service did not unmount it; `answer` says how it refused.
WriteResult unmountRefused(const DriveNames& drive, const QByteArray& mountPoint, const ServiceUnmount& answer);
WriteResult noDisketteInDrive(const DriveNames& drive);
// A regular file that holds something else than a diskette image.
WriteResult fileNotADisketteImage(const DriveNames& drive, qint64 size);
// A target from a list of drives (the disk service's) that is no block
// device node: a file or anything else is never written as a drive.
WriteResult notADeviceNode(const DriveNames& drive);
WriteResult imageDoesNotFit(const QString& imageName, qint64 imageSize, const DriveNames& drive, qint64 capacity);

// The notice that the disk service unmounted the diskette from these
// mount points, to go on with.
QString unmountedNotice(const DriveNames& drive, const QByteArrayList& mountPoints);

// The disk service said it opened the drive, but sent nothing to write
// with (for the brackets after a refusal).
QString serviceSentNoDescriptor();

// What to do when the disk service needs a password and no authentication
// agent runs to ask for it: one or two sentences.
QString noAgentAdvice();

// Opening the target failed; `opened.info` tells what it is.
WriteResult openFailure(const OpenResult& opened, const DriveNames& drive);

// A write failed with `error` at `where`; `aftermath` tells what that
// leaves on the diskette. `file` tells that the target is a regular file.
// A drive that refuses a write (EROFS, and EPERM or EACCES, which the
// kernel gives for a read-only device) holds a write-protected diskette.
WriteResult writeFailure(int error, const QString& where, const DriveNames& drive, bool file, const QString& aftermath);

// The drive itself went away (unplugged, detached) while `imageName` was
// being written to it, or verified on it, at `where`; `aftermath` tells
// what the writing left on the diskette.
WriteResult driveRemoved(const DriveNames& drive, const QString& imageName, const QString& where, bool verifying,
                         const QString& aftermath);

// What a failed verification leaves: `error` is 0 when the first sector
// was cleared and reads back cleared, -1 when it reads back otherwise, or
// the errno value that clearing or reading it met.
QString firstSectorCleared(int error);

// The drive took no more bytes at `where`, before the image ended.
WriteResult shortWrite(const DriveNames& drive, const QString& where, const QString& aftermath);
// Flushing the writes to the diskette failed with `error`.
WriteResult flushFailure(int error, const DriveNames& drive, const QString& aftermath);
WriteResult writingCancelled(const QString& imageName, const DriveNames& drive, const QString& aftermath);

// Reading back for the verification failed with `error` at `where`.
WriteResult readBackFailure(int error, const QString& where, const DriveNames& drive);
WriteResult readBackEndedEarly(const QString& where, const DriveNames& drive);
// The byte at `where` reads back as `read` instead of `expected`.
WriteResult readBackDiffers(const QString& where, uchar read, uchar expected, const DriveNames& drive);
WriteResult verifyingCancelled(const QString& imageName, const DriveNames& drive);
// Cancelled while a chunk that failed to read back was read again sector by
// sector; what came of clearing the first sector follows.
WriteResult verifyingCancelledAfterReadError(const QString& imageName, const DriveNames& drive);
// The one success; `notices` is what was said on the way (may be empty).
WriteResult verified(const QString& notices, const QString& imageName, const DriveNames& drive);

// The image `name` could not be read: the system answered `error` for the
// read at `offset`. On a CD, that is mostly a damaged or dirty disc.
WriteResult imageReadFailure(const QString& name, int error, qint64 offset);

// A new or empty file could not be given the image's size (`imageSize`,
// "1.44 MB") before the write: nothing was written.
WriteResult reserveFailure(int error, const DriveNames& drive, const QString& imageSize);

// A time of day as the user reads it: hours and minutes in their own
// time zone and their locale's way ("10:42", "10:42 AM"), after the date
// ("31/12/2026 23:50") where it is not on the day of `now`.
QString shownTime(const QDateTime& at, const QDateTime& now);

// The drive still holds the diskette that `record` says was written for
// another image, and there is nobody to ask: nothing was written.
WriteResult stillHoldsRecorded(const WriteRequest& request, const DriveRecord& record);

// The drive as a person knows it: the disk service's description where it
// has one ("TEAC FD-05PUB, /dev/sdb, 1.44 MB"), else the path.
QString shownTarget(const WriteRequest& request);

// How the user answers: by clicking a window's buttons, or by typing in a
// terminal.
enum class AnswerWay {
    Clicked,
    Typed,
};

// What a run says while it works.
namespace stage_messages {

// Asking the disk service which floppy drives there are.
QString findingDrive(const WriteRequest& request);
// The disk service waits for polkit, which asks the user for a password.
QString authorising(const WriteRequest& request);
QString waitingForDrive(const WriteRequest& request);
// `holderImage` is what the other writer recorded (UTF-8; may be empty).
QString waitingForHolder(const WriteRequest& request, const QByteArray& holderImage);
QString askingForDiskette(const WriteRequest& request, AnswerWay way);
// The drive still holds what `record` says was written for another image.
QString notSwapped(const WriteRequest& request, const DriveRecord& record, AnswerWay way);
QString writing(const WriteRequest& request);
// A notice from the writing ("... was unmounted"), and that it goes on.
QString writingAfter(const QString& notice, const WriteRequest& request);
QString verifying(const WriteRequest& request);
QString cancelling();

} // namespace stage_messages

// The ways a run ends outside the writing itself.
// The drive's lock cannot be used: `reason` says why, as a clause.
WriteResult lockRefused(const WriteRequest& request, const Refusal& reason);
// The record of what the drive last held cannot be used: `reason` says
// why, as a clause.
WriteResult recordRefused(const WriteRequest& request, const Refusal& reason);
WriteResult removedWhileWriting(const WriteRequest& request);
WriteResult cancelledBeforeStart();
WriteResult cancelledWhileFindingDrive(const WriteRequest& request);
WriteResult cancelledWhileWaitingForDrive(const WriteRequest& request);
WriteResult cancelledWhileWaiting(const WriteRequest& request);
WriteResult cancelledWhenAsked(const WriteRequest& request);

// What the drive's keeper (drive_keeper.h) and its later writers say.
namespace keeper_messages {

// Why the keeper does not open the drive: another disk is on its device
// number now (in brackets after the writer's own refusal).
QString anotherDrive();
// The descriptor the disk service sent is not of the device asked for.
QString anotherDeviceOpened();
// The keeper went away before it said how the writing ended;
// `writingBegun` tells whether the diskette may have been touched.
WriteResult keeperLost(const WriteRequest& request, bool writingBegun);

} // namespace keeper_messages

// The lock folder `passedOver` belongs to another user; `used` is the one
// only this user can make, used instead.
QString lockFolderPassedOver(const QByteArray& passedOver, const QByteArray& used);
