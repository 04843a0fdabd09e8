/*
 * Carries one request to a keeper and turns its replies into signals. connectTo() hands back a
 * link whose socket is already connected, ask() sends the request, and readFrames() reads the
 * answer and what follows it. State, Progress and Finished frames count only once accepted_ is
 * set. After ended_ is set no signal goes out, so at most one of declined(), finished() and lost()
 * is ever emitted.
 */
#include "diskwriter/handover/keeper_link.h"

#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

using namespace keeper_wire;

namespace {

// How long a later writer waits for the keeper to take or decline its
// request: it asks udisks2 and polkit first, which answer at once.
constexpr int acceptTimeoutMilliseconds = 10000;

} // namespace

std::unique_ptr<KeeperLink> KeeperLink::connectTo(const QByteArray& socketPath)
{
    const std::optional<sockaddr_un> address = addressOf(socketPath);
    if (!address || !isOwnSocket(socketPath))
        return {};
    const int fd = connectedTo(*address);
    if (fd < 0)
        return {};
    // The path check above tells who owns the socket file; this one tells who answers behind it.
    // Until a KeeperLink takes the descriptor, it has to be closed here.
    if (!peerIsUser(fd)) {
        ::close(fd);
        return {};
    }
    return std::unique_ptr<KeeperLink>(new KeeperLink(fd));
}

KeeperLink::KeeperLink(int fd) : socket_(new QLocalSocket(this))
{
    socket_->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite);
    connect(socket_, &QLocalSocket::readyRead, this, &KeeperLink::readFrames);
    connect(socket_, &QLocalSocket::disconnected, this, [this] {
        // The last bytes may arrive together with the disconnect: a Finished frame among them must
        // win over lost().
        readFrames();
        if (!ended_) {
            ended_ = true;
            emit lost();
        }
    });
}

KeeperLink::~KeeperLink()
{
    // Set before abort(), which can emit disconnected: the handler would otherwise emit lost()
    // from an object being destroyed.
    ended_ = true;
    socket_->abort();
}

void KeeperLink::ask(const KeeperRequest& request)
{
    socket_->write(frameOf(Frame::Request, [&](QDataStream& out) { writeRequest(out, request); }));
    // A keeper that does not answer counts as none.
    QTimer::singleShot(acceptTimeoutMilliseconds, this, [this] {
        // An Accepted read after 3 seconds leaves this with nothing to do at 10.
        if (!accepted_ && !ended_) {
            ended_ = true;
            emit declined();
        }
    });
}

void KeeperLink::choose(int choice)
{
    // The keeper takes the number as a position in Start, WriteAnyway, Cancel, so 2 cancels.
    // Before it has a session it closes the connection on this frame, so call this only after
    // accepted().
    socket_->write(frameOf(Frame::Choose, [&](QDataStream& out) { out << qint32(choice); }));
}

void KeeperLink::readFrames()
{
    if (ended_)
        return;
    buffer_ += socket_->readAll();
    QList<QByteArray> frames;
    const bool fits = takeFrames(buffer_, frames);
    for (const QByteArray& frame : std::as_const(frames)) {
        if (ended_)
            return;
        QDataStream in(frame);
        in.setVersion(QDataStream::Qt_6_4);
        quint8 kind = 0;
        in >> kind;
        // A frame that is in order leaves by continue or return. A break leads to lost() below: a
        // second Accepted, a Declined after acceptance, a payload cut short.
        switch (Frame(kind)) {
        case Frame::Declined:
            if (!accepted_) {
                ended_ = true;
                emit declined();
                return;
            }
            break;
        case Frame::Accepted:
            if (!accepted_) {
                accepted_ = true;
                emit accepted();
                continue;
            }
            break;
        case Frame::State: {
            qint32 stage = 0;
            QString message;
            QList<qint32> choices;
            in >> stage >> message >> choices;
            if (accepted_ && in.status() == QDataStream::Ok) {
                emit stateChanged(stage, message, QList<int>(choices.cbegin(), choices.cend()));
                continue;
            }
            break;
        }
        case Frame::Progress: {
            qint32 phase = 0;
            qint64 done = 0;
            qint64 total = 0;
            in >> phase >> done >> total;
            if (accepted_ && in.status() == QDataStream::Ok) {
                emit progressed(phase, done, total);
                continue;
            }
            break;
        }
        case Frame::Finished: {
            qint32 outcome = 0;
            QString message;
            in >> outcome >> message;
            if (accepted_ && in.status() == QDataStream::Ok) {
                ended_ = true;
                emit finished(outcome, message);
                return;
            }
            break;
        }
        case Frame::Request:
        case Frame::Choose:
            break;
        }
        // Anything else is no keeper's.
        ended_ = true;
        emit lost();
        return;
    }
    // Whole frames ahead of a bad length have been handled by now, so a Finished among them still
    // counts.
    if (!fits && !ended_) {
        ended_ = true;
        emit lost();
    }
}
