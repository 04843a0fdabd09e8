// Finding a CD path written the Windows way on a case-sensitive file system.
#include "cd/cd_path.h"
#include "scratch_cd.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Names are bytes here, as on the file system: some rows use names that are
// not UTF-8. An entry ending in '/' is a folder; any other, a file.
void create(const QByteArray& entry)
{
    const fs::path path(entry.toStdString());
    if (entry.endsWith('/')) {
        fs::create_directories(path);
        return;
    }
    // "DOCS/README.ORV" needs DOCS made first; a bare "orvwin.ini" has no parent to make.
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

// Lists the paths of files and folders below the current folder. A set makes two listings
// comparable whatever order the directory is read in.
std::set<std::string> everything()
{
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator("."))
        found.insert(entry.path().string());
    return found;
}

} // namespace

// Each row lays out a small CD in a scratch folder, asks resolveCdPath for a path as the settings
// might spell it, and compares the answer with the spelling on disk. Relative entries and lookups
// both start at the current folder, so the ScratchCd has to exist before either is used.
class CdPathTest : public QObject {
    Q_OBJECT

private slots:
    void resolves_data();
    void resolves();
    void resolvesAbsolutePaths();
};

void CdPathTest::resolves_data()
{
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("expected"); // empty: nothing found

    const QList<QByteArray> cd{"orvwin.ini", "DOCS/README.ORV", "DOCS/README.TXT", "DISKS/SUB/DISK0.DSK"};
    QTest::newRow("exact") << cd << QByteArray("DOCS/README.ORV") << QByteArray("DOCS/README.ORV");
    QTest::newRow("backslashes, any case") << cd << QByteArray("docs\\readme.orv") << QByteArray("DOCS/README.ORV");
    QTest::newRow("deeper") << cd << QByteArray("Disks\\sub\\Disk0.dsk") << QByteArray("DISKS/SUB/DISK0.DSK");
    // Only the name takes the spelling on disk; the leading "." stays in the answer.
    QTest::newRow("settings file") << cd << QByteArray(".\\ORVWIN.INI") << QByteArray("./orvwin.ini");
    QTest::newRow("doubled and leading separators")
        << cd << QByteArray("docs\\\\readme.txt") << QByteArray("DOCS/README.TXT");
    // The ".." is kept and not folded away, and the DOCS before it still gets its spelling from
    // the disk.
    QTest::newRow("parent folder") << cd << QByteArray("docs\\..\\disks\\sub\\disk0.dsk")
                                   << QByteArray("DOCS/../DISKS/SUB/DISK0.DSK");
    QTest::newRow("trailing separator names the folder") << cd << QByteArray("docs\\") << QByteArray("DOCS");

    QTest::newRow("exact spelling first")
        << QList<QByteArray>{"readme.txt", "README.TXT"} << QByteArray("readme.txt") << QByteArray("readme.txt");
    // "Readme.txt" matches neither name exactly. 'R' is 0x52 and 'r' is 0x72, so README.TXT comes
    // first.
    QTest::newRow("else the first in byte order")
        << QList<QByteArray>{"readme.txt", "README.TXT"} << QByteArray("Readme.txt") << QByteArray("README.TXT");
    // DOCS is a file here and docs a folder. Byte order alone would pick DOCS, which cannot hold
    // readme.orv, so a part with more after it must match a folder.
    QTest::newRow("a folder where more follows") << QList<QByteArray>{"DOCS", "docs/README.ORV"}
                                                 << QByteArray("Docs\\readme.orv") << QByteArray("docs/README.ORV");
    // The need for a folder outranks even the exact spelling.
    QTest::newRow("exact spelling but a file where a folder is needed")
        << QList<QByteArray>{"DOCS", "docs/README.ORV"} << QByteArray("DOCS\\readme.orv")
        << QByteArray("docs/README.ORV");

    // "café.txt" in the settings' Windows-1252 or in UTF-8, on a CD whose
    // names are UTF-8 or the original Windows-1252 bytes.
    QTest::newRow("1252 path, UTF-8 name")
        << QList<QByteArray>{"CAF\xC3\x89.TXT"} << QByteArray("caf\xE9.txt") << QByteArray("CAF\xC3\x89.TXT");
    // 0xE9 and 0xC9 are the small and capital e acute of Windows-1252, so ignoring case has to
    // reach beyond ASCII.
    QTest::newRow("1252 path, 1252 name")
        << QList<QByteArray>{"CAF\xC9.TXT"} << QByteArray("caf\xE9.txt") << QByteArray("CAF\xC9.TXT");
    QTest::newRow("UTF-8 path, UTF-8 name")
        << QList<QByteArray>{"CAF\xC3\x89.TXT"} << QByteArray("caf\xC3\xA9.txt") << QByteArray("CAF\xC3\x89.TXT");

    QTest::newRow("missing file") << cd << QByteArray("docs\\readme.add") << QByteArray();
    QTest::newRow("missing folder") << cd << QByteArray("texts\\readme.orv") << QByteArray();
    QTest::newRow("file used as a folder") << cd << QByteArray("docs\\readme.orv\\more") << QByteArray();
    // The path is followed from the current folder only; a match deeper down does not count.
    QTest::newRow("only found elsewhere")
        << QList<QByteArray>{"OTHER/DOCS/README.ORV"} << QByteArray("docs\\readme.orv") << QByteArray();
    QTest::newRow("empty") << cd << QByteArray() << QByteArray();
    // The length 20 is 15 bytes of path, the NUL and 4 bytes of ".bak". Without it the literal
    // would end at the NUL and name a file that exists.
    QTest::newRow("NUL inside") << cd << QByteArray("DOCS/README.ORV\0.bak", 20) << QByteArray();
}

void CdPathTest::resolves()
{
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, expected);

    const testing::ScratchCd cd;
    for (const QByteArray& entry : entries)
        create(entry);
    // Taken after the entries are made, so that a later difference can only come from the lookup.
    const std::set<std::string> before = everything();

    const std::optional<QByteArray> resolved = resolveCdPath(stored);

    QCOMPARE(resolved.value_or(QByteArray()), expected);
    // value_or() above makes an empty path and no path look alike; this tells them apart.
    QCOMPARE(resolved.has_value(), !expected.isEmpty());
    QVERIFY2(everything() == before, "the lookup changed the folder");
}

void CdPathTest::resolvesAbsolutePaths()
{
    const testing::ScratchCd cd;
    create("DOCS/README.ORV");
    const QByteArray root = QFile::encodeName(QDir(cd.path()).canonicalPath());

    // Mixed separators in one path: the root has slashes, the rest backslashes. The root must come
    // back unchanged.
    QCOMPARE(resolveCdPath(root + "\\docs\\readme.orv").value_or(QByteArray()), root + "/DOCS/README.ORV");
    QCOMPARE(resolveCdPath(root + "/DOCS/README.ORV").value_or(QByteArray()), root + "/DOCS/README.ORV");
}

QTEST_GUILESS_MAIN(CdPathTest)
#include "cd_path_test.moc"
