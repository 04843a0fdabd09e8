#pragma once

#include "cd/raw_file.h"
#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// What the writer says about the drives before it writes: how a drive
// letter maps to a device or file (diskwriter.ini, the built-in and USB
// floppy drives), and why the lock folder, a lock file or a drive's record
// file cannot be used. The mapping's refusals are whole sentences that end
// the run; the lock folder's and its files' are clauses, "the lock file /x
// is a symbolic link", which lockRefused() and recordRefused() put into
// their sentences.

// "A:" for 'A'.
QString driveName(char drive);

namespace drive_messages {

// diskwriter.ini could not be read at `path`, for `error`.
Refusal settingsUnreadable(const QByteArray& path, ReadError error);
// The settings name the drive with an empty value.
Refusal mappedToNothing(char drive);
// The settings map the drive to `path`, whose file mode `mode` (st_mode)
// is neither a block device's nor a regular file's.
Refusal mappedToUnusable(char drive, const QByteArray& path, unsigned mode);
// The settings map the drive to `path` under the device folder, where
// nothing is.
Refusal noSuchDevice(char drive, const QByteArray& path);
// The settings map the drive to a file to make at `path`, in no folder
// there is.
Refusal mappedFolderMissing(char drive, const QByteArray& path);
// The settings file maps neither drive.
Refusal mapsNoDrive(char drive);
// Neither `builtIn` nor a USB floppy drive is there; `mayAppear` tells
// that the disk service would tell of one plugged in.
Refusal noFloppyDrive(char drive, const QByteArray& builtIn, bool mayAppear);
// More than one USB floppy drive, at `nodes`, could be the drive.
Refusal severalUsbDrives(char drive, const QByteArrayList& nodes);

// How the lock folder and its files are named in a clause: "the lock
// folder /x", "the lock file /x", "the record file /x".
QString lockFolderNamed(const QByteArray& path);
QString lockFileNamed(const QByteArray& path);
QString recordFileNamed(const QByteArray& path);

// Why the lock folder or a file in it, `named` as above, cannot be used.
// `error` is the errno value met; `mode` the permission bits.
Refusal notExamined(const QString& named, int error);
Refusal notAFolder(const QString& named);
Refusal notARegularFile(const QString& named);
Refusal hardLinked(const QString& named);
Refusal ofAnotherUser(const QString& named);
Refusal isASymbolicLink(const QString& named);
Refusal openToOthers(const QString& named, unsigned mode);
// Replaced again and again while the writer took it.
Refusal keepsChanging(const QString& named);

// What the writer failed to do with the lock folder or a file in it.
enum class FileStep {
    Open,
    Make,
    Read,
    Write,
    PutInPlace,
    Lock,
};
Refusal stepFailed(const QString& named, FileStep step, int error);

} // namespace drive_messages
