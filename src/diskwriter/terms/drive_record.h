#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

// What a writer last wrote to a drive, kept so that the next writer for
// the same drive can tell a diskette that was not swapped: a user making
// the three diskettes in turn who forgets to take Disk #0 out would lose
// it under Disk #1, and find out only when the installation does not boot.
//
// After a write that verified, the writer records the image's name, the
// time, and a digest of the first track it wrote (which is then what the
// diskette's first track holds). Where it is kept is the drives' concern
// (diskwriter/drives/drive_record_file.h).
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
