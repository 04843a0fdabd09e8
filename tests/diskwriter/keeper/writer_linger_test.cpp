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
#include <functional>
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

// A writer started in a child of the test, split as the real one splits
// (keeping a drive for 2 s at most): `started` is the process started,
// `run` the split's run, which tells the test its process id and then does
// `body(statusPipe)`. Both end with this object, however the test ends.
struct SplitWriter {
    pid_t started = -1;
    pid_t run = -1;
    bool told = false; // whether the run told its process id

    explicit SplitWriter(const std::function<void(int statusPipe)>& body)
    {
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0)
            return;
        started = ::fork();
        if (started == 0) {
            ::close(ends[0]);
            // A run ends on a SIGTERM it is sent, as a signal's default
            // has it, not through the test framework's handler, which
            // would first have a debugger print its stack (seconds on a
            // busy machine).
            ::signal(SIGTERM, SIG_DFL);
            ::setenv("DISKWRITER_OPENER_SECONDS", "2", 1);
            const int statusPipe = splitForKeeper();
            const pid_t self = ::getpid();
            (void)!::write(ends[1], &self, sizeof(self));
            ::close(ends[1]);
            body(statusPipe);
            ::_exit(0);
        }
        ::close(ends[1]);
        told = started > 0 && ::read(ends[0], &run, sizeof(run)) == sizeof(run);
        ::close(ends[0]);
    }

    ~SplitWriter()
    {
        endProcess(started);
        if (run > 0 && run != started)
            ::kill(run, SIGKILL); // not this process's child: it ends, and init reaps it
    }

    SplitWriter(const SplitWriter&) = delete;
    SplitWriter& operator=(const SplitWriter&) = delete;
};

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
    const SplitWriter writer([&box](int statusPipe) {
        // A run that polkit kept no answer for leaves nothing to keep.
        WriterEnvironment environment = box.environment();
        environment.driveService = std::make_shared<FakeDriveService>();
        environment.handoff = std::make_shared<KeeperHandoff>();
        endRunAndServe(statusPipe, 7, environment, keeperLifetime());
    });
    const pid_t started = writer.started;
    const pid_t run = writer.run;
    QVERIFY(started > 0);
    QVERIFY(writer.told);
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
    const SplitWriter writer([](int) {
        // A run under way.
        for (;;)
            ::pause();
    });
    const pid_t started = writer.started;
    const pid_t run = writer.run;
    QVERIFY(started > 0);
    QVERIFY(writer.told);
    QVERIFY(!processHasEnded(run));
    QCOMPARE(::kill(started, SIGKILL), 0);
    QCOMPARE(::waitpid(started, nullptr, 0), started);
    QTRY_VERIFY_WITH_TIMEOUT(processHasEnded(run), 5000);
}

QTEST_GUILESS_MAIN(WriterLingerTest)
#include "writer_linger_test.moc"
