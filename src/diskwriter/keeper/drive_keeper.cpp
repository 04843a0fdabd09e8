#include "diskwriter/keeper/drive_keeper.h"

#include "cd/native_files.h"
#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/session/write_session.h"
#include "diskwriter/terms/diskette_capacity.h"

#include <QDataStream>
#include <QFutureWatcher>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>
#include <QtConcurrentRun>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace keeper_wire;

namespace {

using Clock = std::chrono::steady_clock;

// A name the user reads is short; a longer one is no writer's.
constexpr qsizetype nameLimit = 1024;

// The disk service as the keeper's sessions use it: never asking the user
// (polkit's kept answer, or nothing), and only for the drive the answer
// was given for, as it is now.
class KeptDriveService final : public DriveService {
public:
    KeptDriveService(std::shared_ptr<DriveService> inner, KeptDrive drive)
        : inner_(std::move(inner)), drive_(std::move(drive))
    {
        connect(inner_.get(), &DriveService::drivesChanged, this, &DriveService::drivesChanged);
    }

    DriveList floppyDrives() override { return inner_->floppyDrives(); }
    void listFloppyDrives(QObject* context, std::function<void(const DriveList& drives)> listed) override
    {
        inner_->listFloppyDrives(context, std::move(listed));
    }
    ServiceOpen openForWriting(const QByteArray& device, const ServiceWait& wait) override
    {
        if (!isTheDrive(device, wait))
            return {ServiceAnswer::Failed, -1, keeper_messages::anotherDrive(), false};
        ServiceOpen opened = inner_->openForWriting(device, quiet(wait));
        // Changed while it was opened: not what the answer was given for.
        if (opened.answer == ServiceAnswer::Done && !isTheDrive(device, wait)) {
            ::close(opened.fd);
            return {ServiceAnswer::Failed, -1, keeper_messages::anotherDrive(), false};
        }
        return opened;
    }
    ServiceUnmount unmountAll(const QByteArray& device, const ServiceWait& wait) override
    {
        if (!isTheDrive(device, wait))
            return {ServiceAnswer::Failed, {}, keeper_messages::anotherDrive()};
        return inner_->unmountAll(device, quiet(wait));
    }
    bool watch(const QByteArray& device, const ServiceWait& wait) override { return inner_->watch(device, wait); }
    bool stillAttached(const QByteArray& device, const ServiceWait& wait) override
    {
        return inner_->stillAttached(device, wait);
    }
    std::optional<QString> driveIdentity(const QByteArray& device, const ServiceWait& wait) override
    {
        return inner_->driveIdentity(device, wait);
    }
    std::optional<QDateTime> keptAuthorisation(const ServiceWait& wait) override
    {
        return inner_->keptAuthorisation(wait);
    }

private:
    static ServiceWait quiet(ServiceWait wait)
    {
        wait.interactive = false;
        wait.asking = {};
        return wait;
    }
    bool isTheDrive(const QByteArray& device, const ServiceWait& wait)
    {
        return device == drive_.devicePath && inner_->driveIdentity(device, quiet(wait)) == drive_.identity;
    }

    std::shared_ptr<DriveService> inner_;
    KeptDrive drive_;
};

// Whether the keeper may take a request now, and how its drive is named.
struct Verdict {
    bool serves = false;
    QString description;
};

Verdict verdictFor(DriveService& service, const KeptDrive& drive)
{
    ServiceWait wait;
    wait.interactive = false;
    if (service.driveIdentity(drive.devicePath, wait) != drive.identity || !service.keptAuthorisation(wait))
        return {};
    Verdict verdict{true, {}};
    const DriveService::DriveList drives = service.floppyDrives();
    for (const ServiceDrive& listed : drives.value_or(QList<ServiceDrive>{})) {
        if (listed.device == drive.devicePath)
            verdict.description = listed.description();
    }
    return verdict;
}

} // namespace

// One peer of the keeper: its request, the check, and the session that
// writes for it.
class KeeperConnection : public QObject {
public:
    KeeperConnection(DriveKeeper& keeper, int fd) : keeper_(keeper), socket_(new QLocalSocket(this))
    {
        socket_->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite);
        connect(socket_, &QLocalSocket::readyRead, this, &KeeperConnection::readFrames);
        connect(socket_, &QLocalSocket::disconnected, this, &KeeperConnection::peerGone);
        // A peer that says nothing is not let to hold the keeper.
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] {
            if (!request_)
                close();
        });
        deadline_.start(DriveKeeper::requestTimeout);
        readFrames();
    }

    bool waitingForRequest() const { return !request_ && !closing_; }
    bool writing() const { return session_ != nullptr; }

    void close()
    {
        if (closing_)
            return;
        closing_ = true;
        deadline_.stop();
        if (session_ && !session_->result()) {
            // Ends once the session has stopped (finished).
            if (session_->offers(WriteSession::Choice::Cancel))
                session_->choose(WriteSession::Choice::Cancel);
            return;
        }
        finishConnection();
    }

private:
    void send(const QByteArray& frame)
    {
        if (socket_->state() == QLocalSocket::ConnectedState)
            socket_->write(frame);
    }

    void readFrames()
    {
        buffer_ += socket_->readAll();
        QList<QByteArray> frames;
        if (!takeFrames(buffer_, frames)) {
            close();
            return;
        }
        for (const QByteArray& frame : frames) {
            if (closing_)
                return;
            handle(frame);
        }
    }

    void handle(const QByteArray& frame)
    {
        QDataStream in(frame);
        in.setVersion(QDataStream::Qt_6_4);
        quint8 kind = 0;
        in >> kind;
        if (Frame(kind) == Frame::Request && !request_) {
            std::optional<KeeperRequest> request = readRequest(in);
            if (!request || !isFit(*request)) {
                decline();
                return;
            }
            request_ = std::move(request);
            deadline_.stop();
            check();
            return;
        }
        if (Frame(kind) == Frame::Choose && session_) {
            qint32 choice = -1;
            in >> choice;
            const QList<WriteSession::Choice> all = {WriteSession::Choice::Start, WriteSession::Choice::WriteAnyway,
                                                     WriteSession::Choice::Cancel};
            if (in.status() == QDataStream::Ok && in.atEnd() && choice >= 0 && choice < all.size())
                session_->choose(all.at(choice)); // one the stage does not offer is ignored
            return;
        }
        close(); // anything else is no writer's
    }

    // What starting the writer can ask: a standard diskette image, for the
    // drive the keeper was authorised for, under the names a user reads.
    bool isFit(const KeeperRequest& request) const
    {
        const bool driveName = request.driveName == QLatin1String("A:") || request.driveName == QLatin1String("B:");
        return request.devicePath == keeper_.drive_.devicePath && driveName && !request.imageName.isEmpty()
               && request.imageName.size() <= nameLimit && diskette::isStandardCapacity(request.image.size());
    }

    void decline()
    {
        send(frameOf(Frame::Declined));
        close();
    }

    void check()
    {
        // The service's requests wait: on a thread of their own
        // (drive_service.h), so that the keeper goes on answering.
        auto* watcher = new QFutureWatcher<Verdict>(this);
        connect(watcher, &QFutureWatcher<Verdict>::finished, this, [this, watcher] {
            watcher->deleteLater();
            const Verdict verdict = watcher->result();
            if (closing_)
                return;
            if (!verdict.serves) {
                // Another disk on the drive's number, or polkit has
                // forgotten: the later writer asks for itself, and the
                // keeper has nothing left to keep.
                decline();
                keeper_.stopListening();
                return;
            }
            serve(verdict.description);
        });
        std::shared_ptr<DriveService> service = keeper_.inner_;
        const KeptDrive drive = keeper_.drive_;
        watcher->setFuture(QtConcurrent::run([service, drive] { return verdictFor(*service, drive); }));
    }

    void serve(const QString& description)
    {
        send(frameOf(Frame::Accepted));
        PreparedWrite prepared;
        prepared.request.image = request_->image;
        prepared.request.targetPath = keeper_.drive_.devicePath;
        prepared.request.imageName = request_->imageName;
        prepared.request.driveName = request_->driveName;
        prepared.request.targetDescription = description;
        prepared.lockKey = DriveLock::keyFor(keeper_.drive_.devicePath);
        CommandLine options;
        options.overwrite = request_->overwrite;
        session_ = new WriteSession(std::move(prepared), options, keeper_.environment_, this);
        session_->setPersonToAsk(request_->personToAsk);
        session_->setAnswersTyped(request_->typedAnswers);
        const auto sendState = [this] {
            QList<qint32> choices;
            for (const WriteSession::Choice choice : session_->choices())
                choices.append(qint32(choice));
            const QString message = session_->message();
            const qint32 stage = qint32(session_->stage());
            send(frameOf(Frame::State, [&](QDataStream& out) { out << stage << message << choices; }));
        };
        connect(session_, &WriteSession::messageChanged, this, sendState);
        connect(session_, &WriteSession::stageChanged, this, sendState);
        connect(session_, &WriteSession::choicesChanged, this, sendState);
        connect(session_, &WriteSession::progressChanged, this, [this](const WriteSession::Progress& progress) {
            send(frameOf(Frame::Progress,
                         [&](QDataStream& out) { out << qint32(progress.phase) << progress.done << progress.total; }));
        });
        connect(session_, &WriteSession::finished, this, [this](const WriteResult& result) {
            send(frameOf(Frame::Finished,
                         [&](QDataStream& out) { out << qint32(exitCodeOf(result.outcome)) << result.message; }));
            // Not here: the session is still telling of its end.
            QTimer::singleShot(0, this, &KeeperConnection::finishConnection);
        });
        session_->start();
    }

    void finishConnection()
    {
        if (done_)
            return;
        done_ = true;
        closing_ = true;
        deadline_.stop();
        socket_->flush();
        socket_->disconnectFromServer();
        keeper_.connectionDone(this);
    }

    void peerGone()
    {
        // The later writer ended (its window closed, killed): what it
        // asked for is cancelled, as closing its window would.
        close();
    }

    DriveKeeper& keeper_;
    QLocalSocket* socket_;
    QByteArray buffer_;
    QTimer deadline_;
    std::optional<KeeperRequest> request_;
    WriteSession* session_ = nullptr;
    bool closing_ = false;
    bool done_ = false;
};

DriveKeeper::DriveKeeper(KeptDrive drive, WriterEnvironment environment, QObject* parent)
    : QObject(parent), drive_(std::move(drive)), environment_(std::move(environment))
{
    inner_ = environment_.driveService;
    if (inner_)
        environment_.driveService = std::make_shared<KeptDriveService>(inner_, drive_);
    // The keeper writes for others; it neither hands on nor stays again.
    environment_.handoff.reset();
    environment_.askKeeper = false;
    environment_.questionClosed = {};
}

DriveKeeper::~DriveKeeper()
{
    // Sessions still under way stop with their connections (children).
    stopListening();
}

bool DriveKeeper::listen()
{
    const std::optional<sockaddr_un> address = addressOf(drive_.socketPath);
    if (!address || !inner_)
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
        // A socket nobody listens on is what a keeper that was killed
        // leaves: replace it. A live one is another keeper's. Anything
        // else at the path is left alone.
        struct stat info {};
        if (::lstat(drive_.socketPath.constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
            return false;
        const FileDescriptor probe(connectedTo(*address));
        if (probe.isOpen() || errno != ECONNREFUSED)
            return false;
        if (::unlink(drive_.socketPath.constData()) != 0 || !bound())
            return false;
    }
    struct stat info {};
    if (::lstat(drive_.socketPath.constData(), &info) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
        (void)::unlink(drive_.socketPath.constData());
        return false;
    }
    socket_ = std::move(fd);
    inode_ = info.st_ino;
    return true;
}

void DriveKeeper::serve(std::chrono::milliseconds lifetime)
{
    if (!socket_.isOpen()) {
        QTimer::singleShot(0, this, &DriveKeeper::ended);
        return;
    }
    serving_ = true;
    // No longer than polkit keeps its answer: then it could only decline.
    const qint64 keptFor = QDateTime::currentDateTimeUtc().msecsTo(drive_.keptUntil);
    const qint64 time = drive_.keptUntil.isValid() ? qMin<qint64>(lifetime.count(), keptFor) : lifetime.count();
    QTimer::singleShot(std::chrono::milliseconds(qMax<qint64>(0, time)), this, &DriveKeeper::stopListening);
    notifier_ = new QSocketNotifier(socket_.get(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DriveKeeper::acceptConnection);
}

void DriveKeeper::acceptConnection()
{
    for (;;) {
        const int fd = ::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // Only a process of the same user; another user's is turned away
        // before a byte of it is read.
        if (!peerIsUser(fd)) {
            ::close(fd);
            continue;
        }
        if (connections_.size() >= connectionLimit) {
            // Full of peers that have said nothing yet: the oldest of them
            // goes, so that idle peers never keep a writer out.
            KeeperConnection* idle = nullptr;
            for (KeeperConnection* connection : std::as_const(connections_)) {
                if (connection->waitingForRequest()) {
                    idle = connection;
                    break;
                }
            }
            if (!idle) {
                ::close(fd);
                continue;
            }
            idle->close();
        }
        connections_.append(new KeeperConnection(*this, fd));
    }
}

void DriveKeeper::stopListening()
{
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (socket_.isOpen()) {
        struct stat info {};
        if (isOwnSocket(drive_.socketPath, &info) && (unsigned long long)info.st_ino == inode_)
            (void)::unlink(drive_.socketPath.constData());
        socket_.reset();
    }
    endWhenIdle();
}

void DriveKeeper::connectionDone(KeeperConnection* connection)
{
    connections_.removeAll(connection);
    connection->deleteLater();
    endWhenIdle();
}

void DriveKeeper::endWhenIdle()
{
    if (!serving_ || socket_.isOpen())
        return;
    for (KeeperConnection* connection : std::as_const(connections_)) {
        if (connection->writing())
            return;
    }
    // Peers still reading or checking have nothing coming: they go too.
    const QList<KeeperConnection*> left = connections_;
    for (KeeperConnection* connection : left)
        connection->close();
    if (connections_.isEmpty()) {
        serving_ = false;
        emit ended();
    }
}
