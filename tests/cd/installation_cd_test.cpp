// Finding the mounted installation CD: the kernel's mount table as the
// program reads it, which mount points may be the CD, and the choice among
// them.
#include "cd/installation_cd.h"
#include "cd/mount_info.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

Q_DECLARE_METATYPE(MountEntry)

namespace {

MountEntry mount(const char* point, const char* type)
{
    return MountEntry{QByteArray(point), QByteArray(type)};
}

} // namespace

class InstallationCdTest : public QObject {
    Q_OBJECT

private slots:
    void parsesMountInfo_data();
    void parsesMountInfo();
    void knowsWhichMountsMayBeTheCd_data();
    void knowsWhichMountsMayBeTheCd();
    void entersOnlyTheOneCd_data();
    void entersOnlyTheOneCd();
    void findsSettingsFileInAnyCase_data();
    void findsSettingsFileInAnyCase();
};

void InstallationCdTest::parsesMountInfo_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<MountEntry>>("expected");

    QTest::newRow("root and a CD") << QByteArray(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "98 22 11:0 / /media/anna/ORVANTA ro,nosuid,nodev shared:50 - iso9660 /dev/sr0 ro,uid=1000\n")
                                   << QList<MountEntry>{mount("/", "ext4"), mount("/media/anna/ORVANTA", "iso9660")};
    QTest::newRow("no optional fields, several optional fields")
        << QByteArray("30 22 0:40 / /mnt rw - tmpfs none rw\n"
                      "31 22 7:2 / /mnt/cd ro shared:7 master:3 propagate_from:2 unbindable - udf /dev/loop2 ro\n")
        << QList<MountEntry>{mount("/mnt", "tmpfs"), mount("/mnt/cd", "udf")};
    QTest::newRow("octal escapes: space, tab, newline, backslash")
        << QByteArray("40 22 11:0 / /media/anna/ORVANTA\\040CD\\011A\\012B\\134C ro - iso9660 /dev/sr0 ro\n")
        << QList<MountEntry>{mount("/media/anna/ORVANTA CD\tA\nB\\C", "iso9660")};
    QTest::newRow("bytes of another encoding, escape at the end")
        << QByteArray("41 22 7:0 / /mnt/Disque\\351t\\040 ro - ext2 /dev/loop0 ro\n")
        << QList<MountEntry>{mount("/mnt/Disque\xe9t ", "ext2")};
    QTest::newRow("a backslash that is no escape stays")
        << QByteArray("42 22 7:0 / /mnt/a\\b\\09\\1 ro - ext2 /dev/loop0 ro\n")
        << QList<MountEntry>{mount("/mnt/a\\b\\09\\1", "ext2")};
    QTest::newRow("escaped type") << QByteArray("43 22 0:50 / /mnt/s rw - fuse.my\\040fs src rw\n")
                                  << QList<MountEntry>{mount("/mnt/s", "fuse.my fs")};
    QTest::newRow("broken lines are skipped")
        << QByteArray("\n"
                      "44 22 7:0 / /mnt/short\n"
                      "45 22 7:0 / /mnt/no-separator ro shared:1 ext2 /dev/loop0 ro\n"
                      "46 22 7:0 / /mnt/no-type ro -\n"
                      "47 22 7:0 / /mnt/ok ro - ext2 /dev/loop0 ro")
        << QList<MountEntry>{mount("/mnt/ok", "ext2")};
    QTest::newRow("empty") << QByteArray() << QList<MountEntry>{};
}

void InstallationCdTest::parsesMountInfo()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<MountEntry>, expected);
    QCOMPARE(parseMountInfo(text), expected);
}

void InstallationCdTest::knowsWhichMountsMayBeTheCd_data()
{
    QTest::addColumn<MountEntry>("entry");
    QTest::addColumn<bool>("mayBe");

    QTest::newRow("ISO 9660 anywhere") << mount("/srv/cdrom", "iso9660") << true;
    QTest::newRow("UDF anywhere") << mount("/cdrom", "udf") << true;
    QTest::newRow("any type in /media") << mount("/media/anna/STICK", "vfat") << true;
    QTest::newRow("any type in /run/media") << mount("/run/media/anna/STICK", "exfat") << true;
    QTest::newRow("any type in /mnt") << mount("/mnt/cd", "ext2") << true;
    QTest::newRow("/mnt itself") << mount("/mnt", "ext2") << true;
    QTest::newRow("a name that only begins alike") << mount("/mnt2/cd", "ext2") << false;
    QTest::newRow("/run, not /run/media") << mount("/run/user/1000", "tmpfs") << false;
    QTest::newRow("the root") << mount("/", "ext4") << false;
    QTest::newRow("the home folder") << mount("/home", "ext4") << false;
    QTest::newRow("a type only named alike") << mount("/srv/x", "iso9660x") << false;
}

void InstallationCdTest::knowsWhichMountsMayBeTheCd()
{
    QFETCH(MountEntry, entry);
    QFETCH(bool, mayBe);
    QCOMPARE(mayBeInstallationCd(entry), mayBe);
}

void InstallationCdTest::entersOnlyTheOneCd_data()
{
    QTest::addColumn<QList<MountEntry>>("mounts");
    QTest::addColumn<QList<QByteArray>>("holdingSettings"); // folders whose root holds orvwin.ini
    QTest::addColumn<QByteArray>("expected");               // empty: start as today

    const QList<MountEntry> machine{mount("/", "ext4"), mount("/home", "ext4"), mount("/media/anna/ORVANTA", "iso9660"),
                                    mount("/mnt/backup", "ext4"), mount("/srv/cd", "udf")};
    QTest::newRow("one CD") << machine << QList<QByteArray>{"/media/anna/ORVANTA"} << QByteArray("/media/anna/ORVANTA");
    QTest::newRow("the one holding the file, of several candidates")
        << machine << QList<QByteArray>{"/srv/cd"} << QByteArray("/srv/cd");
    QTest::newRow("none holds the file") << machine << QList<QByteArray>{} << QByteArray();
    QTest::newRow("two CDs: no guess") << machine << QList<QByteArray>{"/media/anna/ORVANTA", "/mnt/backup"}
                                       << QByteArray();
    QTest::newRow("files outside the candidates do not count")
        << machine << QList<QByteArray>{"/", "/home", "/srv/cd"} << QByteArray("/srv/cd");
    QTest::newRow("one mount point listed twice counts once")
        << QList<MountEntry>{mount("/mnt/cd", "ext2"), mount("/mnt/cd", "iso9660")} << QList<QByteArray>{"/mnt/cd"}
        << QByteArray("/mnt/cd");
    QTest::newRow("no mounts") << QList<MountEntry>{} << QList<QByteArray>{} << QByteArray();
}

void InstallationCdTest::entersOnlyTheOneCd()
{
    QFETCH(QList<MountEntry>, mounts);
    QFETCH(QList<QByteArray>, holdingSettings);
    QFETCH(QByteArray, expected);

    QList<QByteArray> asked;
    const std::optional<QByteArray> cd = findInstallationCd(mounts, [&](const QByteArray& folder) {
        asked.append(folder);
        return holdingSettings.contains(folder);
    });
    QCOMPARE(cd.value_or(QByteArray()), expected);
    // Only the candidates' roots are looked at, each once: the program reads
    // nothing of the other file systems.
    for (const QByteArray& folder : asked) {
        QCOMPARE(asked.count(folder), 1);
        QVERIFY2(std::any_of(
                     mounts.cbegin(), mounts.cend(),
                     [&](const MountEntry& entry) { return entry.mountPoint == folder && mayBeInstallationCd(entry); }),
                 folder.constData());
    }
}

void InstallationCdTest::findsSettingsFileInAnyCase_data()
{
    QTest::addColumn<QByteArray>("entry"); // ending in '/': a folder
    QTest::addColumn<bool>("found");

    QTest::newRow("lower case") << QByteArray("orvwin.ini") << true;
    QTest::newRow("upper case") << QByteArray("ORVWIN.INI") << true;
    QTest::newRow("mixed case") << QByteArray("OrvWin.Ini") << true;
    QTest::newRow("a folder of that name") << QByteArray("ORVWIN.INI/") << false;
    QTest::newRow("another name") << QByteArray("orvwin.ini.bak") << false;
    QTest::newRow("only below the root") << QByteArray("DOCS/orvwin.ini") << false;
}

void InstallationCdTest::findsSettingsFileInAnyCase()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, found);

    QTemporaryDir cd;
    QVERIFY(cd.isValid());
    const QString path = QDir(cd.path()).filePath(QString::fromLatin1(entry));
    if (entry.endsWith('/')) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(folderHoldsFile(QFile::encodeName(cd.path()), "orvwin.ini"), found);
}

QTEST_GUILESS_MAIN(InstallationCdTest)
#include "installation_cd_test.moc"
