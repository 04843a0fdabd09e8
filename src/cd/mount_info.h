#pragma once

#include <QByteArray>
#include <QList>

// One line of the kernel's mount table (/proc/self/mountinfo): where a file
// system is mounted and of which type it is.
struct MountEntry {
    QByteArray mountPoint;     // as bytes, the kernel's octal escapes decoded
    QByteArray fileSystemType; // "iso9660", "ext4", "fuse.sshfs"...

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// The entries of a mountinfo text, in the kernel's order. Each line reads
// "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE
// SUPEROPTIONS"; the kernel writes a space, tab, newline or backslash in a
// path as a backslash and three octal digits ("\040"). A line without the
// "-" separator or with too few fields is skipped.
QList<MountEntry> parseMountInfo(const QByteArray& text);

// A path field of the mount table with its octal escapes decoded; any other
// backslash stays as it is.
QByteArray unescapedMountField(const QByteArray& field);
