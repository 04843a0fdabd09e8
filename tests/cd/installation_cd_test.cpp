// Finding the mounted installation CD: the kernel's mount table as the
// program reads it, which mount points may be the CD, and the choice among
// them.
#include "cd/folder_probe.h"
#include "cd/installation_cd.h"
#include "cd/mount_info.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;

// Lets a MountEntry be stored in a QVariant, which is how the test tables carry their columns.
Q_DECLARE_METATYPE(MountEntry)

namespace {

MountEntry entry(const char* point, const char* type, DeviceNumber device, const char* source, bool fileSystemReadOnly)
{
    return MountEntry{QByteArray(point), QByteArray(type), device, QByteArray(source), fileSystemReadOnly};
}

// A read-only file system on a block device, as a CD is.
MountEntry mount(const char* point, const char* type)
{
    // Device, source and the read-only flag are the same for each such entry, so in rows built
    // with this helper only the mount point and the type can decide the outcome.
    return entry(point, type, {11, 0}, "/dev/sr0", true);
}

// Released once: a folder that does not answer until then.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    // Guarded by the mutex. It is not set back, so whoever waits after the release passes at once.
    bool open = false;

    void wait()
    {
        std::unique_lock lock(mutex);
        // The condition is checked under the lock before sleeping and after each wake-up, so a
        // release that came first is not missed and a stray wake-up does not open the gate.
        opened.wait(lock, [this] { return open; });
    }
    void release()
    {
        const std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
};

} // namespace

// Follows the search in its stages: parseMountInfo turns the kernel's text into entries,
// mayBeInstallationCd picks the candidates, and findInstallationCd asks a callback about each
// candidate's root and names a CD only when the answer is clear. The callback stands in for the
// disk there, so those rows need no real mounts. The last test runs the real folder probes on a
// scratch folder.
class InstallationCdTest : public QObject {
    Q_OBJECT

private slots:
    void parsesMountInfo_data();
    void parsesMountInfo();
    void knowsWhichMountsMayBeTheCd_data();
    void knowsWhichMountsMayBeTheCd();
    void entersOnlyTheOneCd_data();
    void entersOnlyTheOneCd();
    void doesNotWaitForAFolderThatDoesNotAnswer();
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
                                   << QList<MountEntry>{
                                          entry("/", "ext4", {8, 1}, "/dev/sda1", false),
                                          entry("/media/anna/ORVANTA", "iso9660", {11, 0}, "/dev/sr0", true)};
    QTest::newRow("no optional fields, several optional fields")
        << QByteArray("30 22 0:40 / /mnt rw - tmpfs none rw\n"
                      "31 22 7:2 / /mnt/cd ro shared:7 master:3 propagate_from:2 unbindable - udf /dev/loop2 ro\n")
        << QList<MountEntry>{entry("/mnt", "tmpfs", {0, 40}, "none", false),
                             entry("/mnt/cd", "udf", {7, 2}, "/dev/loop2", true)};
    // Only the file system's own options, after the "-", say whether it
    // is read-only; the mount's may say "ro" of a writable file system.
    QTest::newRow("read-only: the file system, not the mount")
        << QByteArray("32 22 8:1 /srv/share /media/anna/SHARE ro,relatime shared:9 - ext4 /dev/sda1 rw\n"
                      "33 22 7:4 / /mnt/b rw,relatime - ext2 /dev/loop4 ro,errors=continue\n"
                      "34 22 7:5 / /mnt/c rw,relatime,errors=ro - ext2 /dev/loop5 rw,roots\n"
                      "35 22 7:6 / /mnt/d ro - ext2 /dev/loop6\n")
        << QList<MountEntry>{entry("/media/anna/SHARE", "ext4", {8, 1}, "/dev/sda1", false),
                             entry("/mnt/b", "ext2", {7, 4}, "/dev/loop4", true),
                             entry("/mnt/c", "ext2", {7, 5}, "/dev/loop5", false),
                             entry("/mnt/d", "ext2", {7, 6}, "/dev/loop6", false)};
    QTest::newRow("octal escapes: space, tab, newline, backslash")
        << QByteArray("40 22 11:0 / /media/anna/ORVANTA\\040CD\\011A\\012B\\134C ro - iso9660 /dev/sr0 ro\n")
        << QList<MountEntry>{entry("/media/anna/ORVANTA CD\tA\nB\\C", "iso9660", {11, 0}, "/dev/sr0", true)};
    QTest::newRow("bytes of another encoding, escape at the end")
        << QByteArray("41 22 7:0 / /mnt/Disque\\351t\\040 ro - ext2 /dev/loop0 ro\n")
        << QList<MountEntry>{entry("/mnt/Disque\xe9t ", "ext2", {7, 0}, "/dev/loop0", true)};
    QTest::newRow("a backslash that is no escape stays")
        << QByteArray("42 22 7:0 / /mnt/a\\b\\09\\1 ro - ext2 /dev/loop0 ro\n")
        << QList<MountEntry>{entry("/mnt/a\\b\\09\\1", "ext2", {7, 0}, "/dev/loop0", true)};
    QTest::newRow("escaped type and source")
        << QByteArray("43 22 0:50 / /mnt/s rw - fuse.my\\040fs anna@host:/my\\040files rw\n")
        << QList<MountEntry>{entry("/mnt/s", "fuse.my fs", {0, 50}, "anna@host:/my files", false)};
    QTest::newRow("broken lines are skipped")
        << QByteArray("\n"
                      "44 22 7:0 / /mnt/short\n"
                      "45 22 7:0 / /mnt/no-separator ro shared:1 ext2 /dev/loop0 ro\n"
                      "46 22 7:0 / /mnt/no-type ro -\n"
                      "47 22 seven / /mnt/no-device ro - ext2 /dev/loop0 ro\n"
                      "48 22 7:0 / /mnt/ok ro - ext2 /dev/loop0 ro")
        << QList<MountEntry>{entry("/mnt/ok", "ext2", {7, 0}, "/dev/loop0", true)};
    QTest::newRow("empty") << QByteArray() << QList<MountEntry>{};
}

void InstallationCdTest::parsesMountInfo()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<MountEntry>, expected);
    // Compares whole lists, so a missing, extra or reordered entry fails too.
    QCOMPARE(parseMountInfo(text), expected);
}

// Rows built with mount() vary the place and the type of a read-only block device; rows built with
// entry() vary the device or the read-only flag.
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
    // The folder has to match up to a slash or the end of the name, not just as leading text.
    QTest::newRow("a name that only begins alike") << mount("/mnt2/cd", "ext2") << false;
    QTest::newRow("/run, not /run/media") << mount("/run/user/1000", "tmpfs") << false;
    QTest::newRow("the root") << mount("/", "ext4") << false;
    QTest::newRow("the home folder") << mount("/home", "ext4") << false;
    QTest::newRow("a type only named alike") << mount("/srv/x", "iso9660x") << false;
    // A CD is read-only; a writable stick holding the settings file is not
    // a CD, and the same stick mounted read-only may be a copy of one.
    QTest::newRow("a writable stick in /media")
        << entry("/media/anna/STICK", "vfat", {8, 17}, "/dev/sdb1", false) << false;
    QTest::newRow("the stick mounted read-only")
        << entry("/media/anna/STICK", "vfat", {8, 17}, "/dev/sdb1", true) << true;
    // The type lets a UDF disc be mounted anywhere, but does not excuse it from being read-only.
    QTest::newRow("a writable UDF disc") << entry("/srv/dvd", "udf", {11, 0}, "/dev/sr0", false) << false;
    // Only a file system on a block device: one of memory, a network or a
    // user space server (which may never answer) is no CD, whatever it
    // claims as its source.
    QTest::newRow("read-only tmpfs in /mnt") << entry("/mnt/cd", "tmpfs", {0, 41}, "/dev/sr0", true) << false;
    // Major device number 0, as in 0:52, marks a file system without a block device. It rules the
    // mount out although the place and the read-only flag would fit.
    QTest::newRow("sshfs in /media") << entry("/media/anna/server", "fuse.sshfs", {0, 52}, "anna@server:", true)
                                     << false;
    // Even the type iso9660 is not enough when the device number is 0:53.
    QTest::newRow("NFS ISO 9660 lookalike") << entry("/srv/nfs", "iso9660", {0, 53}, "server:/cd", true) << false;
    // Also served from user space, but its device 8:33 is a real block device, so it stays a
    // candidate.
    QTest::newRow("a user space file system on a block device")
        << entry("/mnt/ntfs", "fuseblk", {8, 33}, "/dev/sdc1", true) << true;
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

    // Three of these are candidates: /media/anna/ORVANTA and /srv/cd by type or place, and
    // /mnt/backup by place. "/" and "/home" are not.
    const QList<MountEntry> machine{mount("/", "ext4"), mount("/home", "ext4"), mount("/media/anna/ORVANTA", "iso9660"),
                                    mount("/mnt/backup", "ext4"), mount("/srv/cd", "udf")};
    QTest::newRow("one CD") << machine << QList<QByteArray>{"/media/anna/ORVANTA"} << QByteArray("/media/anna/ORVANTA");
    QTest::newRow("the one holding the file, of several candidates")
        << machine << QList<QByteArray>{"/srv/cd"} << QByteArray("/srv/cd");
    QTest::newRow("none holds the file") << machine << QList<QByteArray>{} << QByteArray();
    // /mnt/backup might be a copy of the CD. With two folders holding the settings, none is
    // chosen.
    QTest::newRow("two CDs: no guess") << machine << QList<QByteArray>{"/media/anna/ORVANTA", "/mnt/backup"}
                                       << QByteArray();
    // "/" and "/home" hold the file as well, but are not candidates, so /srv/cd is still the only
    // one.
    QTest::newRow("files outside the candidates do not count")
        << machine << QList<QByteArray>{"/", "/home", "/srv/cd"} << QByteArray("/srv/cd");
    // Both entries pass as candidates. Counted apart they would look like two CDs and no choice
    // would be made.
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

    // The folders are asked on threads of their own, at the same time.
    std::mutex mutex;
    // Shared by the asking threads, so it is appended to under the mutex. It is read without the
    // lock only after the search has reported no folder as unanswered.
    QList<QByteArray> asked;
    // The limit of an hour is far more than the callback needs, so a slow machine cannot turn an
    // answer into a missing one.
    const CdSearch search = findInstallationCd(
        mounts,
        [&](const QByteArray& folder) {
            const std::lock_guard lock(mutex);
            asked.append(folder);
            return holdingSettings.contains(folder);
        },
        1h);
    QCOMPARE(search.cd.value_or(QByteArray()), expected);
    QVERIFY(search.unanswered.isEmpty());
    // Only the candidates' roots are looked at, each once: the program reads
    // nothing of the other file systems.
    for (const QByteArray& folder : asked) {
        QCOMPARE(asked.count(folder), 1);
        // The folder must belong to an entry that mayBeInstallationCd accepts; in the row where
        // "/" holds the file, asking "/" would fail here.
        QVERIFY2(std::any_of(
                     mounts.cbegin(), mounts.cend(),
                     [&](const MountEntry& entry) { return entry.mountPoint == folder && mayBeInstallationCd(entry); }),
                 folder.constData());
    }
}

void InstallationCdTest::doesNotWaitForAFolderThatDoesNotAnswer()
{
    // /mnt/dead hangs (a dead server, a stuck device) until the test lets it
    // go, after the search: the search returns without its answer, names
    // it, and takes no CD, since the silent one might have been a second.
    const QList<MountEntry> mounts{mount("/mnt/dead", "ext2"), mount("/mnt/cd", "iso9660"),
                                   mount("/mnt/other", "ext2")};
    // Shared, because the thread asking /mnt/dead can outlive the search and even this function.
    // The callback holds its own reference, so the gate lives as long as someone may wait on it.
    const auto gate = std::make_shared<Gate>();
    const auto holds = [gate](const QByteArray& folder) {
        if (folder == "/mnt/dead")
            gate->wait();
        return folder == "/mnt/cd";
    };
    // /mnt/dead cannot answer before the release below, so this search has to end by its limit.
    // The other two folders answer at once, well within 50 ms.
    const CdSearch silent = findInstallationCd(mounts, holds, 50ms);
    // Comes before the checks because a failing QCOMPARE returns from the function, which would
    // leave the waiting thread stuck.
    gate->release();
    QCOMPARE(silent.unanswered, QByteArrayList{"/mnt/dead"});
    // A folder that said yes is still reported as found, although cd stays empty.
    QCOMPARE(silent.found, QByteArrayList{"/mnt/cd"});
    QVERIFY(!silent.cd);

    // Answering in time, it counts like any other.
    const CdSearch answered = findInstallationCd(mounts, holds, 1h);
    // The gate stays open after its release, so the same callback now answers for /mnt/dead too,
    // with no. That leaves /mnt/cd as the only yes and nobody silent.
    QVERIFY(answered.unanswered.isEmpty());
    QCOMPARE(answered.cd.value_or(QByteArray()), QByteArray("/mnt/cd"));
}

void InstallationCdTest::findsSettingsFileInAnyCase_data()
{
    QTest::addColumn<QByteArray>("entry"); // ending in '/': a folder
    QTest::addColumn<bool>("found");

    QTest::newRow("lower case") << QByteArray("orvwin.ini") << true;
    QTest::newRow("upper case") << QByteArray("ORVWIN.INI") << true;
    QTest::newRow("mixed case") << QByteArray("OrvWin.Ini") << true;
    // The name fits, but only a file counts.
    QTest::newRow("a folder of that name") << QByteArray("ORVWIN.INI/") << false;
    QTest::newRow("another name") << QByteArray("orvwin.ini.bak") << false;
    // The probe looks at the folder's own entries and does not go down into DOCS.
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
        // Makes DOCS for the row that has the file below the root; for the other files the parent
        // is the scratch folder, which is already there.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        // Opening for writing creates the file. It stays empty, since the probe goes by name and
        // kind.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(folderHoldsFile(QFile::encodeName(cd.path()), "orvwin.ini"), found);
    // The same, asked by a process of its own, as start-up asks a mount.
    QCOMPARE(folderHoldsFileApart(QFile::encodeName(cd.path()), "orvwin.ini"), found);
}

QTEST_GUILESS_MAIN(InstallationCdTest)
#include "installation_cd_test.moc"
