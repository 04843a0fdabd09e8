#pragma once

#include "diskwriter/write_outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// What a writer last wrote to a drive, kept so that the next writer for
// the same drive can tell a diskette that was not swapped: a user making
// the three diskettes in turn who forgets to take Disk #0 out would lose
// it under Disk #1, and find out only when the installation does not boot.
//
// After a write that verified, the writer records the image's name, the
// time, and a digest of the first track it wrote (which is then what the
// diskette's first track holds). The record lies beside the drive's lock
// file, in the user's own lock folder (see lock_folder.h), as
// orvwin-diskwriter-KEY.written, and is checked as the lock file is: a
// link, a FIFO, a file with other names or another user's is refused.
struct DriveRecord {
    QString imageName;      // as the user knows it: "DISK0.DSK"
    QDateTime writtenAt;    // when the write was verified
    qint64 trackLength = 0; // the bytes the digest covers
    QByteArray trackDigest; // SHA-256 of the first track's bytes

    // How long after its write a record counts: long enough to make the
    // three diskettes in turn; after that, a diskette left in the drive
    // was more likely left there on purpose.
    static constexpr qint64 lifetimeSeconds = 30 * 60;

    // The record of writing `image` (its bytes) named `imageName` at `at`.
    static DriveRecord of(const QString& imageName, const QByteArray& image, const QDateTime& at);
    // The digest of a first track's bytes, as the record keeps it.
    static QByteArray digestOf(const QByteArray& track);

    // Whether `now` is within the record's lifetime: no more than 30
    // minutes after it. A record dated after `now` (a clock set back, or a
    // file made to look new) is not recent: it would otherwise count for
    // ever.
    bool isRecentAt(const QDateTime& now) const;
    // Whether the record was made for another image than `imageName`
    // (names compare in any case, as CD paths do).
    bool isOfAnotherImage(const QString& imageName) const;
};

// The record file for the lock key `key` in `folder`.
class DriveRecordFile {
public:
    DriveRecordFile(QByteArray folder, const QByteArray& key);

    // None, the record, or a refusal of the file at its path, which says
    // why as a clause ("the record file /x is a symbolic link"). A file
    // that is not one of the writer's is refused; one that the writer
    // cannot make sense of (cut short, another layout) is no record.
    OrRefusal<std::optional<DriveRecord>> read() const;
    // Replaces the record: written to a new file of the writer's own and
    // renamed over the old one, so that a reader never sees half of it and
    // nothing planted at the path is written through. Nothing on success,
    // else why not.
    std::optional<Refusal> write(const DriveRecord& record) const;

    QByteArray path() const { return path_; }

private:
    QByteArray folder_;
    QByteArray name_;
    QByteArray path_;
};
