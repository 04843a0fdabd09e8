// The drive's keeper, the writer that polkit authorised, as later writers
// and other processes meet it on its socket: it writes a later writer's
// diskette itself, which that writer shows as its own (Cancel included);
// it declines where the drive on the device is another now or polkit has
// forgotten its answer, and the later writer runs on its own; a process
// that is no writer gets nothing it could write with, whatever it sends;
// another user's process is turned away unheard; idle peers do not hold a
// real request up; and the keeper ends with its time or polkit's.

#include "diskwriter/keeper/drive_keeper.h"
#include "diskwriter/session/write_session.h"
#include "diskwriter_fixture.h"
#include "fake_drive_service.h"
#include "faulty_target_io.h"
#include "session_test_terms.h"

#include <QDataStream>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A raw peer of the keeper, as any process of the user can be one.
class RawPeer {
public:
    explicit RawPeer(const QByteArray& socketPath)
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawPeer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool isConnected() const { return fd_ >= 0; }
    // All of `bytes`; the keeper, in this thread, reads meanwhile where
    // `pump` says so.
    bool send(const QByteArray& bytes, bool pump = true) const
    {
        qsizetype sent = 0;
        QElapsedTimer clock;
        clock.start();
        while (sent < bytes.size() && clock.elapsed() < timeout) {
            const ssize_t now = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent),
                                       MSG_NOSIGNAL | (pump ? MSG_DONTWAIT : 0));
            if (now > 0)
                sent += now;
            else if (now < 0 && errno == EAGAIN)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            else
                return false;
        }
        return sent == bytes.size();
    }
    // Reads what has come, without waiting; false once the keeper closed
    // the connection. Counts every descriptor that came with it.
    bool readWhatCame()
    {
        for (;;) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0)
                return true;
            char buffer[65536];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 8)];
            iovec part{buffer, sizeof(buffer)};
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof(control);
            const ssize_t got = ::recvmsg(fd_, &message, MSG_CMSG_CLOEXEC);
            if (got <= 0)
                return false;
            received_.append(buffer, qsizetype(got));
            for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
                if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
                    const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (size_t i = 0; i < count; ++i)
                        ::close(reinterpret_cast<int*>(CMSG_DATA(header))[i]);
                    descriptors_ += int(count);
                }
            }
        }
    }
    const QByteArray& received() const { return received_; }
    int descriptors() const { return descriptors_; }

private:
    int fd_ = -1;
    QByteArray received_;
    int descriptors_ = 0;
};

// A frame as writers send them: its length, then its payload.
QByteArray frame(const std::function<void(QDataStream&)>& fill)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        fill(out);
    }
    QByteArray framed(4, '\0');
    qToBigEndian(quint32(payload.size()), framed.data());
    return framed + payload;
}

QByteArray requestFrame(const QByteArray& device, const QByteArray& image, quint8 version = 1,
                        const QString& driveName = QStringLiteral("A:"))
{
    return frame([&](QDataStream& out) {
        out << quint8(1) << version << device << QStringLiteral("DISK0.DSK") << driveName << image << false << false
            << false;
    });
}

// The first byte of each frame's payload that came: its kind.
QList<quint8> kindsOf(const QByteArray& bytes)
{
    QList<quint8> kinds;
    qsizetype at = 0;
    while (at + 5 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        kinds.append(quint8(bytes.at(at + 4)));
        at += 4 + qsizetype(length);
    }
    return kinds;
}

constexpr quint8 declinedFrame = 10;
constexpr quint8 finishedFrame = 14;

} // namespace

class DriveKeeperTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesALaterWritersDisketteAsItsOwn();
    void aLaterWritersCancelStopsTheKeepersWriting();
    void declinesWhereItsAnswerNoLongerHolds_data();
    void declinesWhereItsAnswerNoLongerHolds();
    void aProcessThatIsNoWriterGetsNothingToWriteWith_data();
    void aProcessThatIsNoWriterGetsNothingToWriteWith();
    void anotherUsersProcessIsTurnedAwayUnheard();
    void idlePeersDoNotHoldUpARealRequest();
    void reuseTurnedOffAsksNoKeeper();
    void endsWithItsTimeOrPolkits_data();
    void endsWithItsTimeOrPolkits();

private:
    // A keeper of drive.img, authorised until `keptUntil`, that counts the
    // drives it opens; started serving for `lifetime`.
    std::unique_ptr<DriveKeeper> startKeeper(std::chrono::milliseconds lifetime = std::chrono::minutes(1),
                                             const std::shared_ptr<WriteGate>& gate = {});
    // A later writer for DISK0.DSK on A:, which may not open the drive
    // itself, and which finds the keeper's socket.
    std::unique_ptr<WriteSession> laterWriter(bool askKeeper = true) const;
    QByteArray drive() const { return box_->nativePath(QStringLiteral("drive.img")); }
    bool driveUntouched() const { return fileBytes(box_->path(QStringLiteral("drive.img"))) == before_; }

    std::unique_ptr<WriterSandbox> box_;
    std::shared_ptr<FakeDriveService> service_;
    std::shared_ptr<std::atomic_int> keeperOpens_;
    std::shared_ptr<std::atomic_int> laterOpens_;
    QByteArray socketPath_;
    QByteArray image_ = imageBytes(mb144, 0);
    QByteArray before_ = imageBytes(mb144, 5);
};

void DriveKeeperTest::init()
{
    box_ = std::make_unique<WriterSandbox>();
    QVERIFY(box_->isValid());
    QVERIFY(writeFile(box_->path(QStringLiteral("DISK0.DSK")), image_));
    QVERIFY(writeFile(box_->path(QStringLiteral("drive.img")), before_));
    QVERIFY(box_->writeSettings("A=drive.img\n"));
    service_ = std::make_shared<FakeDriveService>();
    service_->setIdentity(QStringLiteral("TEAC FD-05PUB 0001 usb"));
    service_->setKeptUntil(QDateTime::currentDateTimeUtc().addSecs(300));
    keeperOpens_ = std::make_shared<std::atomic_int>(0);
    laterOpens_ = std::make_shared<std::atomic_int>(0);
    socketPath_ = keeperSocketPath(box_->nativePath(QStringLiteral("locks")), {8, 16});
    QVERIFY(!socketPath_.isEmpty());
}

void DriveKeeperTest::cleanup()
{
    box_.reset();
}

std::unique_ptr<DriveKeeper> DriveKeeperTest::startKeeper(std::chrono::milliseconds lifetime,
                                                          const std::shared_ptr<WriteGate>& gate)
{
    WriterEnvironment environment = box_->environment();
    environment.driveService = service_;
    const auto opens = keeperOpens_;
    environment.makeIo = [opens, gate] {
        auto io = std::make_unique<FaultyTargetIo>();
        io->whileOpening = [opens](const ServiceWait&) { ++*opens; };
        if (gate)
            io->beforeWrite = [gate](qint64 offset) { gate->wait(offset); };
        return io;
    };
    const std::optional<QDateTime> kept = service_->keptAuthorisation({});
    auto keeper = std::make_unique<DriveKeeper>(
        KeptDrive{drive(), socketPath_, QStringLiteral("TEAC FD-05PUB 0001 usb"), kept.value_or(QDateTime())},
        environment);
    if (!keeper->listen())
        return {};
    keeper->serve(lifetime);
    return keeper;
}

std::unique_ptr<WriteSession> DriveKeeperTest::laterWriter(bool askKeeper) const
{
    WriterEnvironment environment = box_->environment();
    environment.askKeeper = askKeeper;
    const QByteArray socket = socketPath_;
    environment.keeperSocketFor = [socket](const QByteArray&) { return socket; };
    const auto opens = laterOpens_;
    environment.makeIo = [opens] {
        // This user may not open the drive: only the keeper can write it.
        auto io = std::make_unique<FaultyTargetIo>();
        io->openError = EACCES;
        io->whileOpening = [opens](const ServiceWait&) { ++*opens; };
        return io;
    };
    return std::make_unique<WriteSession>(parseCommandLine({box_->nativePath(QStringLiteral("DISK0.DSK")), "A:"}),
                                          environment);
}

void DriveKeeperTest::writesALaterWritersDisketteAsItsOwn()
{
    const auto keeper = startKeeper();
    QVERIFY(keeper);
    const auto later = laterWriter();
    QList<Stage> stages;
    connect(later.get(), &WriteSession::stageChanged, this, [&stages](Stage stage) { stages.append(stage); });
    QList<WriteSession::Progress> progress;
    connect(later.get(), &WriteSession::progressChanged, this,
            [&progress](const WriteSession::Progress& figures) { progress.append(figures); });
    later->start();
    QTRY_COMPARE_WITH_TIMEOUT(later->stage(), Stage::Finished, timeout);

    QVERIFY2(later->result()->succeeded(), qPrintable(later->message()));
    QVERIFY2(later->message().contains(QLatin1String("DISK0.DSK")), qPrintable(later->message()));
    QVERIFY(stages.contains(Stage::Writing));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().done, 2 * mb144);
    QCOMPARE(progress.last().phase, WritePhase::Verifying);
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image_);
    QCOMPARE(keeperOpens_->load(), 1);
    QCOMPARE(laterOpens_->load(), 0);
}

void DriveKeeperTest::aLaterWritersCancelStopsTheKeepersWriting()
{
    const auto gate = std::make_shared<WriteGate>();
    const auto keeper = startKeeper(std::chrono::minutes(1), gate);
    QVERIFY(keeper);
    const auto later = laterWriter();
    later->start();
    QTRY_VERIFY_WITH_TIMEOUT(gate->reached(), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(later->offers(Choice::Cancel), timeout);
    later->choose(Choice::Cancel);
    // The keeper's session hears it while its writing is held.
    QTRY_COMPARE_WITH_TIMEOUT(later->message(), QStringLiteral("Cancelling..."), timeout);
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(later->stage(), Stage::Finished, timeout);
    QCOMPARE(later->exitCode(), int(Outcome::Cancelled));
    // The first sector goes last: what was begun does not boot, and the
    // later writer says so as the keeper's session did.
    QVERIFY2(later->message().contains(QLatin1String("will not boot")), qPrintable(later->message()));
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))).left(512) != image_.left(512));
    QCOMPARE(laterOpens_->load(), 0);
}

void DriveKeeperTest::declinesWhereItsAnswerNoLongerHolds_data()
{
    QTest::addColumn<bool>("anotherDisk"); // else polkit no longer keeps its answer

    QTest::newRow("another disk on the drive's device number") << true;
    QTest::newRow("polkit's answer forgotten") << false;
}

void DriveKeeperTest::declinesWhereItsAnswerNoLongerHolds()
{
    QFETCH(bool, anotherDisk);
    const auto keeper = startKeeper();
    QVERIFY(keeper);
    QSignalSpy ended(keeper.get(), &DriveKeeper::ended);
    if (anotherDisk)
        service_->setIdentity(QStringLiteral("ATA Disk 64 MiB"));
    else
        service_->setKeptUntil(std::nullopt);

    // The later writer runs as if there were no keeper: it may not open
    // the drive, and says so.
    const auto later = laterWriter();
    later->start();
    QTRY_COMPARE_WITH_TIMEOUT(later->stage(), Stage::Finished, timeout);
    QCOMPARE(later->exitCode(), int(Outcome::PermissionDenied));
    QCOMPARE(laterOpens_->load(), 1);
    QCOMPARE(keeperOpens_->load(), 0);
    QVERIFY(driveUntouched());
    // Nothing is left to keep: the keeper goes, and its socket with it.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, timeout);
    struct stat info {};
    QCOMPARE(::lstat(socketPath_.constData(), &info), -1);
}

void DriveKeeperTest::aProcessThatIsNoWriterGetsNothingToWriteWith_data()
{
    // A request as a writer sends it (for the drive, when `device` is
    // empty), unless `raw` says what is sent instead.
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<int>("extraBytes"); // after a diskette's image
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("driveName");
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("writes"); // what starting the writer would have done

    const QString a = QStringLiteral("A:");
    QTest::newRow("what a writer asks") << QByteArray() << 0 << 1 << a << QByteArray() << true;
    QTest::newRow("another device") << QByteArray("/dev/sda") << 0 << 1 << a << QByteArray() << false;
    QTest::newRow("no diskette's size") << QByteArray() << 512 << 1 << a << QByteArray() << false;
    QTest::newRow("another drive letter") << QByteArray() << 0 << 1 << QStringLiteral("C:") << QByteArray() << false;
    QTest::newRow("another version") << QByteArray() << 0 << 9 << a << QByteArray() << false;
    QTest::newRow("a frame too long for any")
        << QByteArray() << 0 << 1 << a << QByteArray("\x7f\xff\xff\xff", 4) << false;
    QTest::newRow("an answer before any request")
        << QByteArray() << 0 << 1 << a << frame([](QDataStream& out) { out << quint8(2) << qint32(0); }) << false;
    QTest::newRow("what is no frame") << QByteArray() << 0 << 1 << a << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
}

void DriveKeeperTest::aProcessThatIsNoWriterGetsNothingToWriteWith()
{
    QFETCH(QByteArray, device);
    QFETCH(int, extraBytes);
    QFETCH(int, version);
    QFETCH(QString, driveName);
    QFETCH(QByteArray, raw);
    QFETCH(bool, writes);
    const QByteArray sent = raw.isEmpty()
                                ? requestFrame(device.isEmpty() ? drive() : device,
                                               image_ + QByteArray(extraBytes, '\0'), quint8(version), driveName)
                                : raw;

    const auto keeper = startKeeper();
    QVERIFY(keeper);
    RawPeer peer(socketPath_);
    QVERIFY(peer.isConnected());
    QVERIFY(peer.send(sent));
    QTRY_VERIFY_WITH_TIMEOUT(!peer.readWhatCame(), timeout);

    QCOMPARE(peer.descriptors(), 0);
    const QList<quint8> kinds = kindsOf(peer.received());
    if (writes) {
        QVERIFY(!kinds.isEmpty());
        QCOMPARE(kinds.last(), finishedFrame);
        QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image_);
    } else {
        QVERIFY(kinds.isEmpty() || kinds == QList<quint8>{declinedFrame});
        QVERIFY(driveUntouched());
        QCOMPARE(keeperOpens_->load(), 0);
    }
}

void DriveKeeperTest::anotherUsersProcessIsTurnedAwayUnheard()
{
    if (::geteuid() != 0)
        QSKIP("needs root: the peer must be a process of another user");
    // Let any user reach the socket: only the keeper's own check stands in
    // the way.
    const auto keeper = startKeeper();
    QVERIFY(keeper);
    QCOMPARE(::chmod(box_->nativePath(QStringLiteral("locks")).constData(), 0711), 0);
    QCOMPARE(::chmod(box_->root().toLocal8Bit().constData(), 0711), 0);
    QCOMPARE(::chmod(socketPath_.constData(), 0777), 0);
    QByteArray request = requestFrame(drive(), image_);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // nobody: connects, asks as a writer would, and reads what comes.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        RawPeer peer(socketPath_);
        if (!peer.isConnected())
            ::_exit(3);
        peer.send(request, false);
        for (int step = 0; step < 3000 && peer.readWhatCame(); ++step)
            ::usleep(10000);
        // 0: turned away without a byte or a descriptor.
        ::_exit(peer.received().isEmpty() && peer.descriptors() == 0 && !peer.readWhatCame() ? 0 : 1);
    }
    int status = -1;
    bool reaped = false;
    const auto ended = [&] { return reaped = reaped || ::waitpid(child, &status, WNOHANG) == child; };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), timeout);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QVERIFY(driveUntouched());
    QCOMPARE(keeperOpens_->load(), 0);
}

void DriveKeeperTest::idlePeersDoNotHoldUpARealRequest()
{
    const auto keeper = startKeeper();
    QVERIFY(keeper);
    // More peers that say nothing than the keeper serves at once, and one
    // that sends half a request and stops.
    std::vector<std::unique_ptr<RawPeer>> idle;
    for (int i = 0; i < DriveKeeper::connectionLimit + 4; ++i) {
        idle.push_back(std::make_unique<RawPeer>(socketPath_));
        QVERIFY(idle.back()->isConnected());
    }
    QVERIFY(idle.back()->send(requestFrame(drive(), image_).left(1000)));

    const auto later = laterWriter();
    later->start();
    QTRY_COMPARE_WITH_TIMEOUT(later->stage(), Stage::Finished, timeout);
    QVERIFY2(later->result()->succeeded(), qPrintable(later->message()));
    QCOMPARE(keeperOpens_->load(), 1);
    QCOMPARE(laterOpens_->load(), 0);
}

void DriveKeeperTest::reuseTurnedOffAsksNoKeeper()
{
    // DISKWRITER_OPENER_SECONDS=0: each writer asks for itself, though a
    // keeper is there.
    const auto keeper = startKeeper();
    QVERIFY(keeper);
    const auto later = laterWriter(false);
    later->start();
    QTRY_COMPARE_WITH_TIMEOUT(later->stage(), Stage::Finished, timeout);
    QCOMPARE(later->exitCode(), int(Outcome::PermissionDenied));
    QCOMPARE(laterOpens_->load(), 1);
    QCOMPARE(keeperOpens_->load(), 0);
    QVERIFY(driveUntouched());
}

void DriveKeeperTest::endsWithItsTimeOrPolkits_data()
{
    QTest::addColumn<int>("lifetimeMilliseconds");
    QTest::addColumn<int>("keptMilliseconds"); // how long polkit keeps its answer still

    QTest::newRow("its own time ends first") << 200 << 300000;
    QTest::newRow("polkit forgets first") << 300000 << 1000;
}

void DriveKeeperTest::endsWithItsTimeOrPolkits()
{
    QFETCH(int, lifetimeMilliseconds);
    QFETCH(int, keptMilliseconds);
    service_->setKeptUntil(QDateTime::currentDateTimeUtc().addMSecs(keptMilliseconds));
    const auto keeper = startKeeper(std::chrono::milliseconds(lifetimeMilliseconds));
    QVERIFY(keeper);
    QSignalSpy ended(keeper.get(), &DriveKeeper::ended);
    struct stat info {};
    QCOMPARE(::lstat(socketPath_.constData(), &info), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, timeout);
    QCOMPARE(::lstat(socketPath_.constData(), &info), -1);
    // A later writer then finds none, and runs on its own.
    const auto later = laterWriter();
    later->start();
    QTRY_COMPARE_WITH_TIMEOUT(later->stage(), Stage::Finished, timeout);
    QCOMPARE(laterOpens_->load(), 1);
    QVERIFY(driveUntouched());
}

QTEST_GUILESS_MAIN(DriveKeeperTest)
#include "drive_keeper_test.moc"
