/*
 * Hands an open device descriptor from one process to another over a Unix stream socket. The
 * asking side sends the device path, ends its writing side and waits for a one-byte reply, which
 * carries the descriptor when the answer is yes. The serving side has to get through listen()
 * before serve() does anything, and it then answers one peer at a time until its lifetime is over.
 * Both sides compare the peer's user with their own before they exchange anything.
 */
#include "diskwriter/drive_opener.h"

#include "cd/native_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr char granted = 'y';
constexpr char refused = 'n';
// A device path is short; a longer request is not one.
constexpr int requestLimit = 1024;
// How long a connected peer may take to say what it wants.
constexpr std::chrono::milliseconds requestTimeout(2000);

// sun_path must keep a terminating zero, so a path as long as the array is refused. The zeroed
// struct supplies that byte.
std::optional<sockaddr_un> addressOf(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.size() >= qsizetype(sizeof(address.sun_path)))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

bool peerIsUser(int fd)
{
    // The kernel fills these in, so they do not rest on anything the peer says about itself.
    ucred peer{};
    socklen_t length = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer)
           && peer.uid == ::geteuid();
}

// Waits until `fd` has something to read, or the time is up.
bool readable(int fd, Clock::time_point deadline)
{
    for (;;) {
        // Worked out anew in each round, so a wait interrupted by a signal does not start over.
        // The cast drops fractions: with 0.9 ms left, the time counts as up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd wanted{fd, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, int(left));
        // A hangup or an error on the descriptor also counts as ready; the read that follows finds
        // out which it is.
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

int connectedTo(const sockaddr_un& address)
{
    // Without blocking, connect() fails at once when the listener's queue is full instead of
    // waiting for room.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close() may change errno, and listen() below needs the reason why connecting failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A socket of the user's own, not a link: anything else at the path was
// not made by a writer.
bool isOwnSocket(const QByteArray& path, struct stat* info = nullptr)
{
    struct stat found {};
    // lstat() looks at the path itself, so a link to a socket is not taken for a socket.
    if (::lstat(path.constData(), &found) != 0 || !S_ISSOCK(found.st_mode) || found.st_uid != ::geteuid())
        return false;
    if (info)
        *info = found;
    return true;
}

} // namespace

QByteArray openerSocketPath(const QByteArray& lockFolder, DeviceNumber device)
{
    // Device 8:16 gives "orvwin-diskwriter-opener-8-16".
    const QByteArray path = joinedPath(lockFolder, "orvwin-diskwriter-opener-" + QByteArray::number(device.major) + '-'
                                                       + QByteArray::number(device.minor));
    return addressOf(path) ? path : QByteArray();
}

FileDescriptor fetchFromOpener(const QByteArray& socketPath, const QByteArray& devicePath,
                               std::chrono::milliseconds timeout)
{
    const std::optional<sockaddr_un> address = addressOf(socketPath);
    if (!address || !isOwnSocket(socketPath))
        return {};
    const FileDescriptor connection(connectedTo(*address));
    if (!connection.isOpen() || !peerIsUser(connection.get()))
        return {};
    // The request has no length and no end mark: closing the writing side is what ends it. Without
    // the shutdown, answer() would wait for more until its time is up and never reply.
    if (::send(connection.get(), devicePath.constData(), size_t(devicePath.size()), MSG_NOSIGNAL) != devicePath.size())
        return {};
    (void)::shutdown(connection.get(), SHUT_WR);
    if (!readable(connection.get(), Clock::now() + timeout))
        return {};

    char reply = refused;
    iovec part{&reply, 1};
    // The CMSG macros treat this buffer as cmsghdr structures, hence the alignment.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    // A result of 0 means that the opener closed the connection without a reply. The flag makes a
    // passed descriptor close-on-exec from the moment it arrives.
    if (::recvmsg(connection.get(), &message, MSG_CMSG_CLOEXEC) != 1)
        return {};
    // Owns the descriptor before the reply is judged, so that the return below does not leak it.
    FileDescriptor passed;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS
            && header->cmsg_len == CMSG_LEN(sizeof(int))) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof(fd));
            passed.reset(fd);
        }
    }
    // A yes that came without a descriptor passes this test, but then `passed` is still empty and
    // the caller gets nothing all the same.
    if (reply != granted || (message.msg_flags & MSG_CTRUNC) != 0)
        return {};
    return passed;
}

DriveOpener::~DriveOpener()
{
    // Another opener may have put its own socket at the path since; the inode number tells the two
    // apart. path_ is empty unless listen() succeeded.
    struct stat info {};
    if (!path_.isEmpty() && isOwnSocket(path_, &info) && (unsigned long long)info.st_ino == inode_)
        (void)::unlink(path_.constData());
}

bool DriveOpener::listen(const QByteArray& socketPath, const QByteArray& devicePath)
{
    const std::optional<sockaddr_un> address = addressOf(socketPath);
    if (!address)
        return false;
    FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.isOpen())
        return false;
    const auto bound = [&] {
        return ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
    };
    if (!bound()) {
        if (errno != EADDRINUSE)
            return false;
        // A socket nobody listens on is what an opener that was killed
        // leaves: replace it. A live one is another opener's. Anything
        // else at the path is left alone.
        struct stat info {};
        // bind() reports the address as in use for any kind of file at the path, so its type has
        // to be checked before anything is removed.
        if (::lstat(socketPath.constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return false;
        const FileDescriptor probe(connectedTo(*address));
        // Only a refused connection shows that nobody listens. Any other error, such as a full
        // queue, leaves that open and is treated as a live opener.
        if (probe.isOpen() || errno != ECONNREFUSED)
            return false;
        if (::unlink(socketPath.constData()) != 0 || !bound())
            return false;
    }
    struct stat info {};
    // The socket has to go here on failure, because path_ is not set yet and the destructor would
    // leave it behind.
    if (::lstat(socketPath.constData(), &info) != 0 || ::listen(fd.get(), 4) != 0) {
        (void)::unlink(socketPath.constData());
        return false;
    }
    // The members are set only once everything has worked: after a failed first listen(), serve()
    // returns at once and the destructor removes nothing.
    socket_ = std::move(fd);
    path_ = socketPath;
    device_ = devicePath;
    inode_ = info.st_ino;
    return true;
}

void DriveOpener::serve(std::chrono::milliseconds lifetime, const Open& open)
{
    if (!socket_.isOpen())
        return;
    // Fixed once, so requests do not prolong the lifetime. One accepted just before the end is
    // still answered.
    const Clock::time_point end = Clock::now() + lifetime;
    while (readable(socket_.get(), end)) {
        // A failed accept or another user's connection is dropped, and the loop goes back to
        // waiting.
        const FileDescriptor connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (connection.isOpen() && peerIsUser(connection.get()))
            answer(connection.get(), open);
    }
}

void DriveOpener::answer(int connection, const Open& open)
{
    // The request is the device's path, up to the peer's end of writing.
    QByteArray request;
    // One deadline for the whole request, not for each piece: a peer that sends a byte now and
    // then cannot hold up the others for longer.
    const Clock::time_point deadline = Clock::now() + requestTimeout;
    for (;;) {
        if (!readable(connection, deadline))
            return;
        char part[256];
        const ssize_t got = ::recv(connection, part, sizeof(part), 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return;
        if (got == 0)
            break;
        request.append(part, got);
        // 1024 bytes are still accepted; with more, the connection closes without a reply.
        if (request.size() > requestLimit)
            return;
    }
    // Only the drive this opener was authorised for.
    const FileDescriptor opened(request == device_ ? open(request) : -1);
    // A stream socket passes a descriptor only along with at least one byte of data, so the answer
    // byte also serves as its carrier.
    char reply = opened.isOpen() ? granted : refused;
    iovec part{&reply, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (opened.isOpen()) {
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        // CMSG_FIRSTHDR gives null until msg_controllen is set, so the buffer must be attached
        // first.
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        // The message takes its own reference to the open file, so `opened` can close this copy on
        // return.
        const int fd = opened.get();
        std::memcpy(CMSG_DATA(header), &fd, sizeof(fd));
    }
    (void)::sendmsg(connection, &message, MSG_NOSIGNAL);
}
