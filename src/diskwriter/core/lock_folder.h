#pragma once

#include <QByteArray>
#include <QString>

// The folder that holds the drive locks. It must be the user's own: a
// folder (not a link to one), owned by the user, mode 0700. In a folder
// that others may write to, another local user could plant a link, a FIFO
// or a file of their own at a lock's path; in the user's own folder nobody
// else can put anything.

// $XDG_RUNTIME_DIR where it is set and is a folder of the user's own;
// otherwise `sharedTemp`/orvwin-diskwriter-UID, made with mode 0700 when it
// is missing (sudo, su and ssh sessions often have no runtime folder). The
// folder returned is not checked here: the lock checks the folder it opens.
QByteArray chooseLockFolder(const QByteArray& runtimeFolder, const QByteArray& sharedTemp);

// Why the open folder `folderFd`, named `path`, is not the user's own
// ("the lock folder /tmp/x belongs to another user"); empty when it is.
QString lockFolderProblem(int folderFd, const QByteArray& path);
