// resources/orvwin.rc, compiled with the MinGW resource compiler: the icon
// group and its images, and the version record, read back from the .res.

#include "artwork_files.h"
#include "binary_reader.h"
#include "ico_reader.h"
#include "res_reader.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr quint16 rtIcon = 3;
constexpr quint16 rtGroupIcon = 14;
constexpr quint16 rtVersion = 16;
// The same language as the 0409 that begins the string table's key.
constexpr quint16 usEnglish = 0x0409;

} // namespace

// initTestCase compiles the script and parses the result once. The tests afterwards only read
// resources_ and version_, so the pointers that findResource and stringTable return stay valid.
class WindowsResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void iconGroupListsBothImages_data();
    void iconGroupListsBothImages();
    void iconImagesAreTheIconFilesImages_data();
    void iconImagesAreTheIconFilesImages();
    void holdsNothingElse();
    void versionNumbersAndFileKind();
    void versionStrings_data();
    void versionStrings();
    void translationIsUsEnglishWindowsLatin1();

private:
    const VersionBlock* stringTable() const;

    QTemporaryDir work_;
    QList<Resource> resources_;
    VersionBlock version_;
};

void WindowsResourcesTest::initTestCase()
{
    const QString windres = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-windres"));
    // A skip in initTestCase skips the whole test class, so a machine without the cross tools
    // reports no failure.
    if (windres.isEmpty())
        QSKIP("x86_64-w64-mingw32-windres is not installed (tools/install-deps.sh installs it)");
    // windres preprocesses the script with the MinGW C compiler when there
    // is one; without it, the host's C preprocessor does the same job.
    QString preprocessor = QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-gcc"));
    QStringList args;
    // The option is passed only when the MinGW compiler is missing; otherwise windres finds its
    // own preprocessor.
    if (preprocessor.isEmpty()) {
        preprocessor = QStandardPaths::findExecutable(QStringLiteral("cpp"));
        QVERIFY2(!preprocessor.isEmpty(), "no C preprocessor for windres: neither x86_64-w64-mingw32-gcc nor cpp");
        args << QStringLiteral("--preprocessor=") + preprocessor;
    }
    QVERIFY(work_.isValid());
    const QString res = QDir(work_.path()).filePath(QStringLiteral("orvwin.res"));
    args << QStringLiteral("-O") << QStringLiteral("res") << QDir(resourcesDir()).filePath(QStringLiteral("orvwin.rc"))
         << res;

    // From an unrelated folder: the script's file names are relative to
    // the script itself.
    QProcess run;
    run.setWorkingDirectory(work_.path());
    run.start(windres, args);
    QVERIFY2(run.waitForFinished(60000), qPrintable(run.errorString()));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAllStandardError().constData());

    QFile file(res);
    QVERIFY(file.open(QIODevice::ReadOnly));
    resources_ = parseResFile(file.readAll());
    // An empty list means a malformed file or one that holds nothing beyond its leading empty
    // entry.
    QVERIFY2(!resources_.isEmpty(), "the .res file does not parse");
    const Resource* v = findResource(resources_, rtVersion, 1);
    QVERIFY2(v, "no version resource 1");
    QCOMPARE(v->language, usEnglish);
    // A malformed record comes back with an empty key, which the next comparison catches.
    version_ = parseVersionInfo(v->data);
    QCOMPARE(version_.key, QStringLiteral("VS_VERSION_INFO"));
}

// The byte counts follow from the image layout of 40 header bytes, 64 palette bytes, then colour
// and mask rows: 40 + 64 + 32 * 16 + 32 * 4 = 744 for the large icon, and 40 + 64 + 16 * 8 + 16 *
// 4 = 296 for the small one.
void WindowsResourcesTest::iconGroupListsBothImages_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("resourceNumber");
    QTest::newRow("first: 32x32") << 0 << 32 << 744 << 30001;
    QTest::newRow("second: 16x16") << 1 << 16 << 296 << 30002;
}

void WindowsResourcesTest::iconGroupListsBothImages()
{
    QFETCH(int, entry);
    QFETCH(int, size);
    QFETCH(int, bytes);
    QFETCH(int, resourceNumber);

    const Resource* group = findResource(resources_, rtGroupIcon, 1);
    QVERIFY2(group, "no icon group 1");
    const QByteArray& g = group->data;
    // Header: reserved, type 1 (icon), count; then 14-byte entries.
    QCOMPARE(g.size(), 6 + 2 * 14);
    QCOMPARE(u16At(g, 0), quint16(0));
    QCOMPARE(u16At(g, 2), quint16(1));
    QCOMPARE(u16At(g, 4), quint16(2));
    // Group entries take 14 bytes where those of an .ico file take 16: the last field is a 2-byte
    // resource number instead of a 4-byte file offset. Entry 1 starts at 20.
    const qsizetype e = 6 + 14 * entry;
    QCOMPARE(int(u8At(g, e)), size);
    QCOMPARE(int(u8At(g, e + 1)), size);
    // Sixteen colours, a zero reserved byte, one plane and 4 bits per pixel: the same fields, in
    // the same order, as in an .ico directory entry.
    QCOMPARE(u8At(g, e + 2), quint8(16));
    QCOMPARE(u8At(g, e + 3), quint8(0));
    QCOMPARE(u16At(g, e + 4), quint16(1));
    QCOMPARE(u16At(g, e + 6), quint16(4));
    QCOMPARE(int(u32At(g, e + 8)), bytes);
    QCOMPARE(int(u16At(g, e + 12)), resourceNumber);
}

// Ties each resource number to a position in the .ico file, so the order of the images in that
// file matters.
void WindowsResourcesTest::iconImagesAreTheIconFilesImages_data()
{
    QTest::addColumn<int>("resourceNumber");
    QTest::addColumn<int>("icoIndex");
    QTest::newRow("30001") << 30001 << 0;
    QTest::newRow("30002") << 30002 << 1;
}

void WindowsResourcesTest::iconImagesAreTheIconFilesImages()
{
    QFETCH(int, resourceNumber);
    QFETCH(int, icoIndex);
    const Resource* image = findResource(resources_, rtIcon, quint16(resourceNumber));
    QVERIFY2(image, qPrintable(QStringLiteral("no icon image %1").arg(resourceNumber)));
    const IcoFile ico = parseIco(readResourceFile(QStringLiteral("orvwin.ico")));
    // Must precede the indexing below, which needs both images to be there.
    QCOMPARE(ico.images.size(), 2);
    // Compares the raw image bytes, headers and palette included, so the decoded pixels play no
    // part here.
    QCOMPARE(image->data, ico.images[icoIndex].data);
}

void WindowsResourcesTest::holdsNothingElse()
{
    // Two icon images, their group and the version record: an ICON
    // statement left in the script would add images numbered from 1.
    QStringList found;
    // A resource identified by a name keeps the number 0 and would show up as "0" in its place, so
    // it cannot slip through unnoticed.
    for (const Resource& r : resources_)
        found << QStringLiteral("%1/%2").arg(r.type.number).arg(r.name.number);
    // Sorted as text, which is why type 3 comes after 14 and 16 in the expected list.
    found.sort();
    QCOMPARE(found, (QStringList{QStringLiteral("14/1"), QStringLiteral("16/1"), QStringLiteral("3/30001"),
                                 QStringLiteral("3/30002")}));
}

void WindowsResourcesTest::versionNumbersAndFileKind()
{
    const QByteArray& f = version_.value; // VS_FIXEDFILEINFO
    // Thirteen fields of 4 bytes each.
    QCOMPARE(f.size(), 52);
    QCOMPARE(u32At(f, 0), 0xFEEF04BDu);
    QCOMPARE(u32At(f, 8), 0x00000000u);  // file version 0.0
    QCOMPARE(u32At(f, 12), 0x00000004u); // .0.4
    QCOMPARE(u32At(f, 16), 0x00000000u); // product version 0.0
    QCOMPARE(u32At(f, 20), 0x00000004u); // .0.4
    QCOMPARE(u32At(f, 32), 0x00010001u); // VOS_DOS_WINDOWS16
    QCOMPARE(u32At(f, 36), 0x00000001u); // VFT_APP
}

// The key is the language and the code page in hexadecimal: 0409 and 04E4, which is 1252. Returns
// nullptr when either level is absent, so callers check just once.
const VersionBlock* WindowsResourcesTest::stringTable() const
{
    const VersionBlock* info = version_.child(QStringLiteral("StringFileInfo"));
    return info ? info->child(QStringLiteral("040904E4")) : nullptr;
}

// The strings write the version as 0.00.0004, unlike the plain numbers in the fixed part, so a
// version change touches both tests.
void WindowsResourcesTest::versionStrings_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("CompanyName") << QStringLiteral("CompanyName") << QStringLiteral("Orvanta Softworks");
    QTest::newRow("ProductName") << QStringLiteral("ProductName") << QStringLiteral("Orvanta");
    QTest::newRow("FileVersion") << QStringLiteral("FileVersion") << QStringLiteral("0.00.0004");
    QTest::newRow("ProductVersion") << QStringLiteral("ProductVersion") << QStringLiteral("0.00.0004");
    QTest::newRow("InternalName") << QStringLiteral("InternalName") << QStringLiteral("ORVWIN");
    QTest::newRow("OriginalFilename") << QStringLiteral("OriginalFilename") << QStringLiteral("ORVWIN.EXE");
    QTest::newRow("FileDescription") << QStringLiteral("FileDescription") << QStringLiteral("Orvanta");
}

void WindowsResourcesTest::versionStrings()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    const VersionBlock* table = stringTable();
    QVERIFY2(table, "no string table 040904E4");
    const VersionBlock* entry = table->child(key);
    QVERIFY2(entry, qPrintable(key));
    QCOMPARE(entry->type, quint16(1));
    QCOMPARE(entry->text(), value);
    // The stored text ends in exactly one terminating zero.
    QVERIFY(entry->value.endsWith(QByteArray(2, '\0')));
    // text() stops at the first zero and would hide extra ones, so the size is checked as well:
    // "ORVWIN" takes (6 + 1) * 2 = 14 bytes.
    QCOMPARE(entry->value.size(), (value.size() + 1) * 2);
}

void WindowsResourcesTest::translationIsUsEnglishWindowsLatin1()
{
    const VersionBlock* vars = version_.child(QStringLiteral("VarFileInfo"));
    QVERIFY(vars);
    const VersionBlock* translation = vars->child(QStringLiteral("Translation"));
    QVERIFY(translation);
    // One pair of 16-bit numbers, language then code page. It has to agree with the key 040904E4,
    // by which programs look up the strings.
    QCOMPARE(translation->value.size(), 4);
    QCOMPARE(u16At(translation->value, 0), usEnglish);
    QCOMPARE(u16At(translation->value, 2), quint16(1252));
}

QTEST_GUILESS_MAIN(WindowsResourcesTest)
#include "windows_resources_test.moc"
