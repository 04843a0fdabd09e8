#pragma once

#include "cd/mount_info.h"
#include "diskwriter/terms/diskette_capacity.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

// How a later writer and a drive's keeper (diskwriter/keeper/drive_keeper.h)
// speak: over a Unix socket in the user's lock folder, in frames both ends
// read with the same rules, between processes of the same user only.

// The keeper's socket for the block device `device` in `lockFolder`; empty
// when the path would not fit a socket address.
QByteArray keeperSocketPath(const QByteArray& lockFolder, DeviceNumber device);

// What a later writer asks of the keeper: what starting the writer says.
struct KeeperRequest {
    QByteArray devicePath; // the drive the later writer found, which must be the keeper's
    QString imageName;
    QString driveName;
    QByteArray image; // the checked image's bytes
    bool overwrite = false;
    bool personToAsk = true;
    bool typedAnswers = false; // the answers are typed (a terminal), not clicked
};

namespace keeper_wire {

// What goes over the socket: frames of a 4-byte length (big-endian) and a
// QDataStream payload that starts with its kind.
enum class Frame : quint8 {
    Request = 1, // later writer: KeeperRequest
    Choose = 2,  // later writer: an answer
    Declined = 10,
    Accepted = 11,
    State = 12,    // stage, message, choices
    Progress = 13, // phase, done, total
    Finished = 14, // outcome, message
};
constexpr quint8 protocolVersion = 1;
// The largest frame: a request with the largest diskette's image.
constexpr quint32 frameLimit = quint32(diskette::largestCapacity) + 64 * 1024;

// A frame of `kind`, its payload filled in by `fill`.
QByteArray frameOf(Frame kind, const std::function<void(QDataStream&)>& fill = {});

// A request's payload, after its frame's kind: both ends read it by the
// same rules. readRequest() takes the rest of the frame: a request of
// another version, or anything after it, is none.
void writeRequest(QDataStream& out, const KeeperRequest& request);
std::optional<KeeperRequest> readRequest(QDataStream& in);

// Takes the whole frames out of `buffer`; false when what came is no frame
// of ours (too long).
bool takeFrames(QByteArray& buffer, QList<QByteArray>& frames);

// The socket address of `path`; none when it does not fit one.
std::optional<sockaddr_un> addressOf(const QByteArray& path);

// Whether the process at the other end of `fd` is of this user.
bool peerIsUser(int fd);

// A non-blocking connection to `address`, or -1 with errno.
int connectedTo(const sockaddr_un& address);

// A socket of the user's own, not a link: anything else at the path was
// not made by a writer. `info`, where given, gets what lstat() found.
bool isOwnSocket(const QByteArray& path, struct stat* info = nullptr);

} // namespace keeper_wire
