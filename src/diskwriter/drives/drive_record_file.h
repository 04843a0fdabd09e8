#pragma once

#include "diskwriter/terms/drive_record.h"
#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The record of what a writer last wrote to a drive (drive_record.h) lies
// beside the drive's lock file, in the user's own lock folder (see
// lock_folder.h), as orvwin-diskwriter-KEY.written, and is checked as the
// lock file is: a link, a FIFO, a file with other names or another user's
// is refused.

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
