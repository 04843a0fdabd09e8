// One writer per target: the lock that a second writer finds busy, that a
// writer which is gone never keeps, and that two targets hold at once; the
// lock folder of the user's own, and whatever else is planted at a lock's
// path refused at once, with nothing written to it.

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/drives/lock_folder.h"
#include "diskwriter_fixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The slots share no fields; each case makes the files it needs. The first half covers who holds a
// lock and how a target gets its key, the second half what tryAcquire refuses and which folder
// chooseLockFolder picks.
class DriveLockTest : public QObject {
    Q_OBJECT

private slots:
    void secondWriterFindsTheDriveBusy();
    void lockFileLeftBehindDoesNotBlock();
    void lockOfAWriterThatDiedIsTakenOver();
    void twoTargetsLockAtOnce();
    void keyNamesTheTarget_data();
    void keyNamesTheTarget();
    void keyOfANameThatIsNotUtf8();
    void keyOfADeviceIsItsNumber();
    void plantedAtTheLockPathIsRefused_data();
    void plantedAtTheLockPathIsRefused();
    void folderNotOfTheUsersOwnIsRefused_data();
    void folderNotOfTheUsersOwnIsRefused();
    void runtimeFolderOrOneOfTheUsersOwn_data();
    void runtimeFolderOrOneOfTheUsersOwn();
};

void DriveLockTest::secondWriterFindsTheDriveBusy()
{
    const WriterSandbox box;
    const QByteArray folder = box.nativePath(QStringLiteral("locks"));
    const QByteArray key = DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img")));

    DriveLock first(folder, key);
    // Two objects in one process stand in for two writers. That works with flock, which ties a
    // lock to the open file and not to the process.
    DriveLock second(folder, key);
    QCOMPARE(first.tryAcquire("DISK0.DSK"), DriveLock::State::Acquired);
    QCOMPARE(second.tryAcquire("DISK1.DSK"), DriveLock::State::Busy);
    QCOMPARE(second.holderImage(), QByteArray("DISK0.DSK"));
    // Still busy on the next look, and then free once the first lets go.
    QCOMPARE(second.tryAcquire("DISK1.DSK"), DriveLock::State::Busy);
    first.release();
    QCOMPARE(second.tryAcquire("DISK1.DSK"), DriveLock::State::Acquired);
    QCOMPARE(first.tryAcquire("DISK2.DSK"), DriveLock::State::Busy);
    QCOMPARE(first.holderImage(), QByteArray("DISK1.DSK"));
    // A writer that lets go leaves nothing behind.
    second.release();
    // first was last told Busy and holds nothing, so this release comes from an object without a
    // lock.
    first.release();
    QVERIFY(!QFileInfo::exists(QFile::decodeName(second.path())));
    // QDir::System adds what a plain listing leaves out, such as sockets, FIFOs and broken links,
    // so a leftover of those kinds would show as well.
    QVERIFY(QDir(QFile::decodeName(folder)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System));
}

void DriveLockTest::lockFileLeftBehindDoesNotBlock()
{
    const WriterSandbox box;
    const QByteArray folder = box.nativePath(QStringLiteral("locks"));
    const QByteArray key = DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img")));
    DriveLock probe(folder, key);
    QVERIFY(writeFile(QFile::decodeName(probe.path()), "DISK0.DSK"));

    DriveLock lock(folder, key);
    QCOMPARE(lock.tryAcquire("DISK1.DSK"), DriveLock::State::Acquired);
    // Both names have nine bytes, so exact equality shows the old name was replaced and not added
    // to.
    QCOMPARE(fileBytes(QFile::decodeName(lock.path())), QByteArray("DISK1.DSK"));
}

void DriveLockTest::lockOfAWriterThatDiedIsTakenOver()
{
    const WriterSandbox box;
    const QByteArray folder = box.nativePath(QStringLiteral("locks"));
    const QByteArray key = DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img")));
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
        // Lock first, then name, so a byte in the pipe means both are done. On failure _exit
        // closes the pipe's last write end, and the parent's read gives 0 instead of waiting for
        // ever.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(fd, "DISK0.DSK", 9) != 9)
            ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        // pause returns after a handled signal, hence the loop; the open descriptor keeps the lock
        // until the process is killed.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    // However the test ends, the other process ends with it.
    struct KillOnExit {
        pid_t pid;
        ~KillOnExit()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } holder{child};
    char signal = 0;
    // Waits for the child's byte; trying the lock any earlier could find it still free.
    QCOMPARE(::read(ready[0], &signal, 1), ssize_t(1));
    ::close(ready[0]);

    DriveLock lock(folder, key);
    QCOMPARE(lock.tryAcquire("DISK1.DSK"), DriveLock::State::Busy);
    QCOMPARE(lock.holderImage(), QByteArray("DISK0.DSK"));

    QCOMPARE(::kill(child, SIGKILL), 0);
    int status = 0;
    // Reaping comes before the next attempt: kill returns without waiting, and the child could
    // still hold the lock. After waitpid its descriptors are closed.
    QCOMPARE(::waitpid(child, &status, 0), child);
    holder.pid = 0;
    QVERIFY(WIFSIGNALED(status));
    // The killed child had no chance to remove its file or unlock it; the kernel dropped the lock
    // when its descriptor closed.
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
    // Nothing makes new.img; only its folder sub exists, and both spellings must still give one
    // key.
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
    QCOMPARE(firstKey == DriveLock::keyFor(box.nativePath(second)), same);
    QVERIFY(firstKey.startsWith("file-"));
}

void DriveLockTest::keyOfANameThatIsNotUtf8()
{
    // Two folders whose names differ only in a byte that is not UTF-8 (as a
    // Windows-1252 name is): a path taken for text would make both the same
    // name, and the two targets one lock.
    const WriterSandbox box;
    const QByteArray root = QFile::encodeName(box.root());
    // The byte e9 opens a three-byte UTF-8 sequence, and t cannot continue it, so the name is not
    // valid UTF-8. The t also ends the hex escape: a letter from a to f there would be read as
    // part of it.
    const QByteArray first = root + "/Disque\xe9t";
    const QByteArray second = root + "/Disque\xe8t";
    for (const QByteArray& folder : {first, second}) {
        // System calls take the bytes as they are; a QString path might not give the same bytes
        // back.
        QVERIFY(::mkdir(folder.constData(), 0700) == 0);
        const int fd = ::open((folder + "/drive.img").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QVERIFY(::symlink(first.constData(), (root + "/linked\xe9").constData()) == 0);
    // Removes the names by their raw bytes as well. The guard is declared after box, so it runs
    // before box is destroyed.
    const auto cleanUp = qScopeGuard([&] {
        ::unlink((root + "/linked\xe9").constData());
        // rmdir takes only an empty folder, so the file goes first.
        for (const QByteArray& folder : {first, second}) {
            ::unlink((folder + "/drive.img").constData());
            ::rmdir(folder.constData());
        }
    });

    const QByteArray key = DriveLock::keyFor(first + "/drive.img");
    // The link leads to the first folder, .. goes back to root, and the rest names the same file:
    // one key for both.
    QCOMPARE(DriveLock::keyFor(root + "/linked\xe9/../Disque\xe9t/./drive.img"), key);
    QVERIFY(DriveLock::keyFor(second + "/drive.img") != key);
    // A file not made yet, in such a folder, reached two ways.
    QCOMPARE(DriveLock::keyFor(root + "/linked\xe9/new.img"), DriveLock::keyFor(first + "/new.img"));
    QVERIFY(DriveLock::keyFor(first + "/new.img") != DriveLock::keyFor(second + "/new.img"));
    // A relative name starts at the current folder.
    const QByteArray startedIn = QFile::encodeName(QDir::currentPath());
    // The current folder belongs to the whole process. It is put back before the comparison,
    // because a failed QCOMPARE would return and leave later tests in a folder that is removed.
    QVERIFY(::chdir(first.constData()) == 0);
    const QByteArray relative = DriveLock::keyFor("drive.img");
    QVERIFY(::chdir(startedIn.constData()) == 0);
    QCOMPARE(relative, key);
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
    // For /dev/sda, mid(5) leaves sda; its dev file holds 8:0 and a line end, which trimmed and
    // replace turn into 8-0. The expected key is then block-8-0.
    const QByteArray number = fileBytes(QStringLiteral("/sys/block/%1/dev").arg(QFile::decodeName(device).mid(5)))
                                  .trimmed()
                                  .replace(':', '-');
    QCOMPARE(DriveLock::keyFor(device), "block-" + number);
}

namespace {

// Mode 0700 in Qt's terms.
constexpr QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

} // namespace

void DriveLockTest::plantedAtTheLockPathIsRefused_data()
{
    QTest::addColumn<QString>("planted");
    // A phrase the refusal message must contain, so rewording a message means changing the rows
    // here too.
    QTest::addColumn<QString>("reason");

    QTest::newRow("hard link to another file") << QStringLiteral("hard link") << QStringLiteral("hard links");
    QTest::newRow("symbolic link to another file") << QStringLiteral("symlink") << QStringLiteral("symbolic link");
    // An open that creates files and follows links would make the target of this one, which is why
    // the test looks for never-made afterwards.
    QTest::newRow("symbolic link to nothing yet")
        << QStringLiteral("dangling symlink") << QStringLiteral("symbolic link");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("not a regular file");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("not a regular file");
}

void DriveLockTest::plantedAtTheLockPathIsRefused()
{
    QFETCH(QString, planted);
    QFETCH(QString, reason);

    const WriterSandbox box;
    const QByteArray folder = box.nativePath(QStringLiteral("locks"));
    const QByteArray victim = box.nativePath(QStringLiteral("victim"));
    const QByteArray precious = "data that must survive";
    QVERIFY(writeFile(QFile::decodeName(victim), precious));
    const QByteArray missing = box.nativePath(QStringLiteral("never-made"));

    // The path is known before the first tryAcquire, so the obstacle can be put exactly where the
    // lock file would go.
    DriveLock lock(folder, DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img"))));
    const QByteArray path = lock.path();
    if (planted == QLatin1String("hard link"))
        QCOMPARE(::link(victim.constData(), path.constData()), 0);
    else if (planted == QLatin1String("symlink"))
        QCOMPARE(::symlink(victim.constData(), path.constData()), 0);
    else if (planted == QLatin1String("dangling symlink"))
        QCOMPARE(::symlink(missing.constData(), path.constData()), 0);
    else if (planted == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else
        QCOMPARE(::mkdir(path.constData(), 0700), 0);

    // A FIFO would block an open that waits for its other end: the test
    // would hang here rather than fail.
    QCOMPARE(lock.tryAcquire("DISK0.DSK"), DriveLock::State::Failed);
    QVERIFY2(lock.refusal().message.contains(reason), qPrintable(lock.refusal().message));
    QVERIFY2(lock.refusal().message.contains(QFile::decodeName(path)), qPrintable(lock.refusal().message));
    // Nothing was written, emptied or made through it, and it stays where
    // it was for the user to look at.
    QCOMPARE(fileBytes(QFile::decodeName(victim)), precious);
    QVERIFY(!QFileInfo::exists(QFile::decodeName(missing)));
    struct stat info {};
    // lstat looks at the entry itself; stat would follow the dangling link and fail although the
    // link is still there.
    QCOMPARE(::lstat(path.constData(), &info), 0);
    // Asked again, it is refused again: it never turns into a wait.
    QCOMPARE(lock.tryAcquire("DISK0.DSK"), DriveLock::State::Failed);
}

void DriveLockTest::folderNotOfTheUsersOwnIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    // This row and the next name the mode in octal, and the message has to spell it the same way,
    // with four digits.
    QTest::newRow("open to others") << QStringLiteral("mode 0755") << QStringLiteral("mode 0755");
    QTest::newRow("shared like /tmp") << QStringLiteral("mode 1777") << QStringLiteral("mode 1777");
    QTest::newRow("link to a folder of the user's own") << QStringLiteral("symlink") << QStringLiteral("symbolic link");
    // tryAcquire must not make a missing folder; this row fails if it does.
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("cannot be opened");
}

void DriveLockTest::folderNotOfTheUsersOwnIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const WriterSandbox box;
    const QString folder = box.path(QStringLiteral("shared"));
    if (kind == QLatin1String("symlink")) {
        // The target would do as a lock folder by the row's own name, so the link itself must be
        // the reason for the refusal.
        QVERIFY(QFile::link(box.path(QStringLiteral("locks")), folder));
    } else if (kind != QLatin1String("missing")) {
        QVERIFY(QDir().mkdir(folder));
        // mkdir's mode is cut down by the umask; chmod sets 0755 or 01777 exactly, whatever the
        // umask is.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), kind == QLatin1String("mode 0755") ? 0755 : 01777), 0);
    }

    DriveLock lock(QFile::encodeName(folder), DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img"))));
    QCOMPARE(lock.tryAcquire("DISK0.DSK"), DriveLock::State::Failed);
    QVERIFY2(lock.refusal().message.contains(reason), qPrintable(lock.refusal().message));
    QVERIFY(!QFileInfo::exists(QFile::decodeName(lock.path())));
    // In the row with the link a lock file would land here, in the folder linked to.
    QVERIFY(QDir(box.path(QStringLiteral("locks"))).isEmpty());
}

void DriveLockTest::runtimeFolderOrOneOfTheUsersOwn_data()
{
    QTest::addColumn<QString>("runtime"); // what XDG_RUNTIME_DIR names
    QTest::addColumn<bool>("used");

    // The one row where the runtime folder is used; in the others the lock folder is made in the
    // shared temporary one.
    QTest::newRow("a folder of the user's own") << QStringLiteral("own") << true;
    QTest::newRow("unset") << QString() << false;
    QTest::newRow("relative") << QStringLiteral("relative") << false;
    QTest::newRow("open to others") << QStringLiteral("open") << false;
    QTest::newRow("a link to a folder of the user's own") << QStringLiteral("link") << false;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
}

void DriveLockTest::runtimeFolderOrOneOfTheUsersOwn()
{
    QFETCH(QString, runtime);
    QFETCH(bool, used);

    const WriterSandbox box;
    const QDir root(box.root());
    QVERIFY(root.mkdir(QStringLiteral("own")) && root.mkdir(QStringLiteral("open"))
            && root.mkdir(QStringLiteral("tmp")));
    QVERIFY(QFile::setPermissions(box.path(QStringLiteral("own")), ownerOnly));
    // 0700 plus read and search for others makes 0705, which is enough for the folder to be passed
    // over.
    QVERIFY(QFile::setPermissions(box.path(QStringLiteral("open")), ownerOnly | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QFile::link(box.path(QStringLiteral("own")), box.path(QStringLiteral("link"))));
    QCOMPARE(::chmod(box.nativePath(QStringLiteral("tmp")).constData(), 01777), 0);

    QByteArray runtimeFolder;
    // own exists in the sandbox, but without a leading slash it would depend on the current
    // folder. For the unset row the name stays empty.
    if (runtime == QLatin1String("relative"))
        runtimeFolder = "own";
    else if (!runtime.isEmpty())
        runtimeFolder = box.nativePath(runtime);
    const QByteArray sharedTemp = box.nativePath(QStringLiteral("tmp"));
    // A umask that would leave the new folder unusable, or open to others.
    const mode_t previousMask = ::umask(0277);
    const QByteArray chosen = chooseLockFolder(runtimeFolder, sharedTemp, {}).folder;
    ::umask(previousMask);

    if (used) {
        QCOMPARE(chosen, runtimeFolder);
    } else {
        // The effective user id at the end keeps users of one shared folder apart.
        QCOMPARE(chosen, sharedTemp + "/orvwin-diskwriter-" + QByteArray::number(::geteuid()));
        struct stat info {};
        QCOMPARE(::lstat(chosen.constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        // 07777 also takes in the set-id and sticky bits, so the folder must have exactly 0700.
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }
    // Either way a lock works in it, and goes with its release.
    DriveLock lock(chosen, DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img"))));
    QCOMPARE(lock.tryAcquire("DISK0.DSK"), DriveLock::State::Acquired);
    lock.release();
    QVERIFY(QDir(QFile::decodeName(chosen)).isEmpty());
}

QTEST_GUILESS_MAIN(DriveLockTest)
#include "drive_lock_test.moc"
