// Which device or file a drive letter writes to: diskwriter.ini first,
// then the built-in floppy drives, then the one USB floppy drive, listed
// from fake device folders or from the disk service's floppy drives.

#include "diskwriter/drives/drive_map.h"
#include "diskwriter/drives/drive_settings.h"
#include "diskwriter/session/write_preparation.h"
#include "diskwriter_fixture.h"
#include "refusal_text.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Nothing for a null value.
std::optional<QByteArray> optionalOf(const QByteArray& value)
{
    // Null and empty byte arrays compare equal in Qt, so isNull() has to tell them apart. A row
    // uses QByteArray() for a drive the text never gives a value, and QByteArray("") for a drive
    // named with an empty one.
    return value.isNull() ? std::nullopt : std::optional<QByteArray>(value);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a _data partner once per row of that
// partner. The tests that need files build a fresh WriterSandbox on each run, so no row sees
// another's files. They go from parsing the text, through mapping a letter by it, to the fallback
// used when the settings do not name the drive.
class DriveMapTest : public QObject {
    Q_OBJECT

private slots:
    void parsesSettings_data();
    void parsesSettings();
    void mapsFromSettings_data();
    void mapsFromSettings();
    void unmappedDriveFallsBack();
    void emptyMappingNeverFallsBack();
    void unreadableSettingsNeverFallBack();
    void nothingUsableInTheSettingsNeverFallsBack_data();
    void nothingUsableInTheSettingsNeverFallsBack();
    void fallsBackToDevices_data();
    void fallsBackToDevices();
    void usesTheDiskServicesFloppyDrives_data();
    void usesTheDiskServicesFloppyDrives();
};

void DriveMapTest::parsesSettings_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("driveA"); // null: no value
    QTest::addColumn<QByteArray>("driveB");

    // The backslash comes through parsing unchanged. Turning it into a folder separator belongs to
    // the mapping step, which mapsFromSettings covers.
    QTest::newRow("both drives") << QByteArray("[DRIVES]\nA=/dev/sdb\nB=scratch\\DRIVEB.IMG\n")
                                 << QByteArray("/dev/sdb") << QByteArray("scratch\\DRIVEB.IMG");
    QTest::newRow("any case, spaces, CRLF")
        << QByteArray("[drives]\r\n  a = /dev/fd0 \r\nb=x.img\r\n") << QByteArray("/dev/fd0") << QByteArray("x.img");
    QTest::newRow("quoted value") << QByteArray("[DRIVES]\nA=\"my drive.img\"\n") << QByteArray("my drive.img")
                                  << QByteArray();
    QTest::newRow("comments") << QByteArray("; A=/dev/no\n[DRIVES]\n# B=/dev/no\nA=/dev/fd0\n")
                              << QByteArray("/dev/fd0") << QByteArray();
    // A= stands both before and after [DRIVES], so this fails if a section is not closed by the
    // next header as well as if sections are ignored.
    QTest::newRow("other sections") << QByteArray("[OTHER]\nA=/dev/no\n[DRIVES]\nB=/dev/fd1\n[MORE]\nA=/dev/no\n")
                                    << QByteArray() << QByteArray("/dev/fd1");
    // An empty value must stay distinct from a missing one: the first refuses the drive, the
    // second lets it fall back to a device.
    QTest::newRow("empty value is kept") << QByteArray("[DRIVES]\nA=\nB=/dev/fd1\n") << QByteArray("")
                                         << QByteArray("/dev/fd1");
    // If the mark stayed in front of the bracket, the first line would not be seen as the [DRIVES]
    // header and A would count as outside any section.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[DRIVES]\r\nA=/dev/sdb\r\n") << QByteArray("/dev/sdb")
                                     << QByteArray();
    QTest::newRow("bare CR line ends") << QByteArray("[DRIVES]\rA=a.img\rB=b.img\r") << QByteArray("a.img")
                                       << QByteArray("b.img");
    QTest::newRow("DOS end-of-file mark")
        << QByteArray("[DRIVES]\r\nA=a.img\r\n\x1A") << QByteArray("a.img") << QByteArray();
    QTest::newRow("single quotes") << QByteArray("[DRIVES]\nB='my drive.img'\n") << QByteArray()
                                   << QByteArray("my drive.img");
    // The length is given because the text holds NUL bytes, and a plain literal would end at the
    // first one. It counts 14 two-byte units, mark included: 2 + 16 for the header + 2 + 6 for A=
    // and its letter + 2 = 28. The letter U+00E9 is expected back as the single byte E9, not as
    // its two UTF-8 bytes.
    QTest::newRow("UTF-16 with its mark")
        << QByteArray("\xFF\xFE[\0D\0R\0I\0V\0E\0S\0]\0\n\0A\0=\0\xe9\0\n\0", 28) << QByteArray("\xe9") << QByteArray();
    // The first mention of a drive decides, even a broken one. Were the bare A skipped, the later
    // line would send the write to /dev/sdb.
    QTest::newRow("a drive without '=' is named, with no value, before a later value")
        << QByteArray("[DRIVES]\nA\nA=/dev/sdb\nB=b.img\n") << QByteArray("") << QByteArray("b.img");
    QTest::newRow("outside any section") << QByteArray("A=/dev/fd0\n") << QByteArray() << QByteArray();
}

void DriveMapTest::parsesSettings()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, driveA);
    QFETCH(QByteArray, driveB);

    const DriveSettings settings = parseDriveSettings(text);
    // The comparison is between optionals, so a missing value and an empty one differ here,
    // although the byte arrays inside would compare equal.
    QCOMPARE(settings.driveA, optionalOf(driveA));
    QCOMPARE(settings.driveB, optionalOf(driveB));
}

void DriveMapTest::mapsFromSettings_data()
{
    QTest::addColumn<QString>("existing"); // made before: a file, or a folder when it ends with '/'
    QTest::addColumn<QByteArray>("value"); // "@" stands for the sandbox's path
    QTest::addColumn<QString>("expected"); // relative to the sandbox; empty when the mapping fails
    QTest::addColumn<bool>("mayCreate");
    QTest::addColumn<QString>("error");

    // Backslashes separate folders, and each part is matched in any case, so the result carries
    // the spelling found on disk and not the one in the settings.
    QTest::newRow("existing file in any case")
        << QStringLiteral("Scratch/DriveA.img") << QByteArray("scratch\\DRIVEA.IMG")
        << QStringLiteral("Scratch/DriveA.img") << false << QString();
    // The folder takes its spelling from disk, Scratch, while the file that does not exist yet
    // keeps the spelling of the setting.
    QTest::newRow("new file in an existing folder") << QStringLiteral("Scratch/") << QByteArray("scratch\\DRIVEA.IMG")
                                                    << QStringLiteral("Scratch/DRIVEA.IMG") << true << QString();
    // One missing folder is still accepted, and mayCreate tells the caller that the target is not
    // there yet. The next but one row shows the limit: with both one and one/two missing, the
    // mapping is refused.
    QTest::newRow("new file in a new folder")
        << QString() << QByteArray("scratch\\DRIVEA.IMG") << QStringLiteral("scratch/DRIVEA.IMG") << true << QString();
    QTest::newRow("absolute path") << QStringLiteral("abs.img") << QByteArray("@/abs.img") << QStringLiteral("abs.img")
                                   << false << QString();
    QTest::newRow("two folders missing") << QString() << QByteArray("one\\two\\drive.img") << QString() << false
                                         << QStringLiteral("its folder does not exist");
    // The node is an ordinary empty file in the sandbox's dev folder, so the row needs no real
    // device.
    QTest::newRow("device node") << QStringLiteral("dev/sdz") << QByteArray("@/dev/sdz") << QStringLiteral("dev/sdz")
                                 << false << QString();
    // The name ends in the letter O, not a zero. A missing name in the device folder must be
    // refused and not offered as a new file, or a typing slip would put an image file among the
    // devices.
    QTest::newRow("mistyped device") << QString() << QByteArray("@/dev/fdO") << QString() << false
                                     << QStringLiteral("There is no device");
}

void DriveMapTest::mapsFromSettings()
{
    QFETCH(QString, existing);
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QFETCH(bool, mayCreate);
    QFETCH(QString, error);

    const WriterSandbox box;
    if (existing.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir(box.root()).mkpath(existing));
    } else if (!existing.isEmpty()) {
        // For a bare name such as abs.img the path is ".", which mkpath accepts because the
        // sandbox folder already exists.
        QVERIFY(QDir(box.root()).mkpath(QFileInfo(existing).path()));
        QVERIFY(writeFile(box.path(existing), {}));
    }
    // The sandbox path is known only at run time, so it is put in before the settings are written.
    // encodeName gives the bytes the file system uses for the name.
    value.replace('@', QFile::encodeName(box.root()));
    QVERIFY(box.writeSettings("A=" + value + '\n'));
    const WriterEnvironment environment = box.environment();

    const DriveTarget target = targetForDrive('A', *readDriveSettings(environment.settingsFile), environment.devices);
    if (!error.isEmpty()) {
        QVERIFY2(refusalText(target.refusal).contains(error), qPrintable(refusalText(target.refusal)));
        return;
    }
    QVERIFY2(target.ok(), qPrintable(refusalText(target.refusal)));
    // Both sides are cleaned so that doubled separators or "." parts left from joining the paths
    // do not matter, only which file is meant.
    QCOMPARE(QDir::cleanPath(QFile::decodeName(target.path)), QDir::cleanPath(box.path(expected)));
    QCOMPARE(target.mayCreate, mayCreate);
}

// The fallback is decided for each drive by itself: A: is mapped and uses its file, while B: is
// absent from the same settings and goes on to the built-in drive.
void DriveMapTest::unmappedDriveFallsBack()
{
    const WriterSandbox box;
    QVERIFY(writeFile(box.path(QStringLiteral("dev/fd1")), {}));
    QVERIFY(writeFile(box.path(QStringLiteral("DiskWriter.INI")), "[DRIVES]\nA=drive.img\n"));
    const WriterEnvironment environment = box.environment(); // names diskwriter.ini: found in any case
    const DriveSettings settings = *readDriveSettings(environment.settingsFile);

    const DriveTarget a = targetForDrive('A', settings, environment.devices);
    const DriveTarget b = targetForDrive('B', settings, environment.devices);
    // drive.img does not exist and is given as a relative path. It resolves to the folder that
    // holds the settings file.
    QCOMPARE(QFile::decodeName(a.path), box.path(QStringLiteral("drive.img")));
    QCOMPARE(QFile::decodeName(b.path), box.path(QStringLiteral("dev/fd1")));
}

void DriveMapTest::emptyMappingNeverFallsBack()
{
    const WriterSandbox box;
    // With fd0 present a fallback would succeed, so a refusal can only come from the empty
    // mapping.
    QVERIFY(writeFile(box.path(QStringLiteral("dev/fd0")), {}));
    QVERIFY(writeFile(box.path(QStringLiteral("diskwriter.ini")), "[DRIVES]\nA=\n"));
    const WriterEnvironment environment = box.environment();

    const DriveTarget a = targetForDrive('A', *readDriveSettings(environment.settingsFile), environment.devices);
    QVERIFY(!a.ok());
    // A refused target also carries no path, so nothing in it names the real drive.
    QVERIFY(a.path.isEmpty());
    QVERIFY2(refusalText(a.refusal).contains(QLatin1String("maps drive A: to nothing")),
             qPrintable(refusalText(a.refusal)));
}

void DriveMapTest::unreadableSettingsNeverFallBack()
{
    // A settings file that is there but cannot be read must not send the
    // writer to the real drive the user meant to avoid.
    const WriterSandbox box;
    QVERIFY(writeFile(box.path(QStringLiteral("dev/fd0")), {}));
    // A folder under the settings file's name exists but cannot be read as a file, whoever runs
    // the test. Taking away read permission would not stop root.
    QVERIFY(QDir(box.root()).mkdir(QStringLiteral("diskwriter.ini")));
    const QByteArray image = box.nativePath(QStringLiteral("DISK0.DSK"));
    // 1474560 bytes are 2880 sectors of 512, a full 1.44 MB diskette, so the image's size gives no
    // cause for refusal.
    QVERIFY(writeFile(QFile::decodeName(image), imageBytes(1474560, 1)));

    const PreparedWrite prepared = prepareWrite(parseCommandLine({image, "A:"}), box.environment(), std::nullopt);
    QVERIFY(!prepared.ok());
    // The outcome is compared as well as the message, so a refusal over the image or the command
    // line does not pass for this one.
    QCOMPARE(prepared.refusal->outcome, Outcome::NoDrive);
    QVERIFY2(prepared.refusal->message.contains(QLatin1String("cannot be read")),
             qPrintable(prepared.refusal->message));
}

void DriveMapTest::nothingUsableInTheSettingsNeverFallsBack_data()
{
    QTest::addColumn<QByteArray>("text"); // of diskwriter.ini; "@" stands for the sandbox
    QTest::addColumn<QString>("error");

    // A file that exists but maps no drive is not the same as having no settings. The default
    // DriveSettings that fallsBackToDevices passes does reach the devices, so reading the file has
    // to keep the two cases apart.
    const QString mapsNoDrive = QStringLiteral("diskwriter.ini maps no drive at all");
    QTest::newRow("empty file") << QByteArray("") << mapsNoDrive;
    QTest::newRow("only a comment") << QByteArray("; A=/dev/sdb\n") << mapsNoDrive;
    // The section name lacks its final S, so the A= line below it counts for nothing and the
    // result is the same as for an empty file.
    QTest::newRow("no [DRIVES] section") << QByteArray("[DRIVE]\nA=drive.img\n") << mapsNoDrive;
    QTest::newRow("a folder") << QByteArray("[DRIVES]\nA=scratch\n") << QStringLiteral("which is a folder");
    QTest::newRow("a FIFO") << QByteArray("[DRIVES]\nA=fifo\n") << QStringLiteral("which is a FIFO");
    // This is the system's own /dev/null, reached by an absolute path outside the sandbox. It
    // exists and can be written, so it has to be refused for its kind.
    QTest::newRow("a character device") << QByteArray("[DRIVES]\nA=/dev/null\n")
                                        << QStringLiteral("which is a character device");
}

void DriveMapTest::nothingUsableInTheSettingsNeverFallsBack()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);

    // The real drive is there to fall back to; the writer must not.
    const WriterSandbox box;
    QVERIFY(writeFile(box.path(QStringLiteral("dev/fd0")), {}));
    QVERIFY(QDir(box.root()).mkdir(QStringLiteral("scratch")));
    // The folder and the FIFO are made for every row, whichever one the row's setting names.
    // Opening a FIFO for writing normally waits for a reader, so taking it for an image file could
    // hang the writer.
    QCOMPARE(::mkfifo(box.nativePath(QStringLiteral("fifo")).constData(), 0600), 0);
    QVERIFY(writeFile(box.path(QStringLiteral("diskwriter.ini")), text));
    const WriterEnvironment environment = box.environment();

    const DriveTarget a = targetForDrive('A', *readDriveSettings(environment.settingsFile), environment.devices);
    QVERIFY(!a.ok());
    QVERIFY(a.path.isEmpty());
    QVERIFY2(refusalText(a.refusal).contains(error), qPrintable(refusalText(a.refusal)));
}

void DriveMapTest::fallsBackToDevices_data()
{
    QTest::addColumn<QStringList>("nodes"); // in the fake /dev
    // The kernel gives the size in sectors of 512 bytes: 2880 is 1474560 bytes, a 1.44 MB
    // diskette, and 1440 is 737280 bytes, a 720 KB one.
    QTest::addColumn<QStringList>("disks"); // in the fake /sys/block: "name removable sectors"
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("expected");  // relative to the fake /dev
    QTest::addColumn<QStringList>("error"); // parts of the message

    QTest::newRow("A: is fd0") << QStringList{QStringLiteral("fd0")} << QStringList{} << QStringLiteral("A")
                               << QStringLiteral("fd0") << QStringList{};
    QTest::newRow("B: is fd1") << QStringList{QStringLiteral("fd0"), QStringLiteral("fd1")} << QStringList{}
                               << QStringLiteral("B") << QStringLiteral("fd1") << QStringList{};
    QTest::newRow("B: without fd1 is the USB drive")
        << QStringList{QStringLiteral("fd0")} << QStringList{QStringLiteral("sdb 1 2880")} << QStringLiteral("B")
        << QStringLiteral("sdb") << QStringList{};
    // sda is passed over as not removable, which leaves sdb as the one candidate.
    QTest::newRow("A: without fd0 is the USB drive")
        << QStringList{} << QStringList{QStringLiteral("sda 0 500118192"), QStringLiteral("sdb 1 2880")}
        << QStringLiteral("A") << QStringLiteral("sdb") << QStringList{};
    QTest::newRow("USB drive with a 720 KB diskette") << QStringList{} << QStringList{QStringLiteral("sdc 1 1440")}
                                                      << QStringLiteral("A") << QStringLiteral("sdc") << QStringList{};
    // The kernel writes "!" in /sys/block where a device name has "/", so the name must be turned
    // back before it becomes a path under /dev.
    QTest::newRow("nested device name") << QStringList{} << QStringList{QStringLiteral("cciss!c0d0 1 2880")}
                                        << QStringLiteral("A") << QStringLiteral("cciss/c0d0") << QStringList{};
    // Being removable is not enough: 15630336 sectors are about 8 GB, far from any diskette. The
    // fixed disk below fails the other way round, with the right size but not removable.
    QTest::newRow("USB stick is no floppy drive")
        << QStringList{} << QStringList{QStringLiteral("sdb 1 15630336")} << QStringLiteral("A") << QString()
        << QStringList{QStringLiteral("No floppy drive was found for drive A:")};
    // Without a diskette the size reads 0, and size is what marks a floppy drive here. The message
    // therefore asks for a diskette and also names fd1, the built-in drive that B: would use.
    QTest::newRow("empty USB drive") << QStringList{} << QStringList{QStringLiteral("sdb 1 0")} << QStringLiteral("B")
                                     << QString()
                                     << QStringList{QStringLiteral("with a diskette in it"), QStringLiteral("fd1")};
    QTest::newRow("fixed disk of a diskette's size")
        << QStringList{} << QStringList{QStringLiteral("vdb 0 2880")} << QStringLiteral("A") << QString()
        << QStringList{QStringLiteral("No floppy drive was found")};
    // With two candidates the writer refuses to choose. The disks are made with sdc first, but the
    // comma after sdb and the bracket after sdc fix the order in the message as sorted.
    QTest::newRow("two USB floppy drives")
        << QStringList{} << QStringList{QStringLiteral("sdc 1 2880"), QStringLiteral("sdb 1 2880")}
        << QStringLiteral("A") << QString()
        << QStringList{QStringLiteral("Several USB floppy drives"), QStringLiteral("dev/sdb, "),
                       QStringLiteral("dev/sdc)")};
}

void DriveMapTest::fallsBackToDevices()
{
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, disks);
    QFETCH(QString, drive);
    QFETCH(QString, expected);
    QFETCH(QStringList, error);

    const WriterSandbox box;
    for (const QString& node : nodes)
        QVERIFY(writeFile(box.path(QStringLiteral("dev/") + node), {}));
    for (const QString& disk : disks) {
        // For example, "sdb 1 2880" becomes sys/block/sdb with "1" in removable and "2880" in
        // size, each ending in a newline as the kernel writes them. The test makes no dev/sdb
        // node, so the path has to follow from the name alone.
        const QStringList fields = disk.split(QLatin1Char(' '));
        const QString folder = QStringLiteral("sys/block/") + fields[0];
        QVERIFY(QDir(box.root()).mkpath(folder));
        QVERIFY(writeFile(box.path(folder + QStringLiteral("/removable")), fields[1].toUtf8() + '\n'));
        QVERIFY(writeFile(box.path(folder + QStringLiteral("/size")), fields[2].toUtf8() + '\n'));
    }

    // No service list is passed here, so the USB drive has to be found through the fake device
    // folders.
    const DriveTarget target = targetForDrive(drive.at(0).toLatin1(), DriveSettings{}, box.environment().devices);
    if (!error.isEmpty()) {
        QVERIFY(!target.ok());
        for (const QString& part : error)
            QVERIFY2(refusalText(target.refusal).contains(part), qPrintable(refusalText(target.refusal)));
        return;
    }
    QVERIFY2(target.ok(), qPrintable(refusalText(target.refusal)));
    QCOMPARE(QFile::decodeName(target.path), box.path(QStringLiteral("dev/") + expected));
    // A device target must never be offered as a file to create, even when its node is missing.
    QVERIFY(!target.mayCreate);
}

void DriveMapTest::usesTheDiskServicesFloppyDrives_data()
{
    QTest::addColumn<QStringList>("nodes");  // device nodes that exist
    QTest::addColumn<QStringList>("drives"); // the service's floppy drives, by node name
    QTest::addColumn<QByteArray>("setting"); // under [DRIVES]
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("expected");    // node name; empty: no target
    QTest::addColumn<QString>("description"); // with the node's path for %1
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("mayAppear");

    // Maker, model and size come from the service's entry. %1 stays open because the sandbox's
    // path differs on each run.
    const QString teac = QStringLiteral("TEAC FD-05PUB, %1, 1.44 MB");
    QTest::newRow("the one USB floppy drive")
        << QStringList{} << QStringList{QStringLiteral("sdb")} << QByteArray() << QStringLiteral("A")
        << QStringLiteral("sdb") << teac << QString() << false;
    // The service does not list fd0, so the built-in drive is found by its node and the
    // description stays empty.
    QTest::newRow("built-in drive keeps A:")
        << QStringList{QStringLiteral("fd0")} << QStringList{QStringLiteral("sdb")} << QByteArray()
        << QStringLiteral("A") << QStringLiteral("fd0") << QString() << QString() << false;
    // fd0 is in the service's list too but does not count as a USB drive. If it did, B: would face
    // two candidates and be refused.
    QTest::newRow("B: is the USB drive beside a built-in A:")
        << QStringList{QStringLiteral("fd0")} << QStringList{QStringLiteral("fd0"), QStringLiteral("sdb")}
        << QByteArray() << QStringLiteral("B") << QStringLiteral("sdb") << teac << QString() << false;
    // The setting settles which of two drives is meant, so there is nothing ambiguous. The
    // relative dev/sdc must resolve to the same path as the service's entry for the description to
    // be found.
    QTest::newRow("settings first, named as the service knows it")
        << QStringList{QStringLiteral("sdc")} << QStringList{QStringLiteral("sdb"), QStringLiteral("sdc")}
        << QByteArray("A=dev/sdc\n") << QStringLiteral("A") << QStringLiteral("sdc") << teac << QString() << false;
    // mayAppear is true only in this row: plugging in a drive can cure having none, but not having
    // two, as in the next row.
    QTest::newRow("no floppy drive yet") << QStringList{} << QStringList{} << QByteArray() << QStringLiteral("A")
                                         << QString() << QString() << QStringLiteral("Plug in a USB floppy drive")
                                         << true;
    QTest::newRow("two USB floppy drives")
        << QStringList{} << QStringList{QStringLiteral("sdb"), QStringLiteral("sdc")} << QByteArray()
        << QStringLiteral("A") << QString() << QString() << QStringLiteral("Several USB floppy drives") << false;
}

void DriveMapTest::usesTheDiskServicesFloppyDrives()
{
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, drives);
    QFETCH(QByteArray, setting);
    QFETCH(QString, drive);
    QFETCH(QString, expected);
    QFETCH(QString, description);
    QFETCH(QString, error);
    QFETCH(bool, mayAppear);

    const WriterSandbox box;
    for (const QString& node : nodes)
        QVERIFY(writeFile(box.path(QStringLiteral("dev/") + node), {}));
    // The kernel's list has a USB floppy drive that the service's list
    // does not: with a service, its list is the one that counts.
    QVERIFY(QDir(box.root()).mkpath(QStringLiteral("sys/block/sdz")));
    // Removable and 2880 sectors would make sdz a floppy drive in fallsBackToDevices. If it
    // counted here, the row without drives would get a target, and the row with sdb alone would
    // see two.
    QVERIFY(writeFile(box.path(QStringLiteral("sys/block/sdz/removable")), "1\n"));
    QVERIFY(writeFile(box.path(QStringLiteral("sys/block/sdz/size")), "2880\n"));
    QList<ServiceDrive> serviceDrives;
    // The entries differ only in their path, so the path in the description shows which one was
    // picked. The 1474560 bytes appear there as 1.44 MB.
    for (const QString& node : drives)
        serviceDrives.append({box.nativePath(QStringLiteral("dev/") + node), QStringLiteral("TEAC"),
                              QStringLiteral("FD-05PUB"), 1474560});
    DriveSettings settings;
    // Rows without a setting write no file and keep the default settings, since a settings file
    // that maps nothing would be refused instead of falling back.
    if (!setting.isEmpty()) {
        QVERIFY(box.writeSettings(setting));
        settings = *readDriveSettings(box.environment().settingsFile);
    }

    const DriveTarget target =
        targetForDrive(drive.at(0).toLatin1(), settings, box.environment().devices, serviceDrives);
    // Compared before the refusal branch returns, because the one row that expects true is a
    // refusal.
    QCOMPARE(target.mayAppear, mayAppear);
    if (!error.isEmpty()) {
        QVERIFY(!target.ok());
        QVERIFY2(refusalText(target.refusal).contains(error), qPrintable(refusalText(target.refusal)));
        return;
    }
    QVERIFY2(target.ok(), qPrintable(refusalText(target.refusal)));
    const QString path = box.path(QStringLiteral("dev/") + expected);
    QCOMPARE(QFile::decodeName(target.path), path);
    // arg() warns when a text has no %1, so an empty expectation is compared as it is.
    QCOMPARE(target.description, description.isEmpty() ? QString() : description.arg(path));
}

// This main needs no display, as it creates only a QCoreApplication. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(DriveMapTest)
#include "drive_map_test.moc"
