#pragma once

#include "cd/file_descriptor.h"
#include "diskwriter/drives/lock_folder.h"
#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QString>

// One writer per drive at a time. A writer holds an exclusive lock (flock)
// on a lock file for its target while it writes; the file also holds the
// name of the image being written, for the message of a writer that waits.
// The kernel drops the lock when its holder ends, however it ends, so a
// lock left behind by a writer that is gone never blocks: only a live
// holder does. A writer removes the lock file it made when it lets go.
//
// The lock is keyed on the target itself, not on the drive letter: a block
// device by its device number, a file by its real path. Two letters mapped
// to one target exclude each other; two targets are written at once.
//
// The lock files lie in a folder of the user's own (see lock_folder.h), and
// each is opened without following links and without blocking. Anything at
// a lock's path that is not a regular file with one name, owned by the
// user, is refused at once: it was not made by a writer. A writer writes
// only to a lock file that it has just made itself.
class DriveLock {
public:
    enum class State {
        Free,     // not tried yet, or released
        Acquired, // this writer holds the lock
        Busy,     // another writer holds it
        Failed,   // the lock cannot be used; refusal() tells why
    };

    // The lock's key for a target path: "block-2-0", "file-<hash>".
    static QByteArray keyFor(const QByteArray& targetPath);

    // The user's own lock folder: $XDG_RUNTIME_DIR, or one of the user's
    // own in /tmp (see chooseLockFolder()).
    static QByteArray defaultFolder();
    // The same, and the shared folder passed over on the way, if any.
    static LockFolderChoice defaultFolderChoice();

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
    // While Failed: why, as a clause for a sentence ("the lock file ... is
    // a symbolic link").
    const Refusal& refusal() const { return refusal_; }
    QByteArray path() const { return path_; }

private:
    bool openFolder();
    bool openLockFile();
    bool stillAtItsPath() const;
    void closeLockFile();
    State fail(Refusal why);

    QByteArray folder_;
    QByteArray name_;
    QByteArray path_;
    FileDescriptor folderFd_;
    FileDescriptor fd_;
    bool madeHere_ = false; // fd_ is a lock file that this writer has just made
    State state_ = State::Free;
    Refusal refusal_;
    QByteArray holderImage_;
};
