#pragma once

#include "cd/file_descriptor.h"
#include "diskwriter/messages/drive_messages.h"
#include "diskwriter/terms/write_outcome.h"

#include <QByteArray>
#include <QString>

#include <fcntl.h>

#include <optional>

// The folder that holds the drive locks (and each drive's record of what
// was last written to it). It must be the user's own: a folder (not a
// link to one), owned by the user, mode 0700. In a folder that others may
// write to, another local user could plant a link, a FIFO or a file of
// their own at a lock's path; in the user's own folder nobody else can put
// anything.

// $XDG_RUNTIME_DIR where it is set and is a folder of the user's own;
// otherwise `sharedTemp`/orvwin-diskwriter-UID, made with mode 0700 when it
// is missing (sudo, su and ssh sessions often have no runtime folder). In
// a shared folder another user may have made that name first (a folder or
// a link of theirs): it is passed over for `home`/.cache/orvwin-diskwriter,
// which only the user can make, where `home` is a folder of the user's own
// that no one else may write to. The folder returned is not checked here:
// the lock checks the folder it opens.
struct LockFolderChoice {
    QByteArray folder;
    QByteArray passedOver; // the shared folder's that another user made first; empty if none
};
LockFolderChoice chooseLockFolder(const QByteArray& runtimeFolder, const QByteArray& sharedTemp,
                                  const QByteArray& home);

// Why the open folder `folderFd`, named `path`, is not the user's own
// ("the lock folder /tmp/x belongs to another user"); nothing when it is.
std::optional<Refusal> lockFolderProblem(int folderFd, const QByteArray& path);

// How a file in the lock folder is opened: no link is followed, no open
// waits (a FIFO would wait for a writer), and nothing leaks into the
// programs the writer starts.
inline constexpr int ownFileOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Opens `path` as the lock folder, without following a link, and checks
// that it is the user's own; else refuses, saying why ("the lock folder
// /tmp/x is a symbolic link").
OrRefusal<FileDescriptor> openLockFolder(const QByteArray& path);

// Why the open file `fd` in the lock folder may not be used: anything
// that is not a regular file with one name (no hard link), owned by the
// user, was not made by a writer. `named` is how the sentence names it
// ("the lock file /tmp/x.lock"); nothing when it is fine.
std::optional<Refusal> ownFileProblem(int fd, const QString& named);

// Why opening `named` to `step` (make or read it) failed with `error`: a
// symbolic link (ELOOP, since nothing in the lock folder is opened through
// a link), or the system's reason.
Refusal ownFileOpenProblem(int error, const QString& named, drive_messages::FileStep step);
