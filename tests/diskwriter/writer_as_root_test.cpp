// What only root can set up: a second local user who plants things where
// the writer keeps its locks, a small file system that is full, and loop
// devices. Each attack is refused at once with nothing written or emptied;
// a file system without room for the image is found before the first byte,
// leaves no file of a wrong size behind, and the run succeeds once there is
// room; a disk service that hands back another device than the one asked
// for has it closed again untouched. The record of what a drive last held
// is refused as a lock file is when it is another user's.
//
// Run as root (as CI does); elsewhere the program says why it skips.

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/drives/drive_record_file.h"
#include "diskwriter/drives/lock_folder.h"
#include "diskwriter/engine/diskette_writer.h"
#include "diskwriter/engine/service_target_io.h"
#include "diskwriter/session/write_session.h"
#include "diskwriter/terms/write_outcome.h"
#include "diskwriter_fixture.h"
#include "fake_drive_service.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 mb144 = 1474560;
constexpr int timeout = 60000;     // generous: sanitizer builds are slow
constexpr uid_t otherUser = 65534; // nobody
constexpr int skipped = 77;        // SKIP_RETURN_CODE of this test

// Runs a program as the other user, the way a second local user would act.
bool runAsOtherUser(const QStringList& command)
{
    QProcess process;
    process.start(QStringLiteral("setpriv"),
                  QStringList{QStringLiteral("--reuid=%1").arg(otherUser), QStringLiteral("--regid=%1").arg(otherUser),
                              QStringLiteral("--clear-groups"), QStringLiteral("--")}
                      + command);
    return process.waitForFinished(timeout) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A tmpfs of its own for one test, unmounted however the test ends.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, const QByteArray& size, unsigned long flags = 0)
        : folder_(QFile::encodeName(folder))
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + size + ",mode=0755";
        mounted_ = ::mount("orvwin-writer-test", folder_.constData(), "tmpfs", flags, options.constData()) == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    int error() const { return error_; }
    bool resize(const QByteArray& size) const
    {
        const QByteArray options = "size=" + size;
        return ::mount("orvwin-writer-test", folder_.constData(), "tmpfs", MS_REMOUNT, options.constData()) == 0;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    int error_ = 0;
};

// A loop device on a file of the test's, gone however the test ends: the
// kernel detaches it once its last descriptor closes (autoclear), and only
// this object holds one for long, so even a crashed run leaves none behind.
class LoopDevice {
public:
    explicit LoopDevice(const QString& file)
    {
        const int backing = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC);
        const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        error_ = backing < 0 || control < 0 ? errno : 0;
        // Another program may take the free device first: then the next.
        for (int attempt = 0; attempt < 20 && error_ == 0 && fd_ < 0; ++attempt) {
            const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
            if (number < 0) {
                error_ = errno;
                break;
            }
            const QByteArray path = "/dev/loop" + QByteArray::number(number);
            const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                continue;
            loop_config config{};
            config.fd = unsigned(backing);
            config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
            if (::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
                fd_ = fd;
                path_ = path;
            } else {
                ::close(fd);
            }
        }
        if (fd_ < 0 && error_ == 0)
            error_ = EBUSY;
        if (control >= 0)
            ::close(control);
        if (backing >= 0)
            ::close(backing);
    }
    ~LoopDevice()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool ok() const { return fd_ >= 0; }
    int error() const { return error_; }
    const QByteArray& path() const { return path_; }
    QByteArray bytes() const
    {
        QFile device(QFile::decodeName(path_));
        return device.open(QIODevice::ReadOnly) ? device.readAll() : QByteArray();
    }

private:
    int fd_ = -1;
    int error_ = 0;
    QByteArray path_;
};

} // namespace

class WriterAsRootTest : public QObject {
    Q_OBJECT

private slots:
    void lockFileOfAnotherUserIsRefused();
    void recordOfAnotherUserIsRefused();
    void lockFolderPlantedByAnotherUserIsPassedOver_data();
    void lockFolderPlantedByAnotherUserIsPassedOver();
    void fullFileSystemIsFoundBeforeWriting();
    void serviceThatOpensAnotherDeviceIsRefused();
};

void WriterAsRootTest::lockFileOfAnotherUserIsRefused()
{
    const WriterSandbox box;
    DriveLock lock(box.nativePath(QStringLiteral("locks")),
                   DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img"))));
    const QByteArray words = "text of another user's choosing";
    QVERIFY(writeFile(QFile::decodeName(lock.path()), words));
    QCOMPARE(::chown(lock.path().constData(), otherUser, otherUser), 0);

    QCOMPARE(lock.tryAcquire("DISK0.DSK"), DriveLock::State::Failed);
    QVERIFY2(lock.refusal().message.contains(QLatin1String("belongs to another user")),
             qPrintable(lock.refusal().message));
    QVERIFY(!lock.refusal().message.contains(QString::fromLatin1(words)));
    QVERIFY(lock.holderImage().isEmpty());
    QCOMPARE(fileBytes(QFile::decodeName(lock.path())), words);
}

void WriterAsRootTest::recordOfAnotherUserIsRefused()
{
    const WriterSandbox box;
    const QByteArray drive = box.nativePath(QStringLiteral("drive.img"));
    const QByteArray old = imageBytes(mb144, 5);
    QVERIFY(writeFile(QFile::decodeName(drive), old));
    QVERIFY(writeFile(box.path(QStringLiteral("DISK1.DSK")), imageBytes(mb144, 1)));
    QVERIFY(box.writeSettings("A=drive.img\n"));
    const DriveRecordFile record(box.nativePath(QStringLiteral("locks")), DriveLock::keyFor(drive));
    // A record that would make the writer refuse to write, or ask for
    // nothing: either way it is not the user's to trust.
    QVERIFY(record.write(DriveRecord::of(QStringLiteral("DISK0.DSK"), old, QDateTime::currentDateTimeUtc()))
            == std::nullopt);
    QCOMPARE(::chown(record.path().constData(), otherUser, otherUser), 0);

    WriteSession session(parseCommandLine({box.nativePath(QStringLiteral("DISK1.DSK")), "A:"}), box.environment());
    session.start();
    QTRY_COMPARE_WITH_TIMEOUT(session.stage(), WriteSession::Stage::Finished, timeout);
    QCOMPARE(session.exitCode(), int(Outcome::TargetRefused));
    QVERIFY2(session.message().contains(QLatin1String("belongs to another user")), qPrintable(session.message()));
    QVERIFY(fileBytes(QFile::decodeName(drive)) == old);
}

void WriterAsRootTest::lockFolderPlantedByAnotherUserIsPassedOver_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("home");      // a home folder of the user's own, which nobody else may write to
    QTest::addColumn<QString>("reason"); // without one: why the lock is refused

    QTest::newRow("a folder of theirs") << QStringLiteral("folder") << true << QString();
    QTest::newRow("a link to a folder of theirs") << QStringLiteral("link") << true << QString();
    QTest::newRow("a folder of theirs, no home")
        << QStringLiteral("folder") << false << QStringLiteral("belongs to another user");
    QTest::newRow("a link, no home") << QStringLiteral("link") << false << QStringLiteral("symbolic link");
}

void WriterAsRootTest::lockFolderPlantedByAnotherUserIsPassedOver()
{
    QFETCH(QString, planted);
    QFETCH(bool, home);
    QFETCH(QString, reason);

    // A shared temporary folder as /tmp is, with no runtime folder set: the
    // other user was there first, under the name the writer would use.
    const WriterSandbox box;
    const QString shared = box.path(QStringLiteral("tmp"));
    QVERIFY(QDir().mkdir(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    QVERIFY(QFile::setPermissions(box.root(), QFile::permissions(box.root()) | QFile::ExeOther));
    const QString own = shared + QStringLiteral("/orvwin-diskwriter-%1").arg(::geteuid());
    const QString theirs = shared + QStringLiteral("/theirs");
    QVERIFY(runAsOtherUser({QStringLiteral("mkdir"), QStringLiteral("-m"), QStringLiteral("0700"), theirs}));
    if (planted == QLatin1String("folder"))
        QVERIFY(runAsOtherUser({QStringLiteral("mkdir"), QStringLiteral("-m"), QStringLiteral("0700"), own}));
    else
        QVERIFY(runAsOtherUser({QStringLiteral("ln"), QStringLiteral("-s"), theirs, own}));
    const QString homeFolder = box.path(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(homeFolder));
    QCOMPARE(::chmod(QFile::encodeName(homeFolder).constData(), home ? 0755 : 0777), 0);

    const LockFolderChoice chosen = chooseLockFolder({}, QFile::encodeName(shared), QFile::encodeName(homeFolder));
    DriveLock lock(chosen.folder, DriveLock::keyFor(box.nativePath(QStringLiteral("drive.img"))));
    if (home) {
        // One only this user can make, and the message names both.
        QCOMPARE(chosen.folder, QFile::encodeName(homeFolder + QStringLiteral("/.cache/orvwin-diskwriter")));
        QCOMPARE(chosen.passedOver, QFile::encodeName(own));
        QCOMPARE(lock.tryAcquire("DISK0.DSK"), DriveLock::State::Acquired);
        lock.release();
        const QString notice = lockFolderPassedOver(chosen.passedOver, chosen.folder);
        QVERIFY2(notice.contains(own) && notice.contains(QFile::decodeName(chosen.folder)), qPrintable(notice));
    } else {
        QCOMPARE(chosen.folder, QFile::encodeName(own));
        QCOMPARE(lock.tryAcquire("DISK0.DSK"), DriveLock::State::Failed);
        QVERIFY2(lock.refusal().message.contains(reason), qPrintable(lock.refusal().message));
    }
    // Nothing of the writer's went into the other user's folder.
    QVERIFY(QDir(theirs).isEmpty());
    QVERIFY(QDir(own).isEmpty());
}

void WriterAsRootTest::fullFileSystemIsFoundBeforeWriting()
{
    const WriterSandbox box;
    QVERIFY(QDir(box.root()).mkdir(QStringLiteral("DISKS")));
    const QByteArray image = imageBytes(mb144, 3);
    QVERIFY(writeFile(box.path(QStringLiteral("DISKS/DISK0.DSK")), image));
    QVERIFY(box.writeSettings("A=small\\DRIVEA.IMG\n"));
    // 1 MB, of which the user's own data already holds a part: no room for
    // a 1.44 MB diskette.
    const SmallFileSystem small(box.path(QStringLiteral("small")), "1m");
    QVERIFY2(small.mounted(), qPrintable(qt_error_string(small.error())));
    const QByteArray precious = imageBytes(300000, 8);
    QVERIFY(writeFile(box.path(QStringLiteral("small/other.dat")), precious));

    const auto run = [&box](QString& errors) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), box.path(QStringLiteral("locks")));
        environment.insert(QStringLiteral("DISKWRITER_CLOSE_WHEN_DONE"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(box.root());
        process.start(qEnvironmentVariable("ORVWIN_BINARY_DIR") + QStringLiteral("/diskwriter"),
                      {QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")});
        if (!process.waitForFinished(timeout))
            return -1;
        errors = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitCode();
    };

    QString errors;
    QCOMPARE(run(errors), int(Outcome::TargetRefused));
    QVERIFY2(errors.contains(QLatin1String("There is no room for the file for drive A:")), qPrintable(errors));
    QVERIFY2(errors.contains(QLatin1String("Nothing was written.")), qPrintable(errors));
    QVERIFY(!QFileInfo::exists(box.path(QStringLiteral("small/DRIVEA.IMG"))));
    QCOMPARE(fileBytes(box.path(QStringLiteral("small/other.dat"))), precious);

    // With room made, the same run goes through.
    QVERIFY(small.resize("4m"));
    QCOMPARE(run(errors), 0);
    QVERIFY(fileBytes(box.path(QStringLiteral("small/DRIVEA.IMG"))) == image);
    QCOMPARE(fileBytes(box.path(QStringLiteral("small/other.dat"))), precious);
}

void WriterAsRootTest::serviceThatOpensAnotherDeviceIsRefused()
{
    const WriterSandbox box;
    const QByteArray askedBytes = imageBytes(mb144, 4);
    const QByteArray otherBytes = imageBytes(mb144, 5);
    QVERIFY(writeFile(box.path(QStringLiteral("asked.img")), askedBytes));
    QVERIFY(writeFile(box.path(QStringLiteral("other.img")), otherBytes));
    const LoopDevice asked(box.path(QStringLiteral("asked.img")));
    QVERIFY2(asked.ok(), qPrintable(qt_error_string(asked.error())));
    const LoopDevice other(box.path(QStringLiteral("other.img")));
    QVERIFY2(other.ok(), qPrintable(qt_error_string(other.error())));

    // The drive asked for, as a node the writer may not open itself (a
    // file system without devices refuses even root): so the disk
    // service is asked, and answers with the other device.
    const SmallFileSystem nodes(box.path(QStringLiteral("nodes")), "1m", MS_NODEV);
    QVERIFY2(nodes.mounted(), qPrintable(qt_error_string(nodes.error())));
    struct stat device {};
    QCOMPARE(::stat(asked.path().constData(), &device), 0);
    const QByteArray node = box.nativePath(QStringLiteral("nodes/floppy"));
    QCOMPARE(::mknod(node.constData(), S_IFBLK | 0660, device.st_rdev), 0);

    FakeDriveService service;
    QByteArrayList requested;
    service.onOpen = [&](const QByteArray& path) {
        requested.append(path);
        ServiceOpen opened;
        opened.fd = ::open(other.path().constData(), O_RDWR | O_EXCL | O_CLOEXEC);
        opened.answer = opened.fd >= 0 ? ServiceAnswer::Done : ServiceAnswer::Failed;
        return opened;
    };
    ServiceTargetIo io(service);
    DisketteWriter writer(io, box.environment().mounts, &service);
    WriteRequest request;
    request.image = imageBytes(mb144, 1);
    request.targetPath = node;
    request.imageName = QStringLiteral("DISK0.DSK");
    request.driveName = QStringLiteral("A:");
    const std::atomic_bool noCancel{false};
    const WriteResult result = writer.run(request, {}, noCancel);

    QCOMPARE(requested, QByteArrayList{node});
    QCOMPARE(result.outcome, Outcome::PermissionDenied);
    for (const QString& part :
         {QStringLiteral("the disk service opened another device"), QStringLiteral("Nothing was written.")})
        QVERIFY2(result.message.contains(part), qPrintable(result.message));
    QVERIFY(asked.bytes() == askedBytes);
    QVERIFY(other.bytes() == otherBytes);
    // The descriptor the service handed over was closed: the device can be
    // had exclusively again.
    const int again = ::open(other.path().constData(), O_RDWR | O_EXCL | O_CLOEXEC);
    QVERIFY2(again >= 0, qPrintable(qt_error_string(errno)));
    ::close(again);
}

int main(int argc, char** argv)
{
    if (::geteuid() != 0) {
        std::printf("SKIP: these tests need root: they mount a small tmpfs, make loop devices and act as a "
                    "second user (uid %u). CI runs them as root.\n",
                    unsigned(otherUser));
        return skipped;
    }
    WriterAsRootTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "writer_as_root_test.moc"
