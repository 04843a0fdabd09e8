/*
 * Gives both ends of the handover one framing, one request encoding and one set of socket checks.
 * frameOf() puts a length before a payload and takeFrames() cuts received bytes back into
 * payloads, which start with the kind that the caller reads first. The functions keep no state:
 * unfinished bytes stay in the caller's buffer, and descriptors stay the caller's to close.
 */
#include "diskwriter/handover/keeper_wire.h"

#include "cd/native_files.h"

#include <QIODevice>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <unistd.h>

QByteArray keeperSocketPath(const QByteArray& lockFolder, DeviceNumber device)
{
    const QByteArray path = joinedPath(lockFolder, "orvwin-diskwriter-keeper-" + QByteArray::number(device.major) + '-'
                                                       + QByteArray::number(device.minor));
    // A path that is too long gives an empty one, never a shortened one that could name another
    // socket.
    return keeper_wire::addressOf(path) ? path : QByteArray();
}

namespace keeper_wire {

QByteArray frameOf(Frame kind, const std::function<void(QDataStream&)>& fill)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << quint8(kind);
        if (fill)
            fill(out);
    }
    QByteArray frame(4, '\0');
    // The length counts the kind byte but not itself: a Choose frame has 1 + 4 payload bytes, so
    // it says 5 and takes 9.
    qToBigEndian(quint32(payload.size()), frame.data());
    return frame + payload;
}

void writeRequest(QDataStream& out, const KeeperRequest& request)
{
    // The order and types here must match readRequest(); a change to either needs a new
    // protocolVersion.
    out << protocolVersion << request.devicePath << request.imageName << request.driveName << request.image
        << request.overwrite << request.personToAsk << request.typedAnswers;
}

std::optional<KeeperRequest> readRequest(QDataStream& in)
{
    KeeperRequest request;
    quint8 version = 0;
    in >> version >> request.devicePath >> request.imageName >> request.driveName >> request.image >> request.overwrite
        >> request.personToAsk >> request.typedAnswers;
    // A failed read stays in the stream's status, so one check after the chain covers every field.
    if (in.status() != QDataStream::Ok || !in.atEnd() || version != protocolVersion)
        return std::nullopt;
    return request;
}

bool takeFrames(QByteArray& buffer, QList<QByteArray>& frames)
{
    while (buffer.size() >= 4) {
        const quint32 length = qFromBigEndian<quint32>(buffer.constData());
        // Checked as soon as the four length bytes are in, so an oversized frame is refused
        // without collecting its payload. Zero leaves no room for a kind.
        if (length == 0 || length > frameLimit)
            return false;
        // With 12 bytes buffered and a length of 5, 9 are taken and 3 wait for the next call.
        if (buffer.size() < qsizetype(4 + length))
            break;
        frames.append(buffer.mid(4, length));
        buffer.remove(0, 4 + length);
    }
    return true;
}

std::optional<sockaddr_un> addressOf(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, which leaves a zero byte after the copied path.
    if (path.isEmpty() || path.size() >= qsizetype(sizeof(address.sun_path)))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

bool peerIsUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof(peer);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof(peer)
           && peer.uid == ::geteuid();
}

int connectedTo(const sockaddr_un& address)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close() may change errno, and DriveKeeper::listen() needs ECONNREFUSED from here to
        // recognise a stale socket.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

bool isOwnSocket(const QByteArray& path, struct stat* info)
{
    struct stat found {};
    // lstat() describes a link itself, so a link to a socket fails S_ISSOCK. On false, `info` is
    // left untouched.
    if (::lstat(path.constData(), &found) != 0 || !S_ISSOCK(found.st_mode) || found.st_uid != ::geteuid())
        return false;
    if (info)
        *info = found;
    return true;
}

} // namespace keeper_wire
