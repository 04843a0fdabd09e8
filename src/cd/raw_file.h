#pragma once

#include <QByteArray>

// Reading a whole file as raw bytes, to its end (not only as far as its
// reported size, which a kernel file gives as 0), safely: only a regular file is read, a
// FIFO, socket or device is refused without ever blocking on it, the file is
// closed on every path, and a file larger than the caller's limit is refused
// before anything is allocated for it.
enum class ReadError {
    None,
    NotFound,   // no such file, or an empty path
    NotRegular, // a directory, FIFO, socket or device
    NoPermission,
    TooLarge,   // larger than the caller's limit
    ReadFailed, // the system reported an error while reading
    ShortRead,  // the file ended before its stated length
};

struct RawFile {
    QByteArray bytes;
    ReadError error = ReadError::None;
    int systemError = 0;  // with ReadFailed: the system's errno value, where it gave one
    qint64 failedAt = -1; // with ReadFailed: the offset of the read that failed

    bool ok() const { return error == ReadError::None; }
};

// Reads the file at `nativePath` (bytes as the file system wants them),
// which must hold at most `maxBytes` bytes.
RawFile readWholeFile(const QByteArray& nativePath, qint64 maxBytes);

// Whether `nativePath` names a regular file (following symbolic links).
bool isRegularFile(const QByteArray& nativePath);
