// The writer split in two: the process started ends with the run's status
// at once; a run that left no authorised drive does not stay; a killed
// started process takes the run with it; and how long a keeper may stay is
// a bounded decimal number of seconds. (A keeper that stays and serves is
// tested in drive_keeper_test and, with polkit's real answer, in
// password_path_test.)

#include "diskwriter/keeper/writer_linger.h"
#include "diskwriter/terminal/process_ended.h"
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
    void startedProcessEndsWithTheRunsStatus();
    void lifetimeIsABoundedDecimalNumber_data();
    void lifetimeIsABoundedDecimalNumber();
    void killedStartedProcessTakesTheRunWithIt();
};

void WriterLingerTest::startedProcessEndsWithTheRunsStatus()
{
    const WriterSandbox box;
    // The run tells the test its own process id through this pipe.
    int ends[2] = {-1, -1};
    QCOMPARE(::pipe(ends), 0);

    const pid_t started = ::fork();
    QVERIFY(started >= 0);
    if (started == 0) {
        ::close(ends[0]);
        ::setenv("DISKWRITER_OPENER_SECONDS", "2", 1);
        const int statusPipe = splitForKeeper();
        const pid_t run = ::getpid();
        (void)!::write(ends[1], &run, sizeof(run));
        ::close(ends[1]);
        // A run that polkit kept no answer for leaves nothing to keep.
        WriterEnvironment environment = box.environment();
        environment.driveService = std::make_shared<FakeDriveService>();
        environment.handoff = std::make_shared<KeeperHandoff>();
        endRunAndServe(statusPipe, 7, environment, keeperLifetime());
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

    int how = 0;
    QCOMPARE(::waitpid(started, &how, 0), started);
    QVERIFY(WIFEXITED(how));
    QCOMPARE(WEXITSTATUS(how), 7);
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(run), 5000);
    QVERIFY(QDir(box.path(QStringLiteral("locks"))).entryList(QDir::System | QDir::Files).isEmpty());
}

void WriterLingerTest::lifetimeIsABoundedDecimalNumber_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("seconds");

    QTest::newRow("not set") << QByteArray() << 300;
    QTest::newRow("seconds") << QByteArray("8") << 8;
    QTest::newRow("never") << QByteArray("0") << 0;
    // Not octal, as C's base 0 would read it.
    QTest::newRow("a leading zero") << QByteArray("010") << 10;
    QTest::newRow("white space around") << QByteArray(" 12\n") << 12;
    QTest::newRow("longer than the bound") << QByteArray("3601") << longestKeeperSeconds;
    // It would overflow an int, and a poll's milliseconds long before.
    QTest::newRow("past every integer") << QByteArray("2147483647999999999999") << longestKeeperSeconds;
    QTest::newRow("negative: no number") << QByteArray("-5") << 300;
    QTest::newRow("hexadecimal: no number") << QByteArray("0x10") << 300;
    QTest::newRow("words: no number") << QByteArray("five") << 300;
}

void WriterLingerTest::lifetimeIsABoundedDecimalNumber()
{
    QFETCH(QByteArray, value);
    QFETCH(int, seconds);
    QCOMPARE(keeperLifetimeOf(value), std::chrono::milliseconds(std::chrono::seconds(seconds)));
}

void WriterLingerTest::killedStartedProcessTakesTheRunWithIt()
{
    int ends[2] = {-1, -1};
    QCOMPARE(::pipe(ends), 0);
    const pid_t started = ::fork();
    QVERIFY(started >= 0);
    if (started == 0) {
        ::close(ends[0]);
        // The run ends on the SIGTERM it is sent, as a signal's default
        // has it, not through the test framework's handler, which would
        // first have a debugger print its stack (seconds on a busy machine).
        ::signal(SIGTERM, SIG_DFL);
        ::setenv("DISKWRITER_OPENER_SECONDS", "2", 1);
        (void)splitForKeeper();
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
    QVERIFY(!processHasEnded(run));
    QCOMPARE(::kill(started, SIGKILL), 0);
    QCOMPARE(::waitpid(started, nullptr, 0), started);
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(run), 5000);
}

QTEST_GUILESS_MAIN(WriterLingerTest)
#include "writer_linger_test.moc"
