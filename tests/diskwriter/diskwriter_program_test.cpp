// The program itself, started as the companion starts it: `diskwriter
// IMAGE DRIVE` in the CD's folder, with diskwriter.ini mapping the drives
// to files. Its exit status tells the outcome; a refused run leaves the
// target as it was. Its command line is its own: the toolkit reads none of
// it, and --help needs no display. Run with nobody to ask, it refuses to
// write over the diskette just written for another image, unless told to
// overwrite.

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/terms/write_outcome.h"
#include "diskwriter_fixture.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the built diskwriter as a child process and judges it from outside, by its exit status, its
// printed text and the bytes of the target file. Before each test init() builds a new sandbox with
// images and settings; a test adds what it needs, launches the program through start(), waits for
// it to end and compares. The tests share only the program's path, the image contents and the
// current sandbox. The files a test needs must be in place before start(), since the program may
// read them at once.
constexpr qint64 kb720 = 737280;
// Twice kb720, so an image of this size cannot fit a target of the smaller one.
constexpr qint64 mb144 = 1474560;
constexpr int timeout = 60000; // generous: sanitizer builds are slow

} // namespace

class DiskwriterProgramTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writesVerifiesAndCloses_data();
    void writesVerifiesAndCloses();
    void staysOpenAfterSuccessUntilClosed();
    void refusesWithItsExitStatus_data();
    void refusesWithItsExitStatus();
    void helpNeedsNoDisplay();
    void usageErrorNeedsNoDisplay();
    void lockPathTakenByAFifoIsRefusedAtOnce();
    void closingWhenDoneRefusesADisketteNotSwapped();

private:
    // Starts the writer in the sandbox, locks in the sandbox too.
    void start(QProcess& process, const QStringList& arguments, bool closeByEnvironment = false,
               bool display = true) const;

    QString program_;
    // Replaced by init() for each test and each data row, so nothing a run writes, locks or
    // records in the sandbox reaches the next one.
    std::unique_ptr<WriterSandbox> box_;
    // The contents of the images that init() makes. Targets and images that must be told apart
    // from it are made with another second argument, 3 or 6.
    QByteArray image_ = imageBytes(mb144, 2);
};

// A failure here makes Qt Test skip all the test functions, so a missing program is reported once.
// With ORVWIN_BINARY_DIR unset the path becomes /diskwriter, and the message shows it.
void DiskwriterProgramTest::initTestCase()
{
    program_ = qEnvironmentVariable("ORVWIN_BINARY_DIR") + QStringLiteral("/diskwriter");
    QVERIFY2(QFileInfo(program_).isExecutable(), qPrintable(program_));
}

// Qt Test calls this before each test function and again before each data row. It leaves the
// scratch folder absent on purpose: tests that need an old target make it themselves, and the
// successful writes show that the program creates it.
void DiskwriterProgramTest::init()
{
    box_ = std::make_unique<WriterSandbox>();
    QVERIFY(QDir(box_->root()).mkdir(QStringLiteral("DISKS")));
    QVERIFY(writeFile(box_->path(QStringLiteral("DISKS/DISK0.DSK")), image_));
    QVERIFY(writeFile(box_->path(QStringLiteral("DISKS/MY DISK.DSK")), image_));
    // Names that the toolkit would once have read as its own options.
    QVERIFY(writeFile(box_->path(QStringLiteral("-platform offscreen DISK0.DSK")), image_));
    // A name beyond ASCII, as the file system spells it in UTF-8...
    QVERIFY(writeFile(box_->path(QStringLiteral("DISKS/\u00ff\u00fe\u00e9.DSK")), image_));
    // ...and one spelt in the CD's Windows-1252 bytes ("\u00c0\u00c9.DSK").
    const QByteArray ansiName = box_->nativePath(QStringLiteral("DISKS/")) + "\xc0\xc9.DSK";
    // The name is created with system calls because its bytes C0 C9 are not valid UTF-8, so a
    // QString path encoded as UTF-8 could not produce them. O_EXCL makes the call fail if the name
    // already exists.
    const int fd = ::open(ansiName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    // Comparing with the full size also catches a short write, which would leave a truncated image
    // behind.
    QCOMPARE(::write(fd, image_.constData(), size_t(image_.size())), ssize_t(image_.size()));
    ::close(fd);
    // The sample CD's mapping: a scratch folder that does not exist yet.
    QVERIFY(box_->writeSettings("A=scratch\\DRIVEA.IMG\nB=one\\two\\DRIVEB.IMG\n"));
}

// The checks in here return only from this helper: if the program does not start, the failure is
// recorded but the calling test goes on to its next line.
void DiskwriterProgramTest::start(QProcess& process, const QStringList& arguments, bool closeByEnvironment,
                                  bool display) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        // The platform choice and both display names go, so that a desktop session running the
        // tests cannot lend the child a display.
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
    }
    // Keeps the child's locks apart from those of a real session, and puts them where the FIFO
    // test expects the lock file.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), box_->path(QStringLiteral("locks")));
    // Removed first because the tester's own environment may set it;
    // staysOpenAfterSuccessUntilClosed would then see the program close by itself.
    environment.remove(QStringLiteral("DISKWRITER_CLOSE_WHEN_DONE"));
    if (closeByEnvironment)
        environment.insert(QStringLiteral("DISKWRITER_CLOSE_WHEN_DONE"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The image arguments are relative, such as DISKS\DISK0.DSK, and are meant from the sandbox's
    // root.
    process.setWorkingDirectory(box_->root());
    // The arguments go as a list with no shell between, so backslashes, spaces and an empty
    // argument arrive unchanged.
    process.start(program_, arguments);
    QVERIFY(process.waitForStarted(timeout));
}

void DiskwriterProgramTest::writesVerifiesAndCloses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("closeByEnvironment");
    QTest::addColumn<QString>("shown"); // the image's name in the result line

    QTest::newRow("--close-when-done") << QStringList{QStringLiteral("--close-when-done"),
                                                      QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")}
                                       << false << QStringLiteral("DISK0.DSK");
    QTest::newRow("switch in the environment")
        << QStringList{QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")} << true << QStringLiteral("DISK0.DSK");
    // The file on the disk is DISKS/DISK0.DSK; the result line repeats the name as it was typed,
    // in lower case.
    QTest::newRow("path in another case")
        << QStringList{QStringLiteral("--close-when-done"), QStringLiteral("disks\\disk0.dsk"), QStringLiteral("a:")}
        << false << QStringLiteral("disk0.dsk");
    // The last argument is the drive and those before it are joined with a space: DISKS\MY and
    // DISK.DSK become DISKS\MY DISK.DSK.
    QTest::newRow("name with a space, split")
        << QStringList{QStringLiteral("--close-when-done"), QStringLiteral("DISKS\\MY"), QStringLiteral("DISK.DSK"),
                       QStringLiteral("A:")}
        << false << QStringLiteral("MY DISK.DSK");
    // As the companion passes them, which never adds an option: the toolkit
    // must not take "-platform offscreen" for its own.
    QTest::newRow("toolkit options in the image name")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("DISK0.DSK"),
                       QStringLiteral("A:")}
        << true << QStringLiteral("-platform offscreen DISK0.DSK");
    // The companion passes text; on the way it becomes the local encoding.
    QTest::newRow("name beyond ASCII") << QStringList{QStringLiteral("DISKS\\\u00ff\u00fe\u00e9.DSK"),
                                                      QStringLiteral("A:")}
                                       << true << QStringLiteral("\u00ff\u00fe\u00e9.DSK");
    // Needs two steps at once: the file's bytes C0 C9 are the capital letters in Windows-1252,
    // while the argument has the small ones. The result line again keeps the typed spelling.
    QTest::newRow("name beyond ASCII, spelt in Windows-1252 on the disk")
        << QStringList{QStringLiteral("DISKS\\\u00e0\u00e9.dsk"), QStringLiteral("A:")} << true
        << QStringLiteral("\u00e0\u00e9.dsk");
}

void DiskwriterProgramTest::writesVerifiesAndCloses()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, closeByEnvironment);
    QFETCH(QString, shown);

    QProcess process;
    start(process, arguments, closeByEnvironment);
    QVERIFY(process.waitForFinished(timeout));
    // Read before the exit code is checked, so that a failing row can show what the program
    // complained about.
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, errors.constData());
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    QVERIFY2(output.startsWith(QStringLiteral("diskwriter: %1 was written to drive A: (").arg(shown)),
             qPrintable(output));
    QVERIFY(output.contains(QLatin1String("verified")));
    // The whole target is compared, so the program's own word that it verified the write is not
    // all the test relies on. The file's folder did not exist before the run.
    QVERIFY(fileBytes(box_->path(QStringLiteral("scratch/DRIVEA.IMG"))) == image_);
}

void DiskwriterProgramTest::staysOpenAfterSuccessUntilClosed()
{
    QProcess process;
    start(process, {QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")});
    QByteArray output;
    // The macro evaluates its expression again until it holds or time runs out. Each read returns
    // only new bytes, so they are gathered in output; a word that arrives as "veri" and then
    // "fied" is still found.
    QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput()).contains("verified"), timeout);
    QVERIFY(fileBytes(box_->path(QStringLiteral("scratch/DRIVEA.IMG"))) == image_);
    // The result is on the screen with its Close button; the window waits
    // for the user.
    QCOMPARE(process.state(), QProcess::Running);
    // Only asks the program to end; the test then checks that it does, not with which status.
    process.terminate();
    QVERIFY(process.waitForFinished(timeout));
}

void DiskwriterProgramTest::refusesWithItsExitStatus_data()
{
    QTest::addColumn<QString>("imageName"); // made in DISKS unless empty
    QTest::addColumn<QByteArray>("image");  // null: no image file
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QByteArray>("target"); // scratch/DRIVEA.IMG beforehand; null: none
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");

    // A valid target of the full size whose contents differ from the image, so a write that should
    // have been refused would show in the comparison.
    const QByteArray old = imageBytes(mb144, 6);
    const int imageRefused = int(Outcome::ImageRefused);
    QTest::newRow("missing image") << QStringLiteral("NONE.DSK") << QByteArray() << QStringLiteral("A:") << old
                                   << imageRefused << QStringLiteral("does not exist");
    // QByteArray("") is empty but not null, so a file of 0 bytes is created; a null array would
    // create none, as in the row above.
    QTest::newRow("empty image") << QStringLiteral("EMPTY.DSK") << QByteArray("") << QStringLiteral("A:") << old
                                 << imageRefused << QStringLiteral("holds 0 bytes");
    QTest::newRow("image of no diskette's size")
        << QStringLiteral("ODD.DSK") << QByteArray(1000, 'x') << QStringLiteral("A:") << old << imageRefused
        << QStringLiteral("holds 1000 bytes, which is not the size of a diskette");
    QTest::newRow("image one byte too long")
        << QStringLiteral("LONG.DSK") << imageBytes(mb144 + 1, 2) << QStringLiteral("A:") << old << imageRefused
        << QStringLiteral("not the size of a diskette");
    QTest::newRow("image larger than any diskette")
        << QStringLiteral("HUGE.DSK") << imageBytes(3000000, 2) << QStringLiteral("A:") << old << imageRefused
        << QStringLiteral("larger than any diskette");
    // The single byte "/" is a marker for the test function, which makes a folder of that name
    // instead of a file.
    QTest::newRow("image is a folder") << QStringLiteral("FOLDER.DSK") << QByteArray("/") << QStringLiteral("A:") << old
                                       << imageRefused << QStringLiteral("is not a file");
    // 1474560 bytes against a target of 737280: both are sizes of a diskette, so only the
    // comparison of the two can refuse this.
    QTest::newRow("image does not fit") << QStringLiteral("BIG.DSK") << imageBytes(mb144, 2) << QStringLiteral("A:")
                                        << imageBytes(kb720, 6) << int(Outcome::TargetRefused)
                                        << QStringLiteral("does not fit");
    // DISK0.DSK comes from init(), so a null image here means that nothing more is made, not that
    // the image is missing.
    QTest::newRow("target is no diskette image")
        << QStringLiteral("DISK0.DSK") << QByteArray() << QStringLiteral("A:") << QByteArray(5000, 'n')
        << int(Outcome::TargetRefused) << QStringLiteral("not the size of a diskette image");
    // An empty drive adds no argument at all, which leaves the image name as the last one.
    QTest::newRow("no drive") << QStringLiteral("DISK0.DSK") << QByteArray() << QString() << old
                              << int(Outcome::UsageError) << QStringLiteral("No drive was given");
    QTest::newRow("drive C:") << QStringLiteral("DISK0.DSK") << QByteArray() << QStringLiteral("C:") << old
                              << int(Outcome::UsageError) << QStringLiteral("is not a drive");
    QTest::newRow("no image name") << QString() << QByteArray() << QStringLiteral("A:") << old
                                   << int(Outcome::UsageError) << QStringLiteral("No image file was given");
    // The two quote characters are a marker: the test function passes an empty argument in their
    // place, unlike the row above, which passes none.
    QTest::newRow("empty image argument") << QStringLiteral("\"\"") << QByteArray() << QStringLiteral("A:") << old
                                          << int(Outcome::UsageError) << QStringLiteral("No image file was given");
    // init() maps B: to one\two\DRIVEB.IMG, and neither of those two folders exists. For A: only
    // the one folder scratch is missing, and the program creates that.
    QTest::newRow("drive mapped into no folder")
        << QStringLiteral("DISK0.DSK") << QByteArray() << QStringLiteral("B:") << old << int(Outcome::NoDrive)
        << QStringLiteral("its folder does not exist");
}

void DiskwriterProgramTest::refusesWithItsExitStatus()
{
    QFETCH(QString, imageName);
    QFETCH(QByteArray, image);
    QFETCH(QString, drive);
    QFETCH(QByteArray, target);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);

    const QString imagePath = box_->path(QStringLiteral("DISKS/") + imageName);
    // Must come before the null test, since the marker is itself a byte array that is not null and
    // would be written as a file.
    if (image == "/")
        QVERIFY(QDir().mkpath(imagePath));
    else if (!image.isNull())
        QVERIFY(writeFile(imagePath, image));
    QVERIFY(QDir(box_->root()).mkdir(QStringLiteral("scratch")));
    const QString targetPath = box_->path(QStringLiteral("scratch/DRIVEA.IMG"));
    QVERIFY(writeFile(targetPath, target));

    // Without this option a run that wrongly succeeds would keep its window open, and the test
    // would wait for the whole timeout.
    QStringList arguments{QStringLiteral("--close-when-done")};
    if (imageName == QLatin1String("\"\""))
        arguments << QString(); // an empty argument, as `diskwriter "" A:` passes
    else if (!imageName.isEmpty())
        arguments << QStringLiteral("DISKS\\") + imageName;
    if (!drive.isEmpty())
        arguments << drive;
    QProcess process;
    start(process, arguments);
    QVERIFY(process.waitForFinished(timeout));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(errors.contains(reason), qPrintable(errors));
    // Checked in all rows, also those refused for the command line: a refusal must leave the old
    // target byte for byte.
    QVERIFY(fileBytes(targetPath) == target);
    // The row for drive B: must not leave half of its missing path behind; in the other rows
    // nothing maps there.
    QVERIFY(!QFileInfo::exists(box_->path(QStringLiteral("one"))));
}

void DiskwriterProgramTest::helpNeedsNoDisplay()
{
    QProcess process;
    // The first false leaves the closing switch unset, the second takes the display away. Help has
    // to be answered before the toolkit looks for a display.
    start(process, {QStringLiteral("--help")}, false, false);
    QVERIFY(process.waitForFinished(timeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // Help that was asked for goes to standard output; the usage after a wrong command line is
    // expected on standard error.
    QVERIFY(process.readAllStandardOutput().startsWith(
        "Usage: diskwriter [--close-when-done] [--overwrite] [--no-window] IMAGE DRIVE"));
}

void DiskwriterProgramTest::usageErrorNeedsNoDisplay()
{
    // Started by hand where there is no display, a wrong command line is
    // printed with its usage, not an abort of the toolkit.
    QProcess process;
    start(process, {QStringLiteral("DISK0.DSK")}, false, false);
    QVERIFY(process.waitForFinished(timeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QByteArray printed = process.readAllStandardError();
    QVERIFY2(printed.contains("No drive was given") && printed.contains("Usage: diskwriter"), printed.constData());
}

void DiskwriterProgramTest::lockPathTakenByAFifoIsRefusedAtOnce()
{
    // The drive's lock file replaced by a FIFO: an open that waited for its
    // other end would hang the writer, Cancel and all.
    QVERIFY(QDir(box_->root()).mkdir(QStringLiteral("scratch")));
    const QString target = box_->path(QStringLiteral("scratch/DRIVEA.IMG"));
    const QByteArray old = imageBytes(mb144, 6);
    QVERIFY(writeFile(target, old));
    // The test works out the lock's path with the program's own class, from the folder that
    // start() passes as XDG_RUNTIME_DIR and the key of the target's encoded path. If either
    // differed from what the program uses, the FIFO would lie unnoticed and the write would
    // succeed.
    const QByteArray lockPath =
        DriveLock(box_->nativePath(QStringLiteral("locks")), DriveLock::keyFor(QFile::encodeName(target))).path();
    // Also fails if the lock folder is missing or the name is taken, so the run below does meet a
    // FIFO.
    QCOMPARE(::mkfifo(lockPath.constData(), 0600), 0);

    QProcess process;
    start(process, {QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")}, true);
    // Opening a FIFO for one direction normally blocks until the other end is opened, which nobody
    // does here; a program that waited would fail this line by timeout.
    QVERIFY(process.waitForFinished(timeout));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitCode(), int(Outcome::TargetRefused));
    QVERIFY2(errors.contains(QLatin1String("Drive A: cannot be locked: the lock file "))
                 && errors.contains(QLatin1String("is not a regular file")),
             qPrintable(errors));
    QVERIFY(fileBytes(target) == old);
}

void DiskwriterProgramTest::closingWhenDoneRefusesADisketteNotSwapped()
{
    const QByteArray disk1 = imageBytes(mb144, 3);
    QVERIFY(writeFile(box_->path(QStringLiteral("DISKS/DISK1.DSK")), disk1));
    const QString target = box_->path(QStringLiteral("scratch/DRIVEA.IMG"));
    // Returns nothing and hands its results back by reference because the check macros leave with
    // a plain return. A failed check ends only this lambda, not the test.
    const auto run = [this](const QStringList& arguments, int& exitCode, QString& errors) {
        QProcess process;
        start(process, arguments);
        QVERIFY(process.waitForFinished(timeout));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        exitCode = process.exitCode();
        errors = QString::fromLocal8Bit(process.readAllStandardError());
    };
    // Starts as a value that the first check cannot accept, so a run that breaks off early is not
    // taken for a success. Later runs start from the previous result, which also differs from the
    // one expected next.
    int exitCode = -1;
    QString errors;
    // All three runs share one sandbox, since the refusal depends on what the first run leaves
    // behind about the diskette.
    run({QStringLiteral("--close-when-done"), QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")}, exitCode,
        errors);
    QCOMPARE(exitCode, 0);

    // Disk #1 right after, with the diskette still in: nobody to ask.
    run({QStringLiteral("--close-when-done"), QStringLiteral("DISKS\\DISK1.DSK"), QStringLiteral("A:")}, exitCode,
        errors);
    QCOMPARE(exitCode, int(Outcome::DeviceBusy));
    QVERIFY2(errors.startsWith(QLatin1String("diskwriter: Drive A: still holds DISK0.DSK, written at ")),
             qPrintable(errors));
    QVERIFY2(errors.contains(QLatin1String("--overwrite")), qPrintable(errors));
    // The target must still hold the first image, not a part of the second.
    QVERIFY(fileBytes(target) == image_);

    // The same image and drive as in the refused run; only --overwrite is new, so that option
    // alone accounts for the different outcome.
    run({QStringLiteral("--close-when-done"), QStringLiteral("--overwrite"), QStringLiteral("DISKS\\DISK1.DSK"),
         QStringLiteral("A:")},
        exitCode, errors);
    QCOMPARE(exitCode, 0);
    QVERIFY(fileBytes(target) == disk1);
}

// The test process itself needs no window system, only a core application; the display is a matter
// for the child.
QTEST_GUILESS_MAIN(DiskwriterProgramTest)
#include "diskwriter_program_test.moc"
