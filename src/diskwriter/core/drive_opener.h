#pragma once

#include "cd/file_descriptor.h"
#include "cd/mount_info.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// polkit keeps an administrator's answer for a few minutes, but only for
// the process that asked. So that a set of diskettes written one after the
// other asks for the password once, the writer whose drive was opened by
// the disk service after asking stays a few minutes after its run, without
// a window (writer_linger.h), as the drive's opener: it listens on a Unix
// socket in the user's lock folder and, for a later writer of the same
// user, asks the disk service to open the same drive again (polkit still
// has its answer, so nobody is asked) and passes the descriptor on
// (SCM_RIGHTS). A later writer asks that socket first and checks what it
// gets as it checks a descriptor from the disk service.

// The opener's socket for the block device `device` in `lockFolder`; empty
// when the path would not fit a socket address.
QByteArray openerSocketPath(const QByteArray& lockFolder, DeviceNumber device);

// Asks the opener at `socketPath` to open `devicePath`, waiting at most
// `timeout` for its answer. Nothing (no descriptor) when there is no
// opener, when the path is not a socket of the user's own (a link, another
// user's), when the peer is another user, or when it could not open it.
FileDescriptor fetchFromOpener(const QByteArray& socketPath, const QByteArray& devicePath,
                               std::chrono::milliseconds timeout);

// The listening end. listen() binds the socket, replacing a stale one (no
// listener behind it), and fails while another opener serves the path.
class DriveOpener {
public:
    // Opens the device for a peer: a descriptor, or -1.
    using Open = std::function<int(const QByteArray& devicePath)>;

    DriveOpener() = default;
    // Removes the socket, if it is still the one this opener made.
    ~DriveOpener();
    DriveOpener(const DriveOpener&) = delete;
    DriveOpener& operator=(const DriveOpener&) = delete;

    bool listen(const QByteArray& socketPath, const QByteArray& devicePath);
    // Answers requests for the device until `lifetime` has passed.
    void serve(std::chrono::milliseconds lifetime, const Open& open);

private:
    void answer(int connection, const Open& open);

    FileDescriptor socket_;
    QByteArray path_;
    QByteArray device_;
    unsigned long long inode_ = 0;
};

// What a run leaves for its opener: the drive that the disk service
// opened after polkit asked, and the socket to serve it on. Set by the
// writing thread, read once the run has ended.
class OpenerHandoff {
public:
    struct Drive {
        QByteArray devicePath;
        QByteArray socketPath;
    };
    void authorised(const Drive& drive)
    {
        const std::lock_guard<std::mutex> locker(mutex_);
        drive_ = drive;
    }
    std::optional<Drive> drive() const
    {
        const std::lock_guard<std::mutex> locker(mutex_);
        return drive_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<Drive> drive_;
};
