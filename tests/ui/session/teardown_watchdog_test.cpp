// The bound on a program's teardown: a teardown that hangs past it ends
// the process with the status the watchdog was armed with; one that
// finishes in time disarms it, and the process ends as it would have.

#include "ui/session/teardown_watchdog.h"

#include <QtTest>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

class TeardownWatchdogTest : public QObject {
    Q_OBJECT

private slots:
    void endsOnlyATeardownThatHangs_data();
    void endsOnlyATeardownThatHangs();
};

void TeardownWatchdogTest::endsOnlyATeardownThatHangs_data()
{
    QTest::addColumn<bool>("hangs");
    QTest::addColumn<int>("status");

    // Ended by the watchdog, with the status armed, even a success.
    QTest::newRow("hangs, armed with a failure") << true << 3;
    QTest::newRow("hangs, armed with success") << true << 0;
    // Ended by the program itself (status 7), long after the bound.
    QTest::newRow("finishes in time") << false << 7;
}

void TeardownWatchdogTest::endsOnlyATeardownThatHangs()
{
    QFETCH(bool, hangs);
    QFETCH(int, status);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The child is ended by nothing else: Qt Test's handlers are not its.
        ::signal(SIGTERM, SIG_DFL);
        {
            TeardownWatchdog watchdog(100ms);
            watchdog.arm(hangs ? status : 5);
            if (hangs) {
                for (;;)
                    ::pause();
            }
        }
        ::usleep(500 * 1000);
        ::_exit(7);
    }
    int how = 0;
    pid_t ended = 0;
    // Generous: a hang that the watchdog misses ends here, as a failure.
    for (int step = 0; step < 3000 && (ended = ::waitpid(child, &how, WNOHANG)) == 0; ++step)
        ::usleep(10 * 1000);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        QFAIL("the process still ran 30 s on");
    }
    QCOMPARE(ended, child);
    QVERIFY(WIFEXITED(how));
    QCOMPARE(WEXITSTATUS(how), status);
}

QTEST_GUILESS_MAIN(TeardownWatchdogTest)
#include "teardown_watchdog_test.moc"
