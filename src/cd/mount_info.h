#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// Device numbers as the kernel lists them, "major:minor".
struct DeviceNumber {
    unsigned major = 0;
    unsigned minor = 0;

    friend bool operator==(const DeviceNumber&, const DeviceNumber&) = default;
};

// "8:1" -> 8:1; nothing for anything else.
std::optional<DeviceNumber> parseDeviceNumber(const QByteArray& text);

// One line of the kernel's mount table (/proc/self/mountinfo).
struct MountEntry {
    QByteArray mountPoint;     // as bytes, the kernel's octal escapes decoded
    QByteArray fileSystemType; // "iso9660", "ext4", "fuse.sshfs"...
    // The file system's device: the number of the block device it lies on,
    // or one with major 0 for a file system that has none (tmpfs, FUSE,
    // NFS, sshfs). The kernel sets it; the source below is whatever the
    // mounting program chose to write.
    DeviceNumber device;
    QByteArray source; // "/dev/sr0", "server:/export", "none"...
    // Whether the file system itself is read-only: its own options, the
    // super options after the "-", say "ro". A mount of a writable file
    // system that is read-only only as a mount (a read-only bind mount of
    // a folder) is not, since the same files can be changed through the
    // file system's other mounts.
    bool fileSystemReadOnly = false;

    // Whether the file system lies on a block device (a CD, a disk, a loop
    // device holding an image), as opposed to memory or a network or user
    // space server.
    bool isOnBlockDevice() const { return device.major != 0; }

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// The entries of a mountinfo text, in the kernel's order. Each line reads
// "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE
// SUPEROPTIONS"; the kernel writes a space, tab, newline or backslash in a
// path as a backslash and three octal digits ("\040"). A line without the
// "-" separator, with too few fields or without a device number is skipped.
QList<MountEntry> parseMountInfo(const QByteArray& text);

// The mount table of this process; nothing when it cannot be read.
// `path` names another table of the same format (another process's
// /proc/PID/mountinfo, or a saved copy).
std::optional<QList<MountEntry>> readMountInfo(const QByteArray& path = "/proc/self/mountinfo");

// A path field of the mount table with its octal escapes decoded; any other
// backslash stays as it is.
QByteArray unescapedMountField(const QByteArray& field);
