#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A 1.44 MB drive that misbehaves as bad media do: a loop device over the
// one file of a small FUSE file system (fault_drive.py) whose reads and
// writes the test steers, with a USB floppy drive's queue limits (at most
// 120 KB a request, 128 KB read-ahead). The test reaches it through a
// device node in its own folder, never through udev's names.
//
// Needs root. Everything it makes (folder, mount, daemon, loop device,
// node) goes when it is destroyed; what a killed run left behind is
// removed by the next one (removeLeftovers).
class FaultDevice {
public:
    static constexpr qint64 size = 1474560;

    // `oldBytes` are what the diskette holds to begin with; a read-only
    // device stands for a write-protected diskette (losetup -r).
    explicit FaultDevice(const QByteArray& oldBytes, bool readOnly = false);
    ~FaultDevice();
    FaultDevice(const FaultDevice&) = delete;
    FaultDevice& operator=(const FaultDevice&) = delete;

    // Empty when the device is ready; otherwise why not.
    QString failure() const { return failure_; }

    QByteArray node() const { return node_; }       // the device node
    QByteArray loopDevice() const { return loop_; } // /dev/loopN
    QString folder() const { return folder_.path(); }
    // The FUSE file under the loop device: a regular file whose reads
    // fail as the test says, as an image on a damaged CD does.
    QByteArray file() const { return mountPoint_ + "/diskette"; }

    // The diskette's bytes as they are now (what the drive kept).
    QByteArray bytes() const;
    QByteArray sector(int number) const { return bytes().mid(qint64(number - 1) * 512, 512); }

    // Sets faults: "write-error 361", "rate 46080"... (see fault_drive.py).
    bool steer(const QByteArray& lines) const;
    // The bytes the drive has received (written) and sent (read) so far.
    qint64 written() const { return statusValue("written"); }
    qint64 readBytes() const { return statusValue("read"); }
    // How often the drive has been told to put what it has received on the
    // diskette (a flush of its write cache) so far.
    qint64 synced() const { return statusValue("synced"); }
    // Whether a request waits in a stall ("stall S"), until "go 1".
    bool stalled() const { return statusValue("stalled") == 1; }
    // Every read and write of the diskette so far, in order: "write 361 36
    // EIO" (its first sector, how many, and how it ended).
    QByteArrayList log() const;

    // Removes the folders, mounts and loop devices of earlier runs whose
    // test process is gone.
    static void removeLeftovers();

private:
    qint64 statusValue(const QByteArray& name) const;
    void tearDown();

    QTemporaryDir folder_;
    QString failure_;
    QProcess daemon_;
    QByteArray mountPoint_;
    QByteArray loop_;
    QByteArray node_;
    bool mounted_ = false;
};
