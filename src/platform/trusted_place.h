#pragma once

#include <QByteArray>
#include <QString>

// Whether a program lies where only this user and the administrator could
// have put it or changed it: the program and every folder the system passes
// through to reach it, from the root down, each symbolic link on the way
// followed, the links themselves included.
//
// Each of them must belong to this user or to root. The program and the
// folders must not be writable by the group or by everybody, with one
// exception: a folder that others may write to but which has the sticky
// bit (as /tmp has) keeps others from renaming or removing what they do not
// own, so it is passed when it belongs to this user or root, and then the
// entry taken from it must itself belong to this user or root, as every
// entry must. Owners and permissions are taken as the file system states
// them, on a read-only medium too: an access control list that lets another
// user write shows as the group's write bit, and is refused with it.
//
// Linux only: the rule follows the ownership and mode bits of POSIX.
struct PlaceCheck {
    bool trusted = false;
    // When trusted: the program's path with every link resolved, the file
    // that was checked, to be run by that path and no other.
    QByteArray resolvedPath;
    // When not: why, as a clause that names the file or folder in question
    // ("the folder \"/tmp/cd\" may be written to by every user"), or that
    // it could not be examined.
    QString problem;
};

// `absolutePath`: the program's native path, from the root.
PlaceCheck checkProgramPlace(const QByteArray& absolutePath);
