// The writer split in two: the process started ends with the run's status
// at once, while the run stays as the drive's opener, which hands on what
// the disk service opens, ends after its time with its socket, and ends on
// SIGTERM; a run that left no authorised drive does not stay.

#include "diskwriter/writer_linger.h"
#include "diskwriter_fixture.h"
#include "fake_drive_service.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QByteArray device = "/dev/fd-test";

bool exists(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

// Whether `pid`, not this process's child, has ended: gone, or a zombie
// that whoever reaps orphans has not reaped yet.
bool gone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype name = text.lastIndexOf(')');
    return name < 0 || text.mid(name + 2, 1) == "Z";
}

// Ends `pid` and waits for it, unless it has ended already.
void endProcess(pid_t pid)
{
    if (pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

} // namespace

class WriterLingerTest : public QObject {
    Q_OBJECT

private slots:
    void startedProcessEndsWhileTheRunStaysAsOpener_data();
    void startedProcessEndsWhileTheRunStaysAsOpener();
    void killedStartedProcessTakesTheRunWithIt();
};

void WriterLingerTest::startedProcessEndsWhileTheRunStaysAsOpener_data()
{
    QTest::addColumn<bool>("authorised");
    QTest::addColumn<bool>("terminated"); // SIGTERM to the opener, rather than waiting for its time
    QTest::newRow("stays, ends after its time") << true << false;
    QTest::newRow("stays, ends on SIGTERM") << true << true;
    QTest::newRow("nothing authorised: does not stay") << false << false;
}

void WriterLingerTest::startedProcessEndsWhileTheRunStaysAsOpener()
{
    QFETCH(bool, authorised);
    QFETCH(bool, terminated);
    const WriterSandbox box;
    const QByteArray socketPath = openerSocketPath(box.nativePath({}), {2, 0});
    const QByteArray file = box.nativePath(QStringLiteral("drive.img"));
    QVERIFY(QFile(QString::fromLocal8Bit(file)).open(QIODevice::WriteOnly));
    // The run tells the test its own process id through this pipe.
    int ends[2] = {-1, -1};
    QCOMPARE(::pipe(ends), 0);

    const pid_t started = ::fork();
    QVERIFY(started >= 0);
    if (started == 0) {
        ::close(ends[0]);
        ::setenv("DISKWRITER_OPENER_SECONDS", "2", 1);
        const int statusPipe = splitForOpener();
        const pid_t run = ::getpid();
        (void)!::write(ends[1], &run, sizeof(run));
        ::close(ends[1]);
        FakeDriveService service;
        service.onOpen = [&file](const QByteArray&) {
            return ServiceOpen{ServiceAnswer::Done, ::open(file.constData(), O_RDWR | O_CLOEXEC), {}};
        };
        OpenerHandoff handoff;
        if (authorised)
            handoff.authorised({device, socketPath});
        endRunAndServe(statusPipe, 7, handoff, service, openerLifetime());
        ::_exit(0);
    }
    ::close(ends[1]);
    pid_t run = -1;
    const bool told = ::read(ends[0], &run, sizeof(run)) == sizeof(run);
    ::close(ends[0]);
    const auto ended = qScopeGuard([&] {
        endProcess(started);
        if (run > 0 && run != started)
            ::kill(run, SIGKILL); // not this process's child: it ends, and init reaps it
    });
    QVERIFY(told);
    QVERIFY(run != started);

    // The process started ends with the run's status, not after the opener.
    QElapsedTimer clock;
    clock.start();
    int how = 0;
    QCOMPARE(::waitpid(started, &how, 0), started);
    QVERIFY(WIFEXITED(how));
    QCOMPARE(WEXITSTATUS(how), 7);
    QVERIFY(clock.elapsed() < 1500);

    if (!authorised) {
        QTRY_VERIFY_WITH_TIMEOUT(gone(run), 5000);
        QVERIFY(!exists(socketPath));
        return;
    }
    QVERIFY(exists(socketPath));
    const FileDescriptor handed = fetchFromOpener(socketPath, device, 2s);
    QVERIFY(handed.isOpen());
    struct stat got {};
    struct stat expected {};
    QCOMPARE(::fstat(handed.get(), &got), 0);
    QCOMPARE(::stat(file.constData(), &expected), 0);
    QCOMPARE(got.st_ino, expected.st_ino);

    if (terminated) {
        QCOMPARE(::kill(run, SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(gone(run), 1000);
        // Its socket stays, stale: a later writer gets nothing from it.
        QVERIFY(!fetchFromOpener(socketPath, device, 2s).isOpen());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(gone(run), 5000);
    QVERIFY(!exists(socketPath));
}

void WriterLingerTest::killedStartedProcessTakesTheRunWithIt()
{
    int ends[2] = {-1, -1};
    QCOMPARE(::pipe(ends), 0);
    const pid_t started = ::fork();
    QVERIFY(started >= 0);
    if (started == 0) {
        ::close(ends[0]);
        ::setenv("DISKWRITER_OPENER_SECONDS", "2", 1);
        (void)splitForOpener();
        const pid_t run = ::getpid();
        (void)!::write(ends[1], &run, sizeof(run));
        ::close(ends[1]);
        // A run under way.
        for (;;)
            ::pause();
    }
    ::close(ends[1]);
    pid_t run = -1;
    const bool told = ::read(ends[0], &run, sizeof(run)) == sizeof(run);
    ::close(ends[0]);
    const auto ended = qScopeGuard([&] {
        endProcess(started);
        if (run > 0 && run != started)
            ::kill(run, SIGKILL);
    });
    QVERIFY(told);
    QVERIFY(!gone(run));
    QCOMPARE(::kill(started, SIGKILL), 0);
    QCOMPARE(::waitpid(started, nullptr, 0), started);
    QTRY_VERIFY_WITH_TIMEOUT(gone(run), 2000);
}

QTEST_GUILESS_MAIN(WriterLingerTest)
#include "writer_linger_test.moc"
