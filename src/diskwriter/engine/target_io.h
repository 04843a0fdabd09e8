#pragma once

#include "diskwriter/terms/target_info.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The writer's only way to the diskette: everything it does to the target
// goes through this interface, so that the device node, the disk service's
// descriptor or any other stand-in for a drive are used alike. Errors are errno values (0: none).

struct ServiceWait;

// The bytes moved by one call (maybe fewer than asked), or -1 with an errno.
// A drive that reports a bad sector in a call of many sectors is asked
// again sector by sector: `failedAt` is then the offset of the first sector
// that fails (-1 when not known: the call's own offset is all there is).
// ECANCELED: that asking again was given up on Cancel (see waitWith()),
// after the call as a whole had failed; which sector is bad is not known.
struct IoResult {
    qint64 bytes = 0;
    int error = 0;
    qint64 failedAt = -1;
};

class TargetIo {
public:
    virtual ~TargetIo() = default;

    // What `path` names now, without opening it.
    virtual TargetInfo inspect(const QByteArray& path) = 0;

    // Opens the target for reading and writing: a block device exclusively
    // (so that it fails while the device is mounted or held), a regular file
    // without truncating it. A block device that says it is read-only (a
    // write-protected diskette) fails with EROFS. With `create`, a missing file is created, and
    // its folder as well when that is missing. The info describes what was
    // opened, the size of a device taken from the device itself.
    virtual OpenResult open(const QByteArray& path, bool create) = 0;

    // Gives the opened target `size` bytes before anything is written to
    // it, where it is a regular file that is new or empty: from then on it
    // has a diskette's size however the run ends, and a file system without
    // room for it is found before the first byte is written. On failure
    // the file is as it was (one that open() made is removed again) and
    // the target is closed. A device has its size already.
    virtual int reserve(qint64 size)
    {
        Q_UNUSED(size);
        return 0;
    }

    // On a drive, a write returns once its bytes have reached the drive,
    // not the system's cache, and neither a write nor a read makes the
    // system read anything else of the diskette: what the progress shows
    // has been written, and a write never fails for an old sector that
    // reads badly. Offsets and lengths are whole sectors (512 bytes).
    virtual IoResult writeAt(const char* data, qint64 length, qint64 offset) = 0;
    virtual IoResult readAt(char* data, qint64 length, qint64 offset) = 0;

    // Waits until everything written has reached the device (fsync).
    virtual int flush() = 0;

    // Forgets cached data of the target, so that reading back reads the
    // device itself. Best effort: not every system allows every way.
    virtual void dropCache() = 0;

    virtual void close() = 0;

    // How the calls that may take long wait, given up on Cancel: open()
    // where it asks someone else (the system's disk service, and the user
    // behind it), saying while it waits for a password; and a drive's call
    // that is asked again sector by sector, each of which can take the
    // drive's whole retry time on a bad diskette, stopped between sectors.
    // Kept until the next call; by default nothing waits.
    virtual void waitWith(const ServiceWait& wait) { Q_UNUSED(wait); }
};
