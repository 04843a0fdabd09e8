// The writer against a drive that fails as real diskettes and drives do: a
// loop device over a FUSE file system of the test's own (fault_device/)
// that fails a sector's writes or reads, drops a sector's writes, reads
// everything as zeros, refuses writes as a write-protected diskette does,
// goes away in the middle, moves 45 KB a second as a USB floppy drive
// does, or takes as long as the test wants over a sector the writer retries
// alone. For each fault: the exit status, the message, and what the
// diskette's sectors hold afterwards; a diskette that is not known good
// never boots. The drive, which caches what it is given, is flushed chunk
// by chunk; an image file is not.
//
// Needs root (FUSE mounts, loop devices, device nodes), as CI runs it;
// elsewhere the program says why it skips.

#include "diskwriter/engine/diskette_writer.h"
#include "diskwriter/engine/posix_target_io.h"
#include "diskwriter/terms/write_outcome.h"
#include "fault_device/fault_device.h"
#include "test_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int timeout = 120000; // generous: sanitizer builds are slow
constexpr int skipped = 77;     // SKIP_RETURN_CODE of this test
constexpr qint64 sectorBytes = 512;

// What a sector holds afterwards.
enum class Holds {
    Image, // the new image's
    Blank, // zeros: the first sector cleared
    Old,   // the old diskette's, as before the run
};

QByteArray expectedSector(Holds holds, const QByteArray& image, const QByteArray& old, int sector)
{
    switch (holds) {
    case Holds::Image:
        return image.mid((sector - 1) * sectorBytes, sectorBytes);
    case Holds::Blank:
        return QByteArray(sectorBytes, '\0');
    case Holds::Old:
        break;
    }
    return old.mid((sector - 1) * sectorBytes, sectorBytes);
}

const QString writerFolderPrefix = QStringLiteral("orvwin-fault-writer-");

// The writer program on drive A: mapped to `drive`, in a folder of its own
// (the image, the settings, the lock folder) that goes with it. A writer
// that still runs then is stopped by its process id: told to end, which
// cancels a writing under way, and killed when it does not. The folder of
// a test that was killed is removed by the next run (removeLeftovers).
class WriterRun {
public:
    WriterRun(const QByteArray& image, const QByteArray& drive, const QByteArray& imagePath,
              const QStringList& options = {QStringLiteral("--close-when-done")})
        : box_(QDir(QDir::tempPath()).filePath(writerFolderPrefix + QStringLiteral("XXXXXX")))
    {
        if (!box_.isValid() || !writeFile(box_.filePath(QStringLiteral("owner")), QByteArray::number(::getpid())))
            return;
        QDir(box_.path()).mkpath(QStringLiteral("DISKS"));
        QDir(box_.path()).mkpath(lockFolder());
        QFile::setPermissions(lockFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!writeFile(box_.filePath(QStringLiteral("DISKS/DISK0.DSK")), image)
            || !writeFile(box_.filePath(QStringLiteral("diskwriter.ini")), "[DRIVES]\nA=" + drive + "\n"))
            return;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockFolder());
        process_.setProcessEnvironment(environment);
        process_.setWorkingDirectory(box_.path());
        process_.start(
            qEnvironmentVariable("ORVWIN_BINARY_DIR") + QStringLiteral("/diskwriter"),
            options
                + QStringList{imagePath.isEmpty() ? QStringLiteral("DISKS\\DISK0.DSK") : QFile::decodeName(imagePath),
                              QStringLiteral("A:")});
        started_ = process_.waitForStarted(timeout);
    }

    ~WriterRun()
    {
        if (process_.state() != QProcess::NotRunning) {
            ::kill(pid_t(process_.processId()), SIGTERM);
            if (!process_.waitForFinished(timeout)) {
                process_.kill();
                process_.waitForFinished(timeout);
            }
        }
        if (box_.isValid())
            removeFolderTree(box_.path());
    }

    WriterRun(const WriterRun&) = delete;
    WriterRun& operator=(const WriterRun&) = delete;

    // Removes the folders of earlier runs whose test process is gone.
    static void removeLeftovers()
    {
        const QDir temp(QDir::tempPath());
        for (const QString& name :
             temp.entryList({writerFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            const pid_t owner = pid_t(fileBytes(temp.filePath(name + QStringLiteral("/owner"))).toLongLong());
            if (owner > 0 && (::kill(owner, 0) == 0 || errno != ESRCH))
                continue;
            removeFolderTree(temp.filePath(name));
        }
    }

    bool running() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }
    QString lockFolder() const { return box_.filePath(QStringLiteral("locks")); }
    // What it has said on standard error so far, and keeps for finish().
    QString errors()
    {
        errors_ += process_.readAllStandardError();
        return QString::fromLocal8Bit(errors_);
    }

    // Waits for the end: the exit status (-1: it did not end by itself), and
    // all it said.
    int finish(QString& message)
    {
        if (!started_)
            return -1;
        const bool ended = process_.state() == QProcess::NotRunning || process_.waitForFinished(timeout);
        message = QString::fromLocal8Bit(process_.readAllStandardOutput()) + errors();
        message = message.trimmed();
        if (!ended || process_.exitStatus() != QProcess::NormalExit)
            return -1;
        return process_.exitCode();
    }

private:
    QTemporaryDir box_;
    QProcess process_;
    QByteArray errors_;
    bool started_ = false;
};

} // namespace

Q_DECLARE_METATYPE(Holds)

class FaultDeviceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachFaultEndsSafely_data();
    void eachFaultEndsSafely();
    void followsTheDriveAtFloppySpeed_data();
    void followsTheDriveAtFloppySpeed();
    void flushesEachChunkToADriveOnly_data();
    void flushesEachChunkToADriveOnly();
    void unreadableImageSaysWhy();
    void cancelStopsARetryBetweenSectors_data();
    void cancelStopsARetryBetweenSectors();

private:
    // Runs the writer program on drive A: mapped to `drive`, writing the
    // test's image or the one at `imagePath`; its exit status, with its
    // result line in `message`.
    int runWriter(const QByteArray& drive, QString& message, const QByteArray& imagePath = {}) const;

    QByteArray image_ = imageBytes(FaultDevice::size, 1);
    QByteArray old_ = imageBytes(FaultDevice::size, 7); // a bootable diskette of before
};

void FaultDeviceTest::initTestCase()
{
    FaultDevice::removeLeftovers();
    WriterRun::removeLeftovers();
}

int FaultDeviceTest::runWriter(const QByteArray& drive, QString& message, const QByteArray& imagePath) const
{
    WriterRun run(image_, drive, imagePath);
    return run.finish(message);
}

void FaultDeviceTest::eachFaultEndsSafely_data()
{
    QTest::addColumn<QByteArray>("faults");   // lines for fault_drive.py's control file
    QTest::addColumn<bool>("readOnly");       // losetup -r: a write-protected diskette
    QTest::addColumn<int>("outcome");         // the exit status
    QTest::addColumn<QStringList>("message"); // what the result line says, in this order
    QTest::addColumn<Holds>("first");         // what sector 1 holds afterwards
    QTest::addColumn<int>("sector");          // and the sector where the fault struck
    QTest::addColumn<Holds>("there");

    const QString drive = QStringLiteral("drive A: (%1)");
    QTest::newRow("a good diskette") << QByteArray() << false << int(Outcome::Verified)
                                     << QStringList{QStringLiteral("DISK0.DSK was written to ") + drive,
                                                    QStringLiteral("and verified")}
                                     << Holds::Image << 2880 << Holds::Image;
    // Named at once, to the sector, with the sectors before it written and
    // no boot sector.
    QTest::newRow("a sector that cannot be written")
        << QByteArray("write-error 361\n") << false << int(Outcome::WriteError)
        << QStringList{QStringLiteral("Writing to ") + drive,
                       QStringLiteral("failed at byte 184320 (sector 361 of 2880): ") + qt_error_string(EIO),
                       QStringLiteral("The diskette is incomplete and will not boot.")}
        << Holds::Blank << 361 << Holds::Old;
    QTest::newRow("the first sector cannot be cleared")
        << QByteArray("write-error 1\n") << false << int(Outcome::WriteError)
        << QStringList{QStringLiteral("failed at byte 0 (sector 1 of 2880)"), QStringLiteral("Nothing was written.")}
        << Holds::Old << 2 << Holds::Old;
    QTest::newRow("a sector that cannot be read")
        << QByteArray("read-error 1234\n") << false << int(Outcome::ReadError)
        << QStringList{QStringLiteral("Reading back from ") + drive,
                       QStringLiteral("failed at byte 631296 (sector 1234 of 2880): ") + qt_error_string(EIO),
                       QStringLiteral("Its first sector was cleared, so it will not boot.")}
        << Holds::Blank << 1234 << Holds::Image;
    QTest::newRow("a sector whose writes are lost")
        << QByteArray("drop 2000\n") << false << int(Outcome::Mismatch)
        << QStringList{QStringLiteral("The diskette in ") + drive,
                       QStringLiteral("byte 1023488 (sector 2000 of 2880) reads back as"),
                       QStringLiteral("Its first sector was cleared, so it will not boot.")}
        << Holds::Blank << 2000 << Holds::Old;
    QTest::newRow("everything reads as zeros")
        << QByteArray("zeros 1\n") << false << int(Outcome::Mismatch)
        << QStringList{QStringLiteral("(sector 1 of 2880) reads back as 0x00"),
                       QStringLiteral("Its first sector was cleared, so it will not boot.")}
        << Holds::Blank << 2880 << Holds::Image;
    QTest::newRow("a write-protected diskette")
        << QByteArray() << true << int(Outcome::WriteProtected)
        << QStringList{QStringLiteral("The diskette in ") + drive,
                       QStringLiteral("is write-protected. Slide its write-protect tab"),
                       QStringLiteral("Nothing was written.")}
        << Holds::Old << 2880 << Holds::Old;
    // Unplugged in the middle of the writing: its node goes, and every
    // request fails.
    QTest::newRow("the drive removed while writing")
        << QByteArray("gone-node NODE\ngone-after 400000\n") << false << int(Outcome::NoDiskette)
        << QStringList{QStringLiteral("Drive A: (%1) was removed while DISK0.DSK was being written to it, at byte "
                                      "387072 (sector 757 of 2880)."),
                       QStringLiteral("The diskette is incomplete and will not boot.")}
        << Holds::Blank << 756 << Holds::Image;
}

void FaultDeviceTest::eachFaultEndsSafely()
{
    QFETCH(QByteArray, faults);
    QFETCH(bool, readOnly);
    QFETCH(int, outcome);
    QFETCH(QStringList, message);
    QFETCH(Holds, first);
    QFETCH(int, sector);
    QFETCH(Holds, there);

    const FaultDevice device(old_, readOnly);
    QVERIFY2(device.failure().isEmpty(), qPrintable(device.failure()));
    QByteArray lines = faults;
    lines.replace("NODE", device.node());
    if (!lines.isEmpty())
        QVERIFY(device.steer(lines));

    QString said;
    const int status = runWriter(device.node(), said);
    said = said.mid(said.indexOf(QLatin1String("diskwriter: "))); // the result line, without the toolkit's notes
    std::printf("INFO: %s: exit %d: %s\n", QTest::currentDataTag(), status, qPrintable(said));
    QCOMPARE(status, outcome);
    qsizetype from = 0;
    for (const QString& part : message) {
        const QString expected = part.contains(QLatin1String("%1")) ? part.arg(QFile::decodeName(device.node())) : part;
        const qsizetype at = said.indexOf(expected, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("\"%1\" not in: %2").arg(expected, said)));
        from = at + expected.size();
    }
    QVERIFY2(device.sector(1) == expectedSector(first, image_, old_, 1), "sector 1");
    QVERIFY2(device.sector(sector) == expectedSector(there, image_, old_, sector), qPrintable(QString::number(sector)));
    if (outcome == int(Outcome::Verified))
        QVERIFY(device.bytes() == image_);
}

void FaultDeviceTest::followsTheDriveAtFloppySpeed_data()
{
    QTest::addColumn<int>("phase"); // the WritePhase in which Cancel is clicked

    QTest::newRow("writing") << int(WritePhase::Writing);
    // Written at full speed, read back at the drive's pace.
    QTest::newRow("verifying") << int(WritePhase::Verifying);
}

// At a USB floppy drive's pace, what the progress shows is what the drive
// has received (or sent, when verifying), and a Cancel stops the run within
// the chunk under way. Cancelled while writing, the diskette is left
// without a boot sector, and nothing of the old diskette was read to write
// the new one.
void FaultDeviceTest::followsTheDriveAtFloppySpeed()
{
    QFETCH(int, phase);
    const bool verifying = WritePhase(phase) == WritePhase::Verifying;
    constexpr qint64 floppyRate = 46080; // 45 KB a second

    const FaultDevice device(old_);
    QVERIFY2(device.failure().isEmpty(), qPrintable(device.failure()));
    if (!verifying)
        QVERIFY(device.steer("rate 46080\n"));

    WriteRequest request;
    request.image = image_;
    request.targetPath = device.node();
    request.imageName = QStringLiteral("DISK0.DSK");
    request.driveName = QStringLiteral("A:");
    PosixTargetIo io;
    DisketteWriter writer(io, MountSources{});
    std::atomic_bool cancel{false};
    std::atomic<qint64> shown{-1}; // bytes of the phase that the progress shows
    QStringList unlike;            // progress that is not what the drive has done
    qint64 readBefore = -1;        // what the drive had sent when verifying began
    WriteResult result;
    std::thread worker([&] {
        result = writer.run(
            request,
            [&](WritePhase at, qint64 done, qint64) {
                if (at == WritePhase::Writing) {
                    // The cleared first sector came before everything
                    // counted but the start.
                    const qint64 received = device.written() - (done > 0 ? sectorBytes : 0);
                    if (received != done)
                        unlike.append(QStringLiteral("%1 shown, %2 received").arg(done).arg(received));
                    // All written: the reading back comes next.
                    if (done == FaultDevice::size) {
                        readBefore = device.readBytes();
                        if (verifying)
                            device.steer(QByteArray("rate ") + QByteArray::number(floppyRate) + '\n');
                    }
                } else {
                    // Verifying counts on from the whole image.
                    const qint64 sent = device.readBytes() - readBefore;
                    if (sent != done - FaultDevice::size)
                        unlike.append(QStringLiteral("%1 shown, %2 sent").arg(done - FaultDevice::size).arg(sent));
                }
                if (at == WritePhase(phase))
                    shown = done - (verifying ? FaultDevice::size : 0);
            },
            cancel);
    });
    // Two seconds' worth of the drive's work.
    QElapsedTimer clock;
    clock.start();
    while (shown.load() < 2 * floppyRate && clock.elapsed() < timeout)
        QThread::msleep(20);
    const auto drive = [&] { return verifying ? device.readBytes() : device.written(); };
    const qint64 atCancel = drive();
    cancel = true;
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    worker.join();
    const qint64 cancelTook = sinceCancel.elapsed();
    const qint64 afterCancel = drive() - atCancel;
    std::printf("INFO: %s: %lld bytes shown at Cancel; Cancel took %lld ms, the drive moved %lld bytes after it\n",
                QTest::currentDataTag(), static_cast<long long>(shown.load()), static_cast<long long>(cancelTook),
                static_cast<long long>(afterCancel));

    QVERIFY2(unlike.isEmpty(), qPrintable(unlike.join(QStringLiteral("; "))));
    QCOMPARE(int(result.outcome), int(Outcome::Cancelled));
    // At most the chunk under way: under a second at 45 KB a second.
    QVERIFY2(afterCancel <= DisketteWriter::chunkSize, qPrintable(QString::number(afterCancel)));
    if (verifying) {
        QVERIFY2(result.message.contains(QLatin1String("written but not checked")), qPrintable(result.message));
        QVERIFY(device.bytes() == image_);
    } else {
        QVERIFY2(result.message.contains(QLatin1String("will not boot")), qPrintable(result.message));
        QVERIFY(device.sector(1) == QByteArray(sectorBytes, '\0'));
        // Writing never read the old diskette (no sector of it around a
        // chunk that does not fill the system's pages).
        QCOMPARE(device.readBytes(), 0);
    }
}

void FaultDeviceTest::flushesEachChunkToADriveOnly_data()
{
    QTest::addColumn<bool>("drive"); // the loop device; else the file under it, a regular file

    QTest::newRow("a drive with a write cache") << true;
    QTest::newRow("an image file") << false;
}

// A drive with a write cache takes a chunk at once and puts it on the
// diskette later: each chunk is flushed to it before the next is written,
// so that the progress shows what the diskette holds and a Cancel stops
// within a chunk of it. An image file is flushed only around its first
// sector, never chunk by chunk.
void FaultDeviceTest::flushesEachChunkToADriveOnly()
{
    QFETCH(bool, drive);

    const FaultDevice device(old_);
    QVERIFY2(device.failure().isEmpty(), qPrintable(device.failure()));
    if (drive) {
        // What the drive row rests on: the loop device passes its cache
        // flushes on to the file under it, where they are counted.
        const QString cache =
            QStringLiteral("/sys/block/%1/queue/write_cache").arg(QString::fromLatin1(device.loopDevice().mid(5)));
        QCOMPARE(fileBytes(cache).trimmed(), QByteArray("write back"));
    }

    WriteRequest request;
    request.image = image_;
    request.targetPath = drive ? device.node() : device.file();
    request.imageName = QStringLiteral("DISK0.DSK");
    request.driveName = QStringLiteral("A:");
    PosixTargetIo io;
    DisketteWriter writer(io, MountSources{});
    const std::atomic_bool cancel{false};
    QList<qint64> synced; // the drive's flushes so far, as each chunk is shown written
    const WriteResult result = writer.run(
        request,
        [&](WritePhase phase, qint64 done, qint64) {
            if (phase == WritePhase::Writing && done > 0 && done < FaultDevice::size)
                synced.append(device.synced());
        },
        cancel);
    std::printf("INFO: %s: %lld chunks; flushes by the first %lld, by the last %lld, in all %lld\n",
                QTest::currentDataTag(), static_cast<long long>(synced.size()),
                static_cast<long long>(synced.value(0, -1)),
                static_cast<long long>(synced.value(synced.size() - 1, -1)), static_cast<long long>(device.synced()));
    QVERIFY2(result.succeeded(), qPrintable(result.message));
    QVERIFY(device.bytes() == image_);

    QCOMPARE(synced.size(), qsizetype(FaultDevice::size / DisketteWriter::chunkSize));
    QStringList wrong;
    for (qsizetype chunk = 1; chunk < synced.size(); ++chunk) {
        const qint64 flushes = synced.at(chunk) - synced.at(chunk - 1);
        if (drive ? flushes < 1 : flushes != 0)
            wrong.append(QStringLiteral("chunk %1: %2 flushes").arg(chunk + 1).arg(flushes));
    }
    QVERIFY2(
        wrong.isEmpty(),
        qPrintable(
            QStringLiteral("%1 chunks wrong: %2").arg(wrong.size()).arg(wrong.mid(0, 3).join(QStringLiteral(", ")))));
}

// An image on a damaged CD: the system's error, and what to do about it.
void FaultDeviceTest::unreadableImageSaysWhy()
{
    const FaultDevice cd(image_);
    QVERIFY2(cd.failure().isEmpty(), qPrintable(cd.failure()));
    QVERIFY(cd.steer("read-error 2000\n"));
    const QString drive = cd.folder() + QStringLiteral("/DRIVEA.IMG");
    QVERIFY(writeFile(drive, old_));

    QString said;
    QCOMPARE(runWriter(QFile::encodeName(drive), said, cd.file()), int(Outcome::ImageRefused));
    QVERIFY2(said.contains(QStringLiteral("could not be read: reading it failed after ")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral(" bytes: ") + qt_error_string(EIO)
                           + QStringLiteral(". The CD that holds "
                                            "it may be damaged")),
             qPrintable(said));
    QVERIFY2(said.endsWith(QLatin1String("Nothing was written.")), qPrintable(said));
    QVERIFY(fileBytes(drive) == old_);
}

void FaultDeviceTest::cancelStopsARetryBetweenSectors_data()
{
    QTest::addColumn<QByteArray>("kind");      // what is retried: "write" or "read"
    QTest::addColumn<int>("bad");              // the bad sector: the last of its chunk
    QTest::addColumn<QByteArrayList>("after"); // the drive's requests after the chunk failed
    QTest::addColumn<QString>("message");

    // Sectors 361 to 396 are one chunk, 1225 to 1260 another. The retry
    // stalls on the chunk's second sector.
    QTest::newRow("writing") << QByteArray("write") << 396 << QByteArrayList{"write 361 1 ok", "write 362 1 ok"}
                             << QStringLiteral("Writing DISK0.DSK to drive A: (%1) was cancelled. The diskette is "
                                               "incomplete and will not boot.");
    // Part of the diskette did not read back: its first sector is cleared
    // and checked, as after a failed verification.
    QTest::newRow("verifying") << QByteArray("read") << 1260
                               << QByteArrayList{"read 1225 1 ok", "read 1226 1 ok", "write 1 1 ok", "read 1 1 ok"}
                               << QStringLiteral("Verifying DISK0.DSK on drive A: (%1) was cancelled after part of "
                                                 "the diskette could not be read back. Its first sector was "
                                                 "cleared, so it will not boot.");
}

// A chunk that fails with a bad sector is retried one sector at a time, and
// on a bad diskette each sector can take the drive's whole retry time: the
// fault device holds the retry's second sector until the test lets it go,
// and Ctrl-C comes meanwhile. The writer stops after that sector, never
// reaching the bad one, ends as cancelled (not as a failure at a sector),
// leaves no boot sector, and frees the drive.
void FaultDeviceTest::cancelStopsARetryBetweenSectors()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, bad);
    QFETCH(QByteArrayList, after);
    QFETCH(QString, message);
    const int first = bad - 35;

    const FaultDevice device(old_);
    QVERIFY2(device.failure().isEmpty(), qPrintable(device.failure()));
    QVERIFY(
        device.steer(kind + "-error " + QByteArray::number(bad) + "\nstall " + QByteArray::number(first + 1) + '\n'));
    WriterRun writer(image_, device.node(), {}, {QStringLiteral("--no-window")});
    // Whatever happens, the stalled request goes on before the writer is
    // stopped and the device taken down.
    const auto release = qScopeGuard([&device] { device.steer("clear 1\n"); });

    QTRY_VERIFY_WITH_TIMEOUT(device.stalled() || !writer.running(), timeout);
    QVERIFY2(device.stalled(), qPrintable(writer.errors()));
    QCOMPARE(::kill(pid_t(writer.processId()), SIGINT), 0);
    // The writer says so once it has set its Cancel; only then does the
    // drive finish the stalled sector.
    QTRY_VERIFY_WITH_TIMEOUT(writer.errors().contains(QLatin1String("Cancelling...")) || !writer.running(), timeout);
    QVERIFY(device.steer("go 1\n"));

    QString said;
    const int status = writer.finish(said);
    const QByteArrayList log = device.log();
    qsizetype failed = log.size(); // after the last request that failed
    while (failed > 0 && !log.at(failed - 1).endsWith(" EIO"))
        --failed;
    std::printf("INFO: %s: exit %d: %s\nINFO: the drive's requests from the failure on: %s\n", QTest::currentDataTag(),
                status, qPrintable(said.mid(said.lastIndexOf(QLatin1String("diskwriter: ")))),
                log.mid(qMax(failed - 1, 0)).join(", ").constData());
    QCOMPARE(status, int(Outcome::Cancelled));
    QVERIFY2(said.endsWith(message.arg(QFile::decodeName(device.node()))), qPrintable(said));

    // The chunk failed as a whole, then two of its sectors were retried
    // alone before the Cancel was seen, and the bad sector never was;
    // nothing after it was asked for.
    QVERIFY2(failed > 0 && log.at(failed - 1).startsWith(kind + ' '), log.join(", ").constData());
    QCOMPARE(log.mid(failed), after);

    QVERIFY2(device.sector(1) == QByteArray(sectorBytes, '\0'), "sector 1");
    QVERIFY2(device.sector(first + 1) == image_.mid(qint64(first) * sectorBytes, sectorBytes), "the stalled sector");
    if (kind == "write")
        QVERIFY2(device.sector(bad + 1) == old_.mid(qint64(bad) * sectorBytes, sectorBytes), "after the bad chunk");
    else
        QVERIFY(device.bytes().mid(sectorBytes) == image_.mid(sectorBytes));
    // The drive is free for the next writer: its lock is gone.
    QVERIFY2(QDir(writer.lockFolder()).entryList(QDir::Files).isEmpty(),
             qPrintable(QDir(writer.lockFolder()).entryList(QDir::Files).join(QLatin1Char(' '))));
}

namespace {

// Waits for the lock as the other tests that share it do (flock -w): in the
// kernel's queue, not by asking again every second, which loses every turn
// to the runs that wait there. The alarm, whose handler is installed without
// SA_RESTART, ends the wait with EINTR.
bool waitForLock(int fd, unsigned seconds)
{
    struct sigaction wake {};
    wake.sa_handler = [](int) {};
    struct sigaction before {};
    ::sigaction(SIGALRM, &wake, &before);
    ::alarm(seconds);
    const bool taken = ::flock(fd, LOCK_EX) == 0;
    ::alarm(0);
    ::sigaction(SIGALRM, &before, nullptr);
    return taken;
}

} // namespace

int main(int argc, char** argv)
{
    if (::geteuid() != 0) {
        std::printf("SKIP: this test needs root: it mounts a FUSE file system of its own and attaches a loop "
                    "device over it. CI runs it as root.\n");
        return skipped;
    }
    // The loop devices' events reach every udisks daemon on the machine, and
    // their numbers are soon reused: the test with the real udisks2 and this
    // one take turns, by the same lock of the machine (held until the end;
    // closed in every program started meanwhile).
    const int turn = ::open("/run/lock/orvwin-udisks-system-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (turn >= 0 && !waitForLock(turn, 900)) {
        std::printf("FAIL: another run of the loop-device tests holds the lock for too long\n");
        return 1;
    }
    // An event loop for the writers the test starts: what they say, and
    // when they end, comes through it.
    QCoreApplication application(argc, argv);
    FaultDeviceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "fault_device_test.moc"
