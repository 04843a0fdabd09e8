#pragma once

#include "diskwriter/diskette_writer.h"
#include "diskwriter/target_io.h"
#include "diskwriter/write_outcome.h"

#include <QByteArray>
#include <QString>

// Every sentence the writer says to the user, in one place: what each stage
// of a run says, and each way a run can end. A refusal or failure is a
// WriteResult made here, with the outcome that goes with its words; each
// errno value that a drive really reports becomes an outcome and a sentence
// that says what to do about it.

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

// Opening the target failed; `opened.info` tells what it is.
WriteResult openFailure(const OpenResult& opened, const DriveNames& drive);

// A write failed with `error` at `where`; `aftermath` tells what that
// leaves on the diskette. `file` tells that the target is a regular file.
WriteResult writeFailure(int error, const QString& where, const DriveNames& drive, bool file, const QString& aftermath);

// A new or empty file could not be given the image's size (`imageSize`,
// "1.44 MB") before the write: nothing was written.
WriteResult reserveFailure(int error, const DriveNames& drive, const QString& imageSize);

// The drive as a person knows it: the disk service's description where it
// has one ("TEAC FD-05PUB, /dev/sdb, 1.44 MB"), else the path.
QString shownTarget(const WriteRequest& request);

// What a run says while it works.
namespace stage_messages {

QString waitingForDrive(const WriteRequest& request);
// `holderImage` is what the other writer recorded (UTF-8; may be empty).
QString waitingForHolder(const WriteRequest& request, const QByteArray& holderImage);
QString askingForDiskette(const WriteRequest& request);
QString writing(const WriteRequest& request);
// A notice from the writing ("... was unmounted"), and that it goes on.
QString writingAfter(const QString& notice, const WriteRequest& request);
QString verifying(const WriteRequest& request);
QString cancelling();

} // namespace stage_messages

// The ways a run ends outside the writing itself.
WriteResult lockRefused(const WriteRequest& request, const QString& failure);
WriteResult removedWhileWriting(const WriteRequest& request);
WriteResult cancelledBeforeStart();
WriteResult cancelledWhileWaitingForDrive(const WriteRequest& request);
WriteResult cancelledWhileWaiting(const WriteRequest& request);
WriteResult cancelledWhenAsked(const WriteRequest& request);
