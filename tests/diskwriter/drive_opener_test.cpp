// The drive's opener: a later writer gets the descriptor it opens; a link
// to its socket, a socket of another user and a stale socket give nothing;
// only the drive it was authorised for is opened; a second opener does not
// take a live one's socket; and the socket goes with the opener, also
// when its time is up.

#include "diskwriter/drive_opener.h"
#include "diskwriter_fixture.h"

#include <QtTest>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QByteArray device = "/dev/fd-test";

// An opener serving for `lifetime` on a thread, with a count of its opens.
struct ServingOpener {
    DriveOpener opener;
    std::atomic_int opens = 0;
    QByteArray opensFile;
    std::thread thread;

    bool start(const QByteArray& socketPath, const QByteArray& file, std::chrono::milliseconds lifetime)
    {
        opensFile = file;
        if (!opener.listen(socketPath, device))
            return false;
        thread = std::thread([this, lifetime] {
            opener.serve(lifetime, [this](const QByteArray&) {
                ++opens;
                return ::open(opensFile.constData(), O_RDWR | O_CLOEXEC);
            });
        });
        return true;
    }
    ~ServingOpener()
    {
        if (thread.joinable())
            thread.join();
    }
};

bool sameFile(int fd, const QByteArray& path)
{
    struct stat a {};
    struct stat b {};
    return ::fstat(fd, &a) == 0 && ::stat(path.constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A socket bound at `path` with nobody listening: what a killed opener leaves.
void leaveStaleSocket(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

bool exists(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

} // namespace

class DriveOpenerTest : public QObject {
    Q_OBJECT

private slots:
    void laterWriterGetsTheOpenedDrive();
    void onlyTheAuthorisedDriveIsOpened();
    void linkOrOtherUsersSocketIsRefused();
    void staleSocketIsIgnoredAndReplaced();
    void liveOpenerKeepsItsSocket();
    void socketPathFitsAnAddress();
};

void DriveOpenerTest::laterWriterGetsTheOpenedDrive()
{
    const WriterSandbox box;
    const QByteArray socketPath = openerSocketPath(box.nativePath({}), {2, 0});
    const QByteArray file = box.nativePath(QStringLiteral("drive.img"));
    QVERIFY(QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly));

    auto serving = std::make_unique<ServingOpener>();
    QVERIFY(serving->start(socketPath, file, 800ms));
    for (int writer = 0; writer < 2; ++writer) {
        const FileDescriptor got = fetchFromOpener(socketPath, device, 2s);
        QVERIFY(got.isOpen());
        QVERIFY(sameFile(got.get(), file));
    }
    QCOMPARE(serving->opens.load(), 2);
    // Its time up, the opener ends and takes its socket with it.
    serving->thread.join();
    QVERIFY(exists(socketPath));
    serving.reset();
    QVERIFY(!exists(socketPath));
    QVERIFY(!fetchFromOpener(socketPath, device, 1s).isOpen());
}

void DriveOpenerTest::onlyTheAuthorisedDriveIsOpened()
{
    const WriterSandbox box;
    const QByteArray socketPath = openerSocketPath(box.nativePath({}), {2, 0});
    const QByteArray file = box.nativePath(QStringLiteral("drive.img"));
    QVERIFY(QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly));

    ServingOpener serving;
    QVERIFY(serving.start(socketPath, file, 300ms));
    QVERIFY(!fetchFromOpener(socketPath, "/dev/sda", 2s).isOpen());
    QCOMPARE(serving.opens.load(), 0);
}

void DriveOpenerTest::linkOrOtherUsersSocketIsRefused()
{
    const WriterSandbox box;
    const QByteArray socketPath = openerSocketPath(box.nativePath({}), {2, 0});
    const QByteArray file = box.nativePath(QStringLiteral("drive.img"));
    QVERIFY(QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly));

    ServingOpener serving;
    QVERIFY(serving.start(socketPath, file, 300ms));
    const QByteArray link = box.nativePath(QStringLiteral("link"));
    QCOMPARE(::symlink(socketPath.constData(), link.constData()), 0);
    QVERIFY(!fetchFromOpener(link, device, 2s).isOpen());
    if (::geteuid() == 0) {
        // As root the test can give the socket to another user.
        QCOMPARE(::chown(socketPath.constData(), 65534, 65534), 0);
        QVERIFY(!fetchFromOpener(socketPath, device, 2s).isOpen());
        QCOMPARE(::chown(socketPath.constData(), 0, 0), 0);
    }
    QCOMPARE(serving.opens.load(), 0);
    QVERIFY(fetchFromOpener(socketPath, device, 2s).isOpen());
}

void DriveOpenerTest::staleSocketIsIgnoredAndReplaced()
{
    const WriterSandbox box;
    const QByteArray socketPath = openerSocketPath(box.nativePath({}), {2, 0});
    const QByteArray file = box.nativePath(QStringLiteral("drive.img"));
    QVERIFY(QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly));
    leaveStaleSocket(socketPath);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(!fetchFromOpener(socketPath, device, 5s).isOpen());
    QVERIFY(clock.elapsed() < 1000); // refused at once: nobody listens
    ServingOpener serving;
    QVERIFY(serving.start(socketPath, file, 300ms));
    QVERIFY(fetchFromOpener(socketPath, device, 2s).isOpen());
}

void DriveOpenerTest::liveOpenerKeepsItsSocket()
{
    const WriterSandbox box;
    const QByteArray socketPath = openerSocketPath(box.nativePath({}), {2, 0});
    const QByteArray file = box.nativePath(QStringLiteral("drive.img"));
    QVERIFY(QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly));

    ServingOpener first;
    QVERIFY(first.start(socketPath, file, 500ms));
    {
        DriveOpener second;
        QVERIFY(!second.listen(socketPath, device));
    }
    // The second one's end left the first one's socket alone.
    QVERIFY(fetchFromOpener(socketPath, device, 2s).isOpen());
    // Something other than a socket at the path is not replaced.
    const QByteArray planted = openerSocketPath(box.nativePath({}), {2, 1});
    QVERIFY(QFile(QString::fromLocal8Bit(planted)).open(QIODevice::WriteOnly));
    DriveOpener third;
    QVERIFY(!third.listen(planted, device));
    QVERIFY(exists(planted));
}

void DriveOpenerTest::socketPathFitsAnAddress()
{
    QCOMPARE(openerSocketPath("/run/user/1000", {2, 1}), QByteArray("/run/user/1000/orvwin-diskwriter-opener-2-1"));
    QVERIFY(openerSocketPath("/" + QByteArray(120, 'x'), {2, 1}).isEmpty());
}

QTEST_GUILESS_MAIN(DriveOpenerTest)
#include "drive_opener_test.moc"
