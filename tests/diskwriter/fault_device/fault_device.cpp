/*
 * Stacks up a drive that a test can make fail: a store file with the old bytes, a Python daemon
 * that serves it as a file in a mount, a loop device over that file, and a block node with the
 * loop device's number. Each layer needs the one below it, so the constructor builds in that order
 * and tearDown starts from the loop device. A step that fails leaves its reason in failure_ and
 * returns instead of throwing, so the destructor still undoes what was built. While the device
 * stands, the test steers and questions the daemon through small files in the mount.
 */
#include "fault_device.h"

#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Milliseconds, for each losetup run and for the daemon's start.
constexpr int timeout = 20000;
// removeLeftovers deletes folders by this prefix, so no other kind of temporary folder may begin
// with it.
const QString folderPrefix = QStringLiteral("orvwin-fault-device-");

// Runs a system tool; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started ends here too, as waitForFinished then returns false.
    if (!process.waitForFinished(timeout) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().trimmed();
}

// Detaches the loop devices left over a fault drive whose daemon is gone
// (it ends with its test): their file is the file system's /diskette, and
// asking about it fails as the file system no longer answers. A loop
// device of a run under way answers, and is left alone.
void detachOrphanedLoops()
{
    const QDir sysBlock(QStringLiteral("/sys/block"));
    for (const QString& name : sysBlock.entryList({QStringLiteral("loop*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fileBytes(sysBlock.filePath(name + QStringLiteral("/loop/backing_file"))).trimmed() != "/diskette")
            continue;
        const QByteArray device = "/dev/" + QFile::encodeName(name);
        const int fd = ::open(device.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct loop_info64 info {};
        // FUSE answers ENOTCONN once its daemon is gone. A loop device with no file attached fails
        // with ENXIO instead and is skipped.
        if (::ioctl(fd, LOOP_GET_STATUS64, &info) != 0 && errno == ENOTCONN)
            ::ioctl(fd, LOOP_CLR_FD, 0);
        ::close(fd);
    }
}

bool writeSysfs(const QByteArray& loop, const char* attribute, const QByteArray& value)
{
    // The name without its "/dev/": "/dev/loop3" gives /sys/block/loop3/queue/.
    QFile file(
        QStringLiteral("/sys/block/%1/queue/%2").arg(QString::fromLatin1(loop.mid(5)), QLatin1String(attribute)));
    return file.open(QIODevice::WriteOnly) && file.write(value) == value.size();
}

} // namespace

FaultDevice::FaultDevice(const QByteArray& oldBytes, bool readOnly)
    : folder_(QDir(QDir::tempPath()).filePath(folderPrefix + QStringLiteral("XXXXXX")))
{
    if (!folder_.isValid()) {
        failure_ = QStringLiteral("no folder: %1").arg(folder_.errorString());
        return;
    }
    // Who made it, so that a later run knows when it is left over.
    writeFile(folder_.filePath(QStringLiteral("owner")), QByteArray::number(::getpid()));
    // The store must be exactly 1474560 bytes, 2880 sectors of 512.
    if (oldBytes.size() != size || !writeFile(folder_.filePath(QStringLiteral("store")), oldBytes)) {
        failure_ = QStringLiteral("the diskette's store cannot be written");
        return;
    }
    mountPoint_ = QFile::encodeName(folder_.filePath(QStringLiteral("mnt")));
    QDir().mkpath(folder_.filePath(QStringLiteral("mnt")));

    daemon_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon_.start(QStringLiteral("/usr/bin/python3"),
                  {qEnvironmentVariable("FAULT_DRIVE"), folder_.filePath(QStringLiteral("store")),
                   QFile::decodeName(mountPoint_)});
    if (!daemon_.waitForStarted(timeout)) {
        failure_ = QStringLiteral("fault_drive.py does not start: %1").arg(daemon_.errorString());
        return;
    }
    const QString diskette = QFile::decodeName(mountPoint_) + QStringLiteral("/diskette");
    // A started daemon has not mounted yet; the diskette's appearance is the sign. 200 tries of 25
    // ms give it about 5 seconds.
    for (int tries = 0; tries < 200 && !QFileInfo::exists(diskette); ++tries) {
        if (daemon_.state() != QProcess::Running)
            break;
        QThread::msleep(25);
    }
    if (!QFileInfo::exists(diskette)) {
        failure_ = QStringLiteral("fault_drive.py did not mount %1").arg(QFile::decodeName(mountPoint_));
        return;
    }
    // Set before losetup runs, so that a failure from here on still gets unmounted.
    mounted_ = true;

    QStringList arguments{QStringLiteral("--find"), QStringLiteral("--show")};
    if (readOnly)
        arguments.append(QStringLiteral("--read-only"));
    arguments.append(diskette);
    const std::optional<QByteArray> loop = run(QStringLiteral("losetup"), arguments);
    if (!loop || !loop->startsWith("/dev/loop")) {
        failure_ = QStringLiteral("losetup found no loop device for %1").arg(diskette);
        return;
    }
    // Kept before the limits are set, so that tearDown detaches the device even when they cannot
    // be.
    loop_ = *loop;
    // A USB floppy drive's limits: 120 KB a request, 128 KB read-ahead.
    if (!writeSysfs(loop_, "max_sectors_kb", "120") || !writeSysfs(loop_, "read_ahead_kb", "128")) {
        failure_ = QStringLiteral("the queue limits of %1 cannot be set").arg(QString::fromLatin1(loop_));
        return;
    }
    struct stat status {};
    node_ = QFile::encodeName(folder_.filePath(QStringLiteral("drive")));
    // The node takes the loop device's own number (st_rdev), so opening either reaches the same
    // device.
    if (::stat(loop_.constData(), &status) != 0 || ::mknod(node_.constData(), S_IFBLK | 0600, status.st_rdev) != 0) {
        failure_ = QStringLiteral("no device node for %1: %2").arg(QString::fromLatin1(loop_), qt_error_string(errno));
        return;
    }
}

FaultDevice::~FaultDevice()
{
    tearDown();
}

void FaultDevice::tearDown()
{
    // The loop device holds the diskette file open, so it goes before the mount.
    if (!loop_.isEmpty())
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), QString::fromLatin1(loop_)});
    if (mounted_)
        ::umount2(mountPoint_.constData(), MNT_DETACH);
    if (daemon_.state() != QProcess::NotRunning) {
        // Unmounted, it ends by itself; by its process id otherwise.
        if (!daemon_.waitForFinished(5000)) {
            daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }
    loop_.clear();
    mounted_ = false;
    // Last, once the mount is gone: the removal must not walk into the daemon's files.
    if (folder_.isValid())
        removeFolderTree(folder_.path());
}

QByteArray FaultDevice::bytes() const
{
    // Read from beneath the daemon, so steered read faults do not touch it and it adds nothing to
    // the drive's log or counts.
    return fileBytes(folder_.filePath(QStringLiteral("store")));
}

bool FaultDevice::steer(const QByteArray& lines) const
{
    QFile control(QFile::decodeName(mountPoint_) + QStringLiteral("/control"));
    // Unbuffered, so the lines reach the daemon within this call and a refusal shows in the
    // result.
    return control.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && control.write(lines) == lines.size();
}

QByteArrayList FaultDevice::log() const
{
    QFile log(QFile::decodeName(mountPoint_) + QStringLiteral("/log"));
    if (!log.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QByteArrayList lines = log.readAll().split('\n');
    // The newline after the last entry leaves an empty piece when split.
    lines.removeAll(QByteArray());
    return lines;
}

qint64 FaultDevice::statusValue(const QByteArray& name) const
{
    QFile status(QFile::decodeName(mountPoint_) + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        // A line such as "written 400000" gives 400000. An unreadable file or an unknown name
        // gives -1, which stalled() takes as not stalled.
        if (words.size() == 2 && words.first() == name)
            return words.last().toLongLong();
    }
    return -1;
}

void FaultDevice::removeLeftovers()
{
    const QDir temp(QDir::tempPath());
    for (const QString& name : temp.entryList({folderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = temp.filePath(name);
        // Text that is no number gives 0 and counts as left over. The test for above 0 matters,
        // since kill(0, 0) asks about the caller's own process group and would succeed. An error
        // other than ESRCH, such as EPERM, means the process exists.
        const pid_t owner = pid_t(fileBytes(folder + QStringLiteral("/owner")).toLongLong());
        // A run still under way (another test at the same moment) keeps its own.
        if (owner > 0 && (::kill(owner, 0) == 0 || errno != ESRCH))
            continue;
        ::umount2(QFile::encodeName(folder + QStringLiteral("/mnt")).constData(), MNT_DETACH);
        removeFolderTree(folder);
    }
    // The folders do not record their loop devices, so these are looked for across the whole
    // machine, even when no folder was found.
    detachOrphanedLoops();
}
