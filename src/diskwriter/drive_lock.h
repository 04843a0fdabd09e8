#pragma once

#include <QByteArray>

// One writer per drive at a time. A writer holds an exclusive lock (flock)
// on a lock file for its target while it writes; the file also holds the
// name of the image being written, for the message of a writer that waits.
// The kernel drops the lock when its holder ends, however it ends, so a
// lock left behind by a writer that is gone never blocks: only a live
// holder does.
//
// The lock is keyed on the target itself, not on the drive letter: a block
// device by its device number, a file by its real path. Two letters mapped
// to one target exclude each other; two targets are written at once.
class DriveLock {
public:
    enum class State {
        Free,     // not tried yet, or released
        Acquired, // this writer holds the lock
        Busy,     // another writer holds it
        Failed,   // the lock file cannot be made; error() tells why
    };

    // The lock's key for a target path: "block-2-0", "file-<hash>".
    static QByteArray keyFor(const QByteArray& targetPath);

    // $XDG_RUNTIME_DIR where it is set and is a folder, else /tmp.
    static QByteArray defaultFolder();

    DriveLock(QByteArray folder, QByteArray key);
    ~DriveLock();
    DriveLock(const DriveLock&) = delete;
    DriveLock& operator=(const DriveLock&) = delete;

    // Takes the lock if it is free, without waiting, and then records
    // `imageName` (display text as UTF-8) as what this writer writes.
    State tryAcquire(const QByteArray& imageName);

    // While Busy: the image name that the holder recorded (may be empty).
    QByteArray holderImage() const { return holderImage_; }

    void release();

    State state() const { return state_; }
    int error() const { return error_; }
    QByteArray path() const { return path_; }

private:
    QByteArray path_;
    int fd_ = -1;
    State state_ = State::Free;
    int error_ = 0;
    QByteArray holderImage_;
};
