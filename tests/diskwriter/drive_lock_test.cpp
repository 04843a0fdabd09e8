// One writer per target: the lock that a second writer finds busy, that a
// writer which is gone never keeps, and that two targets hold at once.

#include "diskwriter/drive_lock.h"
#include "diskwriter_fixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// The class has no fields, so the slots share nothing and can run alone or in any order; what must
// outlast a step lives in locals of one slot.
class DriveLockTest : public QObject {
    Q_OBJECT

private slots:
    void secondWriterFindsTheDriveBusy();
    void lockFileLeftBehindDoesNotBlock();
    void lockOfAWriterThatDiedIsTakenOver();
    void twoTargetsLockAtOnce();
    // QtTest pairs a slot ending in _data with the one of the same name and runs that one once for
    // each row.
    void keyNamesTheTarget_data();
    void keyNamesTheTarget();
    void keyOfADeviceIsItsNumber();
};

void DriveLockTest::secondWriterFindsTheDriveBusy()
{
    const WriterSandbox box;
    const QByteArray folder = box.nativePath(QStringLiteral("locks"));
    const QByteArray key = DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img")));

    // Both locks live in one process, so this needs a lock tied to the open file, as flock's is;
    // an fcntl record lock belongs to the process and would let the second in.
    DriveLock first(folder, key);
    DriveLock second(folder, key);
    QCOMPARE(first.tryAcquire("DISK0.DSK"), DriveLock::State::Acquired);
    QCOMPARE(second.tryAcquire("DISK1.DSK"), DriveLock::State::Busy);
    QCOMPARE(second.holderImage(), QByteArray("DISK0.DSK"));
    // Still busy on the next look, and then free once the first lets go.
    QCOMPARE(second.tryAcquire("DISK1.DSK"), DriveLock::State::Busy);
    first.release();
    QCOMPARE(second.tryAcquire("DISK1.DSK"), DriveLock::State::Acquired);
    // The released object is used again, now as the loser. The name it reads must be DISK1.DSK, so
    // the new holder has to replace the earlier DISK0.DSK.
    QCOMPARE(first.tryAcquire("DISK2.DSK"), DriveLock::State::Busy);
    QCOMPARE(first.holderImage(), QByteArray("DISK1.DSK"));
}

void DriveLockTest::lockFileLeftBehindDoesNotBlock()
{
    const WriterSandbox box;
    const QByteArray folder = box.nativePath(QStringLiteral("locks"));
    const QByteArray key = DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img")));
    // probe never acquires; it only tells the path, so that a file can stand there with a name in
    // it but no lock on it.
    DriveLock probe(folder, key);
    QVERIFY(writeFile(QFile::decodeName(probe.path()), "DISK0.DSK"));

    DriveLock lock(folder, key);
    QCOMPARE(lock.tryAcquire("DISK1.DSK"), DriveLock::State::Acquired);
    QCOMPARE(fileBytes(QFile::decodeName(lock.path())), QByteArray("DISK1.DSK"));
}

void DriveLockTest::lockOfAWriterThatDiedIsTakenOver()
{
    const WriterSandbox box;
    const QByteArray folder = box.nativePath(QStringLiteral("locks"));
    const QByteArray key = DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img")));
    // Worked out before the fork, so the child needs nothing but plain system calls.
    const QByteArray path = DriveLock(folder, key).path();

    // Another process takes the lock the way a writer does, says so
    // through a pipe, and waits to be killed.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0644);
        // The lock comes before the name, and 9 is the length of DISK0.DSK without its closing
        // null. If a step fails, _exit closes the child's pipe end, so the parent's read returns 0
        // and the test fails rather than hangs.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, "DISK0.DSK", 9) != 9)
            ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // However the test ends, the other process ends with it.
    struct KillOnExit {
        pid_t pid;
        // A failed QCOMPARE returns from the slot at once; a destructor runs on that way out too.
        // waitpid then clears the zombie.
        ~KillOnExit()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } holder { child };
    char signal = 0;
    QCOMPARE(::read(ready[0], &signal, 1), ssize_t(1));
    ::close(ready[0]);

    DriveLock lock(folder, key);
    QCOMPARE(lock.tryAcquire("DISK1.DSK"), DriveLock::State::Busy);
    QCOMPARE(lock.holderImage(), QByteArray("DISK0.DSK"));

    QCOMPARE(::kill(child, SIGKILL), 0);
    int status = 0;
    // kill only sends the signal. Once waitpid returns, the child's descriptors are closed and its
    // flock is gone, so the next attempt cannot race with its end.
    QCOMPARE(::waitpid(child, &status, 0), child);
    // The child is reaped and its number may be given to another process, so the guard must not
    // signal it.
    holder.pid = 0;
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(lock.tryAcquire("DISK1.DSK"), DriveLock::State::Acquired);
}

void DriveLockTest::twoTargetsLockAtOnce()
{
    const WriterSandbox box;
    const QByteArray folder = box.nativePath(QStringLiteral("locks"));
    DriveLock a(folder, DriveLock::keyFor(box.nativePath(QStringLiteral("a.img"))));
    DriveLock b(folder, DriveLock::keyFor(box.nativePath(QStringLiteral("b.img"))));
    QCOMPARE(a.tryAcquire("DISK0.DSK"), DriveLock::State::Acquired);
    QCOMPARE(b.tryAcquire("DISK1.DSK"), DriveLock::State::Acquired);
    QVERIFY(a.path() != b.path());
}

void DriveLockTest::keyNamesTheTarget_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");

    QTest::newRow("same file") << QStringLiteral("drive.img") << QStringLiteral("./sub/../drive.img") << true;
    QTest::newRow("through a link") << QStringLiteral("drive.img") << QStringLiteral("link.img") << true;
    QTest::newRow("through a linked folder")
        << QStringLiteral("sub/new.img") << QStringLiteral("linked/new.img") << true;
    // Nothing makes new.img, so its key cannot depend on the file being there.
    QTest::newRow("file not made yet") << QStringLiteral("sub/new.img") << QStringLiteral("sub/./new.img") << true;
    QTest::newRow("two files") << QStringLiteral("drive.img") << QStringLiteral("other.img") << false;
}

void DriveLockTest::keyNamesTheTarget()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);

    const WriterSandbox box;
    QVERIFY(QDir(box.root()).mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), {}));
    QVERIFY(writeFile(box.path(QStringLiteral("other.img")), {}));
    QVERIFY(QFile::link(box.path(QStringLiteral("drive.img")), box.path(QStringLiteral("link.img"))));
    QVERIFY(QFile::link(box.path(QStringLiteral("sub")), box.path(QStringLiteral("linked"))));

    const QByteArray firstKey = DriveLock::keyFor(box.nativePath(first));
    // One check serves both kinds of row: true wants equal keys, false wants different ones.
    QCOMPARE(firstKey == DriveLock::keyFor(box.nativePath(second)), same);
    QVERIFY(firstKey.startsWith("file-"));
}

void DriveLockTest::keyOfADeviceIsItsNumber()
{
    // Any block device will do: the key comes from its number alone.
    QByteArray device;
    for (const QString& name : QDir(QStringLiteral("/sys/block")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray node = QFile::encodeName(QStringLiteral("/dev/") + name);
        if (QFileInfo(QFile::decodeName(node)).exists()) {
            device = node;
            break;
        }
    }
    if (device.isEmpty())
        QSKIP("This machine shows no block device in /dev.");
    // mid(5) drops /dev/: for /dev/sda the file read is /sys/block/sda/dev, and its 8:0 with a
    // line end becomes 8-0, so the key must be block-8-0.
    const QByteArray number = fileBytes(QStringLiteral("/sys/block/%1/dev").arg(QFile::decodeName(device).mid(5)))
                                  .trimmed()
                                  .replace(':', '-');
    QCOMPARE(DriveLock::keyFor(device), "block-" + number);
}

QTEST_GUILESS_MAIN(DriveLockTest)
#include "drive_lock_test.moc"
