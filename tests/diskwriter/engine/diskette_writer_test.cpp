// The writing core against regular files standing for diskettes: a write
// that is verified byte for byte, the checks that refuse a target before
// anything is written, and the faults of a drive injected through the I/O
// seam, none of which may ever end as a success. A new file has its whole
// size before its first byte, so that a run killed on the way can be run
// again.

#include "diskwriter/engine/diskette_writer.h"
#include "diskwriter/engine/posix_target_io.h"
#include "diskwriter_fixture.h"
#include "fake_drive_service.h"
#include "faulty_target_io.h"

#include <QDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

Q_DECLARE_METATYPE(TargetInfo)
Q_DECLARE_METATYPE(ServiceAnswer)

namespace {

constexpr qint64 kb360 = 368640;
constexpr qint64 kb720 = 737280;
constexpr qint64 mb144 = 1474560;
constexpr qint64 mb288 = 2949120;

WriteRequest requestFor(const QByteArray& image, const QByteArray& targetPath, bool mayCreate = false)
{
    WriteRequest request;
    request.image = image;
    request.targetPath = targetPath;
    request.mayCreate = mayCreate;
    request.imageName = QStringLiteral("DISK0.DSK");
    request.driveName = QStringLiteral("A:");
    return request;
}

TargetInfo blockDevice(qint64 size, DeviceNumber number = {2, 0})
{
    TargetInfo info;
    info.kind = TargetKind::BlockDevice;
    info.size = size;
    info.device = number;
    info.groupName = "floppy";
    return info;
}

// How many pages of the file are in the page cache now (-1: not known).
qint64 residentPages(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || status.st_size == 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const size_t length = size_t(status.st_size);
    void* mapping = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapping == MAP_FAILED)
        return -1;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((length + page - 1) / page);
    qint64 resident = -1;
    if (::mincore(mapping, length, pages.data()) == 0)
        resident = std::count_if(pages.cbegin(), pages.cend(), [](unsigned char flags) { return flags & 1; });
    ::munmap(mapping, length);
    return resident;
}

// The faults of the I/O table.
enum class Fault {
    ShortWriteOnce,
    WritesStop,
    WriteFails,
    DeviceWriteFails,
    DeviceRemoved,
    DeviceRemovedVerifying,
    FlushFails,
    ReadFails,
    Corrupt,
    Cancel,
    CancelVerifying,
    // A drive's retry sector by sector of a chunk that failed, given up on
    // Cancel (ECANCELED): while writing, verifying, or reading the first
    // track to compare it with a drive's record.
    CancelInWriteRetry,
    CancelInReadRetry,
    CancelInTrackRetry,
};

} // namespace

class DisketteWriterTest : public QObject {
    Q_OBJECT

private slots:
    void writesAndVerifiesByteForByte_data();
    void writesAndVerifiesByteForByte();
    void refusesUnsafeTargetsBeforeWriting_data();
    void refusesUnsafeTargetsBeforeWriting();
    void reportsOpenFailures_data();
    void reportsOpenFailures();
    void refusalOfTheDiskServiceHasItsOwnOutcome_data();
    void refusalOfTheDiskServiceHasItsOwnOutcome();
    void permissionNeverSuggestsAGroupOfEveryDisk_data();
    void permissionNeverSuggestsAGroupOfEveryDisk();
    void cancelWhileAskedForAPasswordWritesNothing_data();
    void cancelWhileAskedForAPasswordWritesNothing();
    void listedDriveThatIsAFileIsNotWritten();
    void mountedDisketteIsUnmountedThroughTheService_data();
    void mountedDisketteIsUnmountedThroughTheService();
    void reportsIoFaults_data();
    void reportsIoFaults();
    void writesFirstSectorLast();
    void verifyingReadsTheDisketteNotTheCache();
    void killedFirstWriteCanBeRunAgain_data();
    void killedFirstWriteCanBeRunAgain();
    void fileWithoutRoomIsRefusedBeforeWriting();
    void fileThatCannotGrowIsLeftAsItWas_data();
    void fileThatCannotGrowIsLeftAsItWas();

private:
    std::atomic_bool noCancel_{false};
};

void DisketteWriterTest::writesAndVerifiesByteForByte_data()
{
    QTest::addColumn<qint64>("imageSize");
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<QByteArray>("oldContent"); // null: no target file yet

    QTest::newRow("new file") << mb144 << QStringLiteral("drive.img") << QByteArray();
    QTest::newRow("new file in a new folder") << mb144 << QStringLiteral("scratch/drive.img") << QByteArray();
    QTest::newRow("empty file") << kb720 << QStringLiteral("drive.img") << QByteArray("");
    QTest::newRow("over an older image") << mb144 << QStringLiteral("drive.img") << imageBytes(mb144, 9);
    QTest::newRow("smaller image on a larger diskette") << kb720 << QStringLiteral("drive.img") << imageBytes(mb144, 9);
    QTest::newRow("360 KB") << kb360 << QStringLiteral("drive.img") << QByteArray();
    QTest::newRow("2.88 MB") << mb288 << QStringLiteral("drive.img") << QByteArray();
}

void DisketteWriterTest::writesAndVerifiesByteForByte()
{
    QFETCH(qint64, imageSize);
    QFETCH(QString, targetName);
    QFETCH(QByteArray, oldContent);

    const WriterSandbox box;
    const QByteArray image = imageBytes(imageSize, 1);
    if (!oldContent.isNull())
        QVERIFY(writeFile(box.path(targetName), oldContent));

    PosixTargetIo io;
    DisketteWriter writer(io, box.environment().mounts);
    qint64 lastDone = -1;
    qint64 lastTotal = 0;
    bool verifying = false;
    const WriteResult result = writer.run(
        requestFor(image, box.nativePath(targetName), oldContent.isNull()),
        [&](WritePhase phase, qint64 done, qint64 total) {
            QVERIFY(done >= lastDone);
            lastDone = done;
            lastTotal = total;
            verifying = verifying || phase == WritePhase::Verifying;
        },
        noCancel_);

    QVERIFY2(result.succeeded(), qPrintable(result.message));
    QVERIFY(result.message.contains(QLatin1String("verified")));
    QVERIFY(verifying);
    QCOMPARE(lastDone, lastTotal);
    // The image, and beyond it whatever the larger diskette held before.
    const QByteArray expected = image + (oldContent.size() > imageSize ? oldContent.mid(imageSize) : QByteArray());
    QVERIFY(fileBytes(box.path(targetName)) == expected);
}

void DisketteWriterTest::refusesUnsafeTargetsBeforeWriting_data()
{
    QTest::addColumn<qint64>("imageSize");
    QTest::addColumn<QByteArray>("targetContent");
    QTest::addColumn<bool>("pretends");
    QTest::addColumn<TargetInfo>("pretended");
    QTest::addColumn<QByteArray>("mountInfo");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");

    const QByteArray oldImage = imageBytes(mb144, 3);
    const int refused = int(Outcome::TargetRefused);
    TargetInfo other;
    other.kind = TargetKind::Other;

    QTest::newRow("disk larger than a diskette") << mb144 << oldImage << true << blockDevice(8LL << 30) << QByteArray()
                                                 << refused << QStringLiteral("more than any diskette");
    QTest::newRow("mounted diskette")
        << mb144 << oldImage << true << blockDevice(mb144, {2, 0})
        << QByteArray("22 28 0:21 / /proc rw - proc proc rw\n36 25 2:0 / /media/floppy rw - vfat /dev/fd0 rw\n")
        << refused << QStringLiteral("mounted at /media/floppy");
    QTest::newRow("mounted partition of the device")
        << mb144 << oldImage << true << blockDevice(mb144, {8, 16})
        << QByteArray("40 25 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n") << refused
        << QStringLiteral("mounted at /media/usb stick");
    QTest::newRow("device smaller than the image")
        << mb144 << oldImage << true << blockDevice(kb720) << QByteArray() << refused << QStringLiteral("does not fit");
    QTest::newRow("device with no capacity") << mb144 << oldImage << true << blockDevice(0) << QByteArray()
                                             << int(Outcome::NoDiskette) << QStringLiteral("no diskette");
    QTest::newRow("neither a device nor a file") << mb144 << oldImage << true << other << QByteArray() << refused
                                                 << QStringLiteral("neither a drive nor a regular file");
    QTest::newRow("file of another size") << mb144 << QByteArray(5000, 'x') << false << TargetInfo() << QByteArray()
                                          << refused << QStringLiteral("not the size of a diskette image");
    QTest::newRow("file of a smaller diskette") << mb144 << imageBytes(kb720, 3) << false << TargetInfo()
                                                << QByteArray() << refused << QStringLiteral("does not fit");
    QTest::newRow("image of no diskette size")
        << qint64(1000) << oldImage << false << TargetInfo() << QByteArray() << int(Outcome::ImageRefused)
        << QStringLiteral("not the size of a diskette");
}

void DisketteWriterTest::refusesUnsafeTargetsBeforeWriting()
{
    QFETCH(qint64, imageSize);
    QFETCH(QByteArray, targetContent);
    QFETCH(bool, pretends);
    QFETCH(TargetInfo, pretended);
    QFETCH(QByteArray, mountInfo);
    QFETCH(int, outcome);
    QFETCH(QString, reason);

    const WriterSandbox box;
    const WriterEnvironment environment = box.environment();
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), targetContent));
    QVERIFY(writeFile(box.path(QStringLiteral("mountinfo")), mountInfo));
    // sysfs lists the partition sdb1 (8:17) under its disk 8:16.
    QVERIFY(QDir(box.path(QStringLiteral("sys/dev/block"))).mkpath(QStringLiteral("8:16/sdb1")));
    QVERIFY(writeFile(box.path(QStringLiteral("sys/dev/block/8:16/sdb1/partition")), "1\n"));
    QVERIFY(writeFile(box.path(QStringLiteral("sys/dev/block/8:16/sdb1/dev")), "8:17\n"));

    FaultyTargetIo io;
    if (pretends)
        io.pretend = pretended;
    DisketteWriter writer(io, environment.mounts);
    const WriteResult result =
        writer.run(requestFor(imageBytes(imageSize, 1), box.nativePath(QStringLiteral("drive.img"))), {}, noCancel_);

    QCOMPARE(int(result.outcome), outcome);
    QVERIFY2(result.message.contains(reason, Qt::CaseInsensitive), qPrintable(result.message));
    QVERIFY(result.message.contains(QLatin1String("Nothing was written")));
    QVERIFY(!io.wroteAnything());
    QVERIFY(fileBytes(box.path(QStringLiteral("drive.img"))) == targetContent);
}

void DisketteWriterTest::reportsOpenFailures_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("device");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no diskette") << ENOMEDIUM << true << int(Outcome::NoDiskette)
                                 << QStringLiteral("no diskette in drive A:");
    QTest::newRow("drive does not answer")
        << ENXIO << true << int(Outcome::NoDiskette) << QStringLiteral("no diskette");
    QTest::newRow("write-protected diskette")
        << EROFS << true << int(Outcome::WriteProtected) << QStringLiteral("is write-protected");
    QTest::newRow("read-only file system")
        << EROFS << false << int(Outcome::WriteProtected) << QStringLiteral("read-only file system");
    QTest::newRow("device permission") << EACCES << true << int(Outcome::PermissionDenied)
                                       << QStringLiteral("group \"floppy\"; membership of that group gives access");
    QTest::newRow("file permission") << EACCES << false << int(Outcome::PermissionDenied)
                                     << QStringLiteral("permission denied");
    QTest::newRow("device busy") << EBUSY << true << int(Outcome::DeviceBusy) << QStringLiteral("is busy");
    QTest::newRow("device gone") << ENOENT << true << int(Outcome::NoDrive) << QStringLiteral("There is no drive A:");
    QTest::newRow("other error") << EIO << true << int(Outcome::WriteError) << QStringLiteral("cannot be opened");
}

void DisketteWriterTest::reportsOpenFailures()
{
    QFETCH(int, error);
    QFETCH(bool, device);
    QFETCH(int, outcome);
    QFETCH(QString, reason);

    const WriterSandbox box;
    const QByteArray old = imageBytes(mb144, 3);
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), old));

    FaultyTargetIo io;
    io.openError = error;
    if (device)
        io.pretend = blockDevice(mb144);
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result =
        writer.run(requestFor(imageBytes(mb144, 1), box.nativePath(QStringLiteral("drive.img"))), {}, noCancel_);

    QCOMPARE(int(result.outcome), outcome);
    QVERIFY2(result.message.contains(reason, Qt::CaseInsensitive), qPrintable(result.message));
    QVERIFY(!io.wroteAnything());
    QVERIFY(fileBytes(box.path(QStringLiteral("drive.img"))) == old);
}

void DisketteWriterTest::refusalOfTheDiskServiceHasItsOwnOutcome_data()
{
    QTest::addColumn<ServiceAnswer>("answer");
    QTest::addColumn<QByteArray>("group"); // owns the device node
    QTest::addColumn<QStringList>("parts");
    QTest::addColumn<QStringList>("absent");

    const QStringList anyGroup{QStringLiteral("group \""), QStringLiteral("adduser")};
    QTest::newRow("refused by the policy")
        << ServiceAnswer::NotAllowed << QByteArray("floppy")
        << QStringList{QStringLiteral("the system's policy does not let the disk service open it for you"),
                       QStringLiteral("(Not authorized to perform operation)"),
                       QStringLiteral("org.freedesktop.udisks2.open-device"), QStringLiteral("group \"floppy\"")}
        << QStringList{QStringLiteral("desktop session"), QStringLiteral("password was not accepted")};
    // The groups that give away every disk of the machine are never offered.
    QTest::newRow("refused, device of group disk")
        << ServiceAnswer::NotAllowed << QByteArray("disk")
        << QStringList{QStringLiteral("org.freedesktop.udisks2.open-device")} << anyGroup;
    QTest::newRow("refused, device of group root")
        << ServiceAnswer::NotAllowed << QByteArray("root")
        << QStringList{QStringLiteral("org.freedesktop.udisks2.open-device")} << anyGroup;
    QTest::newRow("password not accepted")
        << ServiceAnswer::NotAccepted << QByteArray("disk")
        << QStringList{QStringLiteral("the password was not accepted (Not authorized to perform operation)"),
                       QStringLiteral("Start the writer again and give an administrator's password")}
        << anyGroup + QStringList{QStringLiteral("policy")};
    QTest::newRow("password dialog closed")
        << ServiceAnswer::Dismissed << QByteArray("disk")
        << QStringList{QStringLiteral("no password was given: the question for it was closed without one"),
                       QStringLiteral("Start the writer again and give an administrator's password")}
        << anyGroup + QStringList{QStringLiteral("policy"), QStringLiteral("not accepted")};
    // Refused after asking, where nothing tells a wrong password from none:
    // the message claims neither.
    QTest::newRow("refused after asking, not known why")
        << ServiceAnswer::Unanswered << QByteArray("disk")
        << QStringList{QStringLiteral("either the password was wrong, or the question for it was closed without one"),
                       QStringLiteral("(Not authorized to perform operation)"),
                       QStringLiteral("Start the writer again and give an administrator's password")}
        << anyGroup + QStringList{QStringLiteral("policy"), QStringLiteral("the password was not accepted")};
    // From a terminal, or a session with no agent: how to have the
    // password asked for, and no group to join.
    QTest::newRow("no agent to ask for a password")
        << ServiceAnswer::NoAgent << QByteArray("disk")
        << QStringList{QStringLiteral("no authentication agent runs in this session"),
                       QStringLiteral("(Not authorized to perform operation)"), QStringLiteral("pkttyagent"),
                       QStringLiteral("desktop session"), QStringLiteral("org.freedesktop.udisks2.open-device")}
        << anyGroup + QStringList{QStringLiteral("password was not accepted")};
}

void DisketteWriterTest::refusalOfTheDiskServiceHasItsOwnOutcome()
{
    QFETCH(ServiceAnswer, answer);
    QFETCH(QByteArray, group);
    QFETCH(QStringList, parts);
    QFETCH(QStringList, absent);

    const WriterSandbox box;
    const QByteArray old = imageBytes(mb144, 3);
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), old));

    FaultyTargetIo io;
    io.openError = EACCES;
    io.serviceRefusal = QStringLiteral("Not authorized to perform operation");
    io.refusal = answer;
    TargetInfo device = blockDevice(mb144);
    device.groupName = group;
    io.pretend = device;
    WriteRequest request = requestFor(imageBytes(mb144, 1), box.nativePath(QStringLiteral("drive.img")));
    request.targetDescription = QStringLiteral("TEAC FD-05PUB, /dev/sdb, 1.44 MB");
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result = writer.run(request, {}, noCancel_);

    QCOMPARE(result.outcome, Outcome::NotAllowed);
    QCOMPARE(exitCodeOf(result.outcome), 13);
    const QString start =
        QStringLiteral("The writer was not allowed to use drive A: (TEAC FD-05PUB, /dev/sdb, 1.44 MB)");
    for (const QString& part : parts + QStringList{start, QStringLiteral("Nothing was written.")})
        QVERIFY2(result.message.contains(part), qPrintable(result.message));
    for (const QString& part : absent)
        QVERIFY2(!result.message.contains(part), qPrintable(result.message));
    QVERIFY(!io.wroteAnything());
    QVERIFY(fileBytes(box.path(QStringLiteral("drive.img"))) == old);
}

void DisketteWriterTest::cancelWhileAskedForAPasswordWritesNothing_data()
{
    QTest::addColumn<int>("openError"); // what the open ends with once Cancel was clicked

    // The user clicks Cancel in the writer's window, and then gives the
    // password after all: the device opens, and is still left alone.
    QTest::newRow("password given after Cancel") << 0;
    // The service's answer never comes: the open is given up.
    QTest::newRow("no answer") << EACCES;
}

void DisketteWriterTest::cancelWhileAskedForAPasswordWritesNothing()
{
    QFETCH(int, openError);

    const WriterSandbox box;
    const QByteArray old = imageBytes(mb144, 3);
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), old));
    std::atomic_bool cancel{false};
    QList<bool> said; // what the run said about waiting for the user

    FaultyTargetIo io;
    io.pretend = blockDevice(mb144);
    io.openError = openError;
    io.whileOpening = [&cancel](const ServiceWait& wait) {
        // The service is slow: the agent asks. The user clicks Cancel.
        if (wait.asking)
            wait.asking(true);
        cancel = true;
        QVERIFY(wait.cancelled());
        wait.asking(false);
    };
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result = writer.run(requestFor(imageBytes(mb144, 1), box.nativePath(QStringLiteral("drive.img"))),
                                          {}, cancel, {}, [&said](bool waiting) { said.append(waiting); });

    QCOMPARE(said, (QList<bool>{true, false}));
    QCOMPARE(result.outcome, Outcome::Cancelled);
    QCOMPARE(exitCodeOf(result.outcome), 12);
    QVERIFY2(result.message.endsWith(QStringLiteral("was cancelled. Nothing was written.")),
             qPrintable(result.message));
    QVERIFY(!io.wroteAnything());
    QVERIFY(fileBytes(box.path(QStringLiteral("drive.img"))) == old);
}

void DisketteWriterTest::listedDriveThatIsAFileIsNotWritten()
{
    // A drive that a list of drives names (the disk service's, say) must be
    // a device node: a file there is not a diskette.
    const WriterSandbox box;
    const QByteArray old = imageBytes(mb144, 3);
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), old));
    FaultyTargetIo io;
    WriteRequest request = requestFor(imageBytes(mb144, 1), box.nativePath(QStringLiteral("drive.img")));
    request.deviceOnly = true;
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result = writer.run(request, {}, noCancel_);

    QCOMPARE(result.outcome, Outcome::TargetRefused);
    QVERIFY2(result.message.contains(QStringLiteral("is listed as a floppy drive, but it is not a device node")),
             qPrintable(result.message));
    QVERIFY2(result.message.endsWith(QStringLiteral("Nothing was written.")), qPrintable(result.message));
    QVERIFY(!io.wroteAnything());
    QVERIFY(fileBytes(box.path(QStringLiteral("drive.img"))) == old);
}

void DisketteWriterTest::permissionNeverSuggestsAGroupOfEveryDisk_data()
{
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<bool>("refusedByService");

    for (const char* group : {"root", "disk"}) {
        QTest::addRow("%s, the writer's own open", group) << QByteArray(group) << false;
        QTest::addRow("%s, refused by the disk service", group) << QByteArray(group) << true;
    }
}

// Joining root's group, or "disk", would give the user every disk of the
// machine for the sake of one diskette.
void DisketteWriterTest::permissionNeverSuggestsAGroupOfEveryDisk()
{
    QFETCH(QByteArray, group);
    QFETCH(bool, refusedByService);

    const WriterSandbox box;
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), imageBytes(mb144, 3)));
    FaultyTargetIo io;
    io.openError = EACCES;
    io.pretend = blockDevice(mb144);
    io.pretend->groupName = group;
    if (refusedByService)
        io.serviceRefusal = QStringLiteral("Not authorized to perform operation");
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result =
        writer.run(requestFor(imageBytes(mb144, 1), box.nativePath(QStringLiteral("drive.img"))), {}, noCancel_);

    QCOMPARE(result.outcome, refusedByService ? Outcome::NotAllowed : Outcome::PermissionDenied);
    QVERIFY2(!result.message.contains(QLatin1String("adduser")), qPrintable(result.message));
    QVERIFY2(!result.message.contains(QStringLiteral("\"%1\"").arg(QLatin1String(group))), qPrintable(result.message));
    QVERIFY2(result.message.contains(QLatin1String("administrator")), qPrintable(result.message));
}

void DisketteWriterTest::mountedDisketteIsUnmountedThroughTheService_data()
{
    QTest::addColumn<ServiceAnswer>("answer");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("unmounts");      // the mount really goes from the table
    QTest::addColumn<QByteArray>("sectors"); // sysfs's size of the device; null: none
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("requests"); // unmount requests to the service
    const QByteArray floppy("2880\n");

    QTest::newRow("unmounted") << ServiceAnswer::Done << QString() << true << floppy << int(Outcome::Verified)
                               << QStringLiteral("was unmounted from /media/user/FLOPPY so that it could be written")
                               << 1;
    QTest::newRow("not allowed") << ServiceAnswer::NotAllowed << QStringLiteral("Not authorized") << false << floppy
                                 << int(Outcome::NotAllowed)
                                 << QStringLiteral("mounted at /media/user/FLOPPY, and it could not be unmounted "
                                                   "(Not authorized)")
                                 << 1;
    QTest::newRow("no agent to ask for the password")
        << ServiceAnswer::NoAgent << QStringLiteral("Not authorized") << false << floppy << int(Outcome::NotAllowed)
        << QStringLiteral("could not be unmounted (Not authorized). Unmount it first: the writer never writes to a "
                          "mounted diskette. Start the writer from your desktop session")
        << 1;
    QTest::newRow("in use") << ServiceAnswer::Failed << QStringLiteral("target is busy") << false << floppy
                            << int(Outcome::TargetRefused)
                            << QStringLiteral("mounted at /media/user/FLOPPY, and it could not be unmounted "
                                              "(target is busy)")
                            << 1;
    QTest::newRow("said done, still mounted")
        << ServiceAnswer::Done << QString() << false << floppy << int(Outcome::TargetRefused)
        << QStringLiteral("mounted at /media/user/FLOPPY. Unmount it first") << 1;
    QTest::newRow("no service to ask") << ServiceAnswer::Failed << QString() << false << floppy
                                       << int(Outcome::TargetRefused)
                                       << QStringLiteral("mounted at /media/user/FLOPPY. Unmount it first") << 1;
    // A mapping that names a hard disk keeps its file systems mounted.
    QTest::newRow("larger than a diskette: never unmounted")
        << ServiceAnswer::Done << QString() << true << QByteArray("15630336\n") << int(Outcome::TargetRefused)
        << QStringLiteral("more than any diskette") << 0;
    QTest::newRow("capacity unknown: never unmounted")
        << ServiceAnswer::Done << QString() << true << QByteArray() << int(Outcome::TargetRefused)
        << QStringLiteral("mounted at /media/user/FLOPPY. Unmount it first") << 0;
}

void DisketteWriterTest::mountedDisketteIsUnmountedThroughTheService()
{
    QFETCH(ServiceAnswer, answer);
    QFETCH(QString, detail);
    QFETCH(bool, unmounts);
    QFETCH(QByteArray, sectors);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    QFETCH(int, requests);

    const WriterSandbox box;
    const QByteArray old = imageBytes(mb144, 3);
    const QByteArray image = imageBytes(mb144, 1);
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), old));
    const QString mountInfo = box.path(QStringLiteral("mountinfo"));
    QVERIFY(writeFile(mountInfo, "36 25 8:16 / /media/user/FLOPPY rw - vfat /dev/sdb rw\n"));
    if (!sectors.isNull()) {
        QVERIFY(QDir(box.path(QStringLiteral("sys/dev/block"))).mkpath(QStringLiteral("8:16")));
        QVERIFY(writeFile(box.path(QStringLiteral("sys/dev/block/8:16/size")), sectors));
    }

    FakeDriveService service;
    service.unmountAnswer = {answer, {"/media/user/FLOPPY"}, detail};
    if (unmounts)
        service.onUnmount = [&mountInfo] { writeFile(mountInfo, {}); };
    FaultyTargetIo io;
    io.pretend = blockDevice(mb144, {8, 16});
    QStringList notices;
    DisketteWriter writer(io, box.environment().mounts, &service);
    const WriteResult result = writer.run(requestFor(image, box.nativePath(QStringLiteral("drive.img"))), {}, noCancel_,
                                          [&notices](const QString& notice) { notices.append(notice); });

    QCOMPARE(service.unmountRequests.load(), requests);
    QCOMPARE(int(result.outcome), outcome);
    QVERIFY2(result.message.contains(reason), qPrintable(result.message));
    if (result.succeeded()) {
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().contains(reason));
        QVERIFY(fileBytes(box.path(QStringLiteral("drive.img"))) == image);
    } else {
        QVERIFY(result.message.contains(QLatin1String("Nothing was written")));
        QVERIFY(!io.wroteAnything());
        QVERIFY(fileBytes(box.path(QStringLiteral("drive.img"))) == old);
    }
}

void DisketteWriterTest::reportsIoFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    // What the target's first sector holds afterwards: the image's, the
    // cleared one, or the old diskette's (when nothing was written).
    QTest::addColumn<QString>("firstSector");

    // A short write is no failure in itself: the rest is written after it.
    QTest::newRow("short write, then the rest")
        << int(Fault::ShortWriteOnce) << qint64(0) << 0 << int(Outcome::Verified) << QStringLiteral("verified")
        << QStringLiteral("image");
    QTest::newRow("short write at the diskette's end")
        << int(Fault::WritesStop) << qint64(100000) << 0 << int(Outcome::WriteError)
        << QStringLiteral("Short write: drive A: (%1) took no more bytes at byte 100000 (sector 196 of 2880)")
        << QStringLiteral("blank");
    QTest::newRow("write error") << int(Fault::WriteFails) << qint64(200000) << EIO << int(Outcome::WriteError)
                                 << QStringLiteral("failed at byte 184320 (sector 361 of 2880): ")
                                        + qt_error_string(EIO)
                                 << QStringLiteral("blank");
    QTest::newRow("write error in the first sector")
        << int(Fault::WriteFails) << qint64(0) << EIO << int(Outcome::WriteError)
        << QStringLiteral("failed at byte 0 (sector 1 of 2880): %2. The diskette may be damaged or not formatted; "
                          "try another one. Nothing was written.")
               .arg(qt_error_string(EIO))
        << QStringLiteral("old");
    QTest::newRow("write-protected while writing")
        << int(Fault::WriteFails) << qint64(200000) << EROFS << int(Outcome::WriteProtected)
        << QStringLiteral("write-protected") << QStringLiteral("blank");
    QTest::newRow("diskette taken out while writing")
        << int(Fault::WriteFails) << qint64(200000) << ENOMEDIUM << int(Outcome::NoDiskette)
        << QStringLiteral("taken out") << QStringLiteral("blank");
    QTest::newRow("diskette full") << int(Fault::DeviceWriteFails) << qint64(200000) << ENOSPC
                                   << int(Outcome::WriteError)
                                   << QStringLiteral("The diskette in drive A: (%1) ended at byte 184320")
                                   << QStringLiteral("blank");
    QTest::newRow("file system of the file full")
        << int(Fault::WriteFails) << qint64(200000) << ENOSPC << int(Outcome::WriteError)
        << QStringLiteral("The file system that holds the file for drive A: (%1) is full (at byte 184320")
        << QStringLiteral("blank");
    // The kernel's answer for a read-only device that was opened for
    // writing: a write-protected diskette, not a damaged one.
    QTest::newRow("device refuses the write")
        << int(Fault::DeviceWriteFails) << qint64(200000) << EPERM << int(Outcome::WriteProtected)
        << QStringLiteral("is write-protected (found at byte 184320") << QStringLiteral("blank");
    QTest::newRow("device denies the write")
        << int(Fault::DeviceWriteFails) << qint64(200000) << EACCES << int(Outcome::WriteProtected)
        << QStringLiteral("Slide its write-protect") << QStringLiteral("blank");
    QTest::newRow("bad sector of a drive still there")
        << int(Fault::DeviceWriteFails) << qint64(200000) << EIO << int(Outcome::WriteError)
        << QStringLiteral("may be damaged or not formatted") << QStringLiteral("blank");
    // Its node and its sysfs entry went with it.
    QTest::newRow("drive removed while writing")
        << int(Fault::DeviceRemoved) << qint64(200000) << EIO << int(Outcome::NoDiskette)
        << QStringLiteral("Drive A: (%1) was removed while DISK0.DSK was being written to it, at byte 184320 (sector "
                          "361 of 2880). The diskette is incomplete and will not boot.")
        << QStringLiteral("blank");
    QTest::newRow("drive removed while verifying")
        << int(Fault::DeviceRemovedVerifying) << qint64(300000) << EIO << int(Outcome::NoDiskette)
        << QStringLiteral("was removed while DISK0.DSK was being verified on it, at byte 294912")
        << QStringLiteral("image");
    QTest::newRow("flush fails") << int(Fault::FlushFails) << qint64(0) << EIO << int(Outcome::WriteError)
                                 << QStringLiteral("flushing") << QStringLiteral("blank");
    // A diskette that does not verify is made unbootable.
    QTest::newRow("read error") << int(Fault::ReadFails) << qint64(300000) << EIO << int(Outcome::ReadError)
                                << QStringLiteral("Reading back from drive A: (%1) failed at byte 294912 (sector "
                                                  "577 of 2880): %2. The diskette may be damaged; try another one. "
                                                  "Its first sector was cleared, so it will not boot.")
                                       .arg(QStringLiteral("%1"), qt_error_string(EIO))
                                << QStringLiteral("blank");
    QTest::newRow("diskette taken out while verifying")
        << int(Fault::ReadFails) << qint64(300000) << ENOMEDIUM << int(Outcome::NoDiskette)
        << QStringLiteral("taken out of drive A: (%1) while it was being verified") << QStringLiteral("image");
    QTest::newRow("mismatch") << int(Fault::Corrupt) << qint64(777777) << 0 << int(Outcome::Mismatch)
                              << QStringLiteral("byte 777777 (sector 1520 of 2880) reads back as 0x")
                              << QStringLiteral("blank");
    // The first sector still reads back wrong after it was cleared: the
    // message must not promise that it will not boot.
    QTest::newRow("mismatch in the first sector")
        << int(Fault::Corrupt) << qint64(5) << 0 << int(Outcome::Mismatch)
        << QStringLiteral("byte 5 (sector 1 of 2880) reads back as 0x%1 instead of 0x%2. The diskette may be "
                          "damaged; try another one. Its first sector could not be cleared (it reads back "
                          "otherwise), so it may still boot")
               .arg(QString::number(uchar(~imageBytes(mb144, 1).at(5)), 16).rightJustified(2, QLatin1Char('0')),
                    QString::number(uchar(imageBytes(mb144, 1).at(5)), 16).rightJustified(2, QLatin1Char('0')))
        << QStringLiteral("blank");
    QTest::newRow("cancel while writing")
        << int(Fault::Cancel) << qint64(500000) << 0 << int(Outcome::Cancelled)
        << QStringLiteral("cancelled. The diskette is incomplete and will not boot") << QStringLiteral("blank");
    QTest::newRow("cancel while verifying")
        << int(Fault::CancelVerifying) << qint64(500000) << 0 << int(Outcome::Cancelled)
        << QStringLiteral("was cancelled. The diskette was written but not checked") << QStringLiteral("image");
    QTest::newRow("cancel while a written chunk is retried")
        << int(Fault::CancelInWriteRetry) << qint64(500000) << 0 << int(Outcome::Cancelled)
        << QStringLiteral("Writing DISK0.DSK to drive A: (%1) was cancelled. The diskette is incomplete and will not "
                          "boot.")
        << QStringLiteral("blank");
    // The chunk did not read back: not known good, the diskette must not
    // boot.
    QTest::newRow("cancel while a chunk read back is retried")
        << int(Fault::CancelInReadRetry) << qint64(500000) << 0 << int(Outcome::Cancelled)
        << QStringLiteral("Verifying DISK0.DSK on drive A: (%1) was cancelled after part of the diskette could not be "
                          "read back. Its first sector was cleared, so it will not boot.")
        << QStringLiteral("blank");
    QTest::newRow("cancel while the first track is retried")
        << int(Fault::CancelInTrackRetry) << qint64(0) << 0 << int(Outcome::Cancelled)
        << QStringLiteral("was cancelled. Nothing was written.") << QStringLiteral("old");
}

void DisketteWriterTest::reportsIoFaults()
{
    QFETCH(int, fault);
    QFETCH(qint64, at);
    QFETCH(int, error);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    QFETCH(QString, firstSector);

    const WriterSandbox box;
    const QByteArray target = box.nativePath(QStringLiteral("drive.img"));
    // The diskette held a bootable image before: a failed write must leave
    // either that diskette as it was or no boot sector at all, never an old
    // boot sector in front of new, incomplete data.
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), imageBytes(mb144, 7)));
    const QByteArray image = imageBytes(mb144, 1);

    FaultyTargetIo io;
    std::atomic_bool cancel{false};
    WriteRequest request = requestFor(image, target);
    // Cancel comes while the call that meets the fault is under way.
    const auto cancelInCallAt = [&cancel, at](qint64 offset) {
        if (offset + DisketteWriter::chunkSize > at)
            cancel = true;
    };
    switch (Fault(fault)) {
    case Fault::ShortWriteOnce:
        io.shortWriteOnce = true;
        break;
    case Fault::WritesStop:
        io.writesStopAt = at;
        break;
    case Fault::DeviceWriteFails:
        // A drive that is still there has its entry in sysfs.
        QVERIFY(QDir().mkpath(box.path(QStringLiteral("sys/dev/block/2:0"))));
        Q_FALLTHROUGH();
    case Fault::DeviceRemoved:
        io.pretend = blockDevice(mb144);
        Q_FALLTHROUGH();
    case Fault::WriteFails:
        io.writeFailsAt = at;
        io.writeError = error;
        break;
    case Fault::FlushFails:
        io.flushError = error;
        break;
    case Fault::DeviceRemovedVerifying:
        io.pretend = blockDevice(mb144);
        Q_FALLTHROUGH();
    case Fault::ReadFails:
        io.readFailsAt = at;
        io.readError = error;
        break;
    case Fault::Corrupt:
        io.corruptAt = at;
        break;
    case Fault::Cancel:
        io.beforeWrite = [&cancel, at](qint64 offset) {
            if (offset >= at)
                cancel = true;
        };
        break;
    case Fault::CancelVerifying:
        io.beforeRead = [&cancel, at](qint64 offset) {
            if (offset >= at)
                cancel = true;
        };
        break;
    case Fault::CancelInWriteRetry:
        io.writeFailsAt = at;
        io.writeError = ECANCELED;
        io.beforeWrite = cancelInCallAt;
        break;
    case Fault::CancelInTrackRetry:
        request.unlessStillHolding = DriveRecord::of(QStringLiteral("DISK1.DSK"), imageBytes(mb144, 3), {});
        Q_FALLTHROUGH();
    case Fault::CancelInReadRetry:
        io.readFailsAt = at;
        io.readError = ECANCELED;
        io.beforeRead = cancelInCallAt;
        break;
    }
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result = writer.run(request, {}, cancel);

    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(result.succeeded(), outcome == int(Outcome::Verified));
    const QString expected = reason.contains(QLatin1String("%1")) ? reason.arg(QString::fromUtf8(target)) : reason;
    QVERIFY2(result.message.contains(expected), qPrintable(result.message));
    const QByteArray written = fileBytes(box.path(QStringLiteral("drive.img")));
    const QByteArray expectedFirst = firstSector == QLatin1String("image")   ? image.left(512)
                                     : firstSector == QLatin1String("blank") ? QByteArray(512, '\0')
                                                                             : imageBytes(mb144, 7).left(512);
    QVERIFY(written.left(512) == expectedFirst);
    if (result.succeeded())
        QVERIFY(written == image);
}

void DisketteWriterTest::writesFirstSectorLast()
{
    using Op = FaultyTargetIo::Operation;
    const WriterSandbox box;
    const QByteArray image = imageBytes(mb144, 1);
    FaultyTargetIo io;
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result =
        writer.run(requestFor(image, box.nativePath(QStringLiteral("drive.img")), true), {}, noCancel_);
    QVERIFY2(result.succeeded(), qPrintable(result.message));

    const std::vector<Op> operations = io.operations();
    std::vector<qsizetype> writes;
    for (qsizetype i = 0; i < qsizetype(operations.size()); ++i) {
        if (operations[i].kind == Op::Write)
            writes.push_back(i);
    }
    QVERIFY(writes.size() >= 3);
    const Op& clearing = operations[writes.front()];
    const Op& bootSector = operations[writes.back()];

    // First the old boot sector is cleared...
    QCOMPARE(clearing.offset, 0);
    QVERIFY(clearing.data == QByteArray(512, '\0'));
    // ...then sectors 2..N, in order and without gaps...
    qint64 next = 512;
    for (size_t w = 1; w + 1 < writes.size(); ++w) {
        const Op& write = operations[writes[w]];
        QCOMPARE(write.offset, next);
        QVERIFY(write.data == image.mid(write.offset, write.data.size()));
        next += write.data.size();
    }
    QCOMPARE(next, image.size());
    // ...and the first sector last, each step flushed before the next.
    QCOMPARE(bootSector.offset, 0);
    QVERIFY(bootSector.data == image.left(512));
    auto flushedBetween = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from + 1; i < to; ++i) {
            if (operations[i].kind == Op::Flush)
                return true;
        }
        return false;
    };
    QVERIFY(flushedBetween(writes.front(), writes[1]));
    QVERIFY(flushedBetween(writes[writes.size() - 2], writes.back()));

    // The reading back starts after a last flush and a dropped cache.
    qsizetype firstRead = -1;
    for (qsizetype i = 0; i < qsizetype(operations.size()) && firstRead < 0; ++i) {
        if (operations[i].kind == Op::Read)
            firstRead = i;
    }
    QVERIFY(firstRead > writes.back());
    QVERIFY(flushedBetween(writes.back(), firstRead));
    QCOMPARE(operations[firstRead - 1].kind, Op::DropCache);
}

void DisketteWriterTest::verifyingReadsTheDisketteNotTheCache()
{
    const WriterSandbox box;
    struct statfs where {};
    QCOMPARE(::statfs(QFile::encodeName(box.root()).constData(), &where), 0);
    if (where.f_type == TMPFS_MAGIC || where.f_type == RAMFS_MAGIC)
        QSKIP("The temporary folder is in memory (tmpfs), where a file's cached pages are the file itself.");

    // What was just written is all in the cache; when the reading back
    // begins, none of it may be left there to read instead of the diskette.
    const QByteArray target = box.nativePath(QStringLiteral("drive.img"));
    FaultyTargetIo io;
    qint64 residentAtFirstRead = -1;
    io.beforeRead = [&](qint64) {
        if (residentAtFirstRead < 0)
            residentAtFirstRead = residentPages(target);
    };
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result = writer.run(requestFor(imageBytes(mb144, 1), target, true), {}, noCancel_);

    QVERIFY2(result.succeeded(), qPrintable(result.message));
    QCOMPARE(residentAtFirstRead, qint64(0));
}

void DisketteWriterTest::killedFirstWriteCanBeRunAgain_data()
{
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<bool>("emptyBefore"); // an empty file; otherwise none
    QTest::addColumn<qint64>("killAt");    // the first write at or after this byte

    QTest::newRow("new file, at its first sector") << QStringLiteral("drive.img") << false << qint64(0);
    QTest::newRow("new file, halfway") << QStringLiteral("drive.img") << false << qint64(700000);
    QTest::newRow("new file in a new folder") << QStringLiteral("scratch/drive.img") << false << qint64(18944);
    QTest::newRow("empty file") << QStringLiteral("drive.img") << true << qint64(700000);
}

void DisketteWriterTest::killedFirstWriteCanBeRunAgain()
{
    QFETCH(QString, targetName);
    QFETCH(bool, emptyBefore);
    QFETCH(qint64, killAt);

    const WriterSandbox box;
    const QByteArray target = box.nativePath(targetName);
    const QByteArray image = imageBytes(mb144, 1);
    if (emptyBefore)
        QVERIFY(writeFile(box.path(targetName), {}));

    // The first run is killed, as a user's kill or a crash would end it:
    // in another process, with no chance to tidy up.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        FaultyTargetIo io;
        io.beforeWrite = [killAt, &target](qint64 offset) {
            struct stat info {};
            // The file has the image's size before any byte is written.
            if (::stat(target.constData(), &info) != 0 || info.st_size != mb144)
                ::_exit(3);
            if (offset >= killAt)
                ::raise(SIGKILL);
        };
        const std::atomic_bool cancel{false};
        DisketteWriter writer(io, box.environment().mounts);
        writer.run(requestFor(image, target, !emptyBefore), {}, cancel);
        ::_exit(4); // never reached: the run is killed first
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
             qPrintable(QStringLiteral("the first run ended with status %1").arg(WEXITSTATUS(status))));
    QCOMPARE(QFileInfo(box.path(targetName)).size(), mb144);

    // Run again, the file stands for a diskette of that size.
    PosixTargetIo io;
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult again = writer.run(requestFor(image, target, true), {}, noCancel_);
    QVERIFY2(again.succeeded(), qPrintable(again.message));
    QVERIFY(fileBytes(box.path(targetName)) == image);
}

void DisketteWriterTest::fileWithoutRoomIsRefusedBeforeWriting()
{
    const WriterSandbox box;
    const QByteArray target = box.nativePath(QStringLiteral("drive.img"));
    FaultyTargetIo io;
    io.reserveError = ENOSPC;
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result = writer.run(requestFor(imageBytes(mb144, 1), target, true), {}, noCancel_);

    QCOMPARE(result.outcome, Outcome::TargetRefused);
    QVERIFY2(result.message.contains(QStringLiteral("There is no room for the file for drive A: (%1): the image "
                                                    "needs 1.44 MB")
                                         .arg(QString::fromUtf8(target))),
             qPrintable(result.message));
    QVERIFY(result.message.endsWith(QLatin1String("Nothing was written.")));
    QVERIFY(!io.wroteAnything());
}

void DisketteWriterTest::fileThatCannotGrowIsLeftAsItWas_data()
{
    QTest::addColumn<QString>("targetName");
    QTest::addColumn<bool>("emptyBefore");

    QTest::newRow("new file") << QStringLiteral("drive.img") << false;
    QTest::newRow("new file in a new folder") << QStringLiteral("scratch/drive.img") << false;
    QTest::newRow("empty file") << QStringLiteral("drive.img") << true;
}

void DisketteWriterTest::fileThatCannotGrowIsLeftAsItWas()
{
    QFETCH(QString, targetName);
    QFETCH(bool, emptyBefore);

    const WriterSandbox box;
    if (emptyBefore)
        QVERIFY(writeFile(box.path(targetName), {}));
    const QByteArray target = box.nativePath(targetName);

    // The system's own refusal to give a file its size: a file size limit
    // below the image's, which refuses as a full file system does, only
    // without being one. Its signal would end the test.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit previous {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit limit = previous;
    limit.rlim_cur = 1024 * 1024;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    PosixTargetIo io;
    DisketteWriter writer(io, box.environment().mounts);
    const WriteResult result = writer.run(requestFor(imageBytes(mb144, 1), target, !emptyBefore), {}, noCancel_);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QCOMPARE(result.outcome, Outcome::WriteError);
    QVERIFY2(
        result.message.contains(QLatin1String("cannot be given the image's size (1.44 MB): ") + qt_error_string(EFBIG)),
        qPrintable(result.message));
    QVERIFY(result.message.endsWith(QLatin1String("Nothing was written.")));
    // Nothing of a wrong size is left to refuse the next run: the file made
    // for the run is gone with its folder, an empty one is empty again.
    QCOMPARE(QFileInfo::exists(box.path(targetName)), emptyBefore);
    QCOMPARE(QFileInfo(box.path(targetName)).size(), 0);
    QCOMPARE(QFileInfo::exists(box.path(QStringLiteral("scratch"))), false);
}

QTEST_GUILESS_MAIN(DisketteWriterTest)
#include "diskette_writer_test.moc"
