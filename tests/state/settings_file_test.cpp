// The settings file: the INI reader's rules, the settings reads of
// start-up, and start-up with a missing or broken file.
#include "cd/ansi_text.h"
#include "cd/profile_string.h"
#include "state/settings.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/main/frm_main.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using testing::ScratchCd;

namespace {

// Looks a key up in the current directory's orvwin.ini, so a ScratchCd must be alive when it is
// called. It also checks the reader's contract: the count leaves out the terminator, is below the
// buffer size, and a NUL stands right at that index. A breach returns a text that no row expects,
// so the caller's comparison fails.
QByteArray lookUp(const char* section, const char* key, int bufferSize = 255)
{
    // Filled with '#', not zeros, so a terminator the reader forgot to write is not there by
    // chance.
    QByteArray buffer(bufferSize, '#');
    const int count = getPrivateProfileString(section, key, "", buffer.data(), bufferSize, ".\\orvwin.ini");
    // The range tests come first because at(count) needs an index inside the buffer.
    if (count < 0 || count >= bufferSize || buffer.at(count) != '\0')
        return "<bad count or terminator>";
    return buffer.left(count);
}

// Pointers rather than copies, so a caller sees the values as they are when it looks, after the
// settings were read.
QList<QByteArray*> settingsVariables()
{
    return {&gsReadmeOrv, &gsReadmeTxt, &gsReadmeAdd, &gsPlanningGuide, &gsUsingLVM,
            &gsDisk0,     &gsDisk1,     &gsDisk2,     &gsDiskWriter};
}

// Adds the four variables of the user's choice, which reading the settings must leave empty.
QList<QByteArray*> allVariables()
{
    return settingsVariables() + QList<QByteArray*>{&gsTextFile, &gsTextTitle, &gsDiskImage, &gsDiskTitle};
}

// Every setting once, with CR LF line ends. readsTheNineSettingsInto_data() replaces the text
// "readme.add" in it, so that name has to stay in step with the replacement there.
const QByteArray FullSettings = "[TEXTS]\r\n"
                                "READMEORV=docs\\readme.orv\r\n"
                                "READMETXT=docs\\readme.txt\r\n"
                                "READMEADD=docs\\readme.add\r\n"
                                "PLANNINGGUIDE=docs\\migrate.pdf\r\n"
                                "USINGLVM=docs\\usinglvm.htm\r\n"
                                "[DISKETTES]\r\n"
                                "DISK0=disks\\disk0.dsk\r\n"
                                "DISK1=disks\\disk1.dsk\r\n"
                                "DISK2=disks\\disk2.dsk\r\n"
                                "DISKWRITER=writer.exe\r\n";

// A settings file saved as Unicode, with its byte-order mark.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding)
{
    // The encoder writes no byte-order mark unless asked to, and the mark is what tells these
    // files from Windows-1252 ones.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

// The settings live in global variables and the file is found through the current directory, so
// each test sets up both: init() empties the variables and a local ScratchCd supplies the folder.
// Slots ending in _data fill the table for the slot of the same name, which then runs once for
// each row.
class SettingsFileTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every row. An empty or absent setting leaves its variable as it was, so a value
    // from an earlier row would otherwise pass for one just read.
    void init() { clearSharedState(); }
    // Runs even after a failed check has left the test early, so no window remains to upset the
    // count of loaded forms in a later row.
    void cleanup() { testing::closeAllWindows(); }

    void readsValueByRules_data();
    void readsValueByRules();
    void cutsValuesToTheBuffer();
    void readsTheNineSettingsInto_data();
    void readsTheNineSettingsInto();
    void takesOnlyItsOwnCharactersAfterALongerValue();
    void oneCharacterValueCounts();
    void emptyOrAbsentValueLeavesVariable();
    void findsSettingsFileWithOtherCase();
    void ignoresSettingsBesideTheProgram();
    void startsOnWelcomeWhateverTheFile_data();
    void startsOnWelcomeWhateverTheFile();
};

// An empty expected value stands both for a key that is not found and for one found with nothing
// after it: lookUp() passes an empty default, so the two look alike here.
void SettingsFileTest::readsValueByRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain") << QByteArray("[TEXTS]\nREADMEORV=a.txt\n") << QByteArray("TEXTS") << QByteArray("READMEORV")
                           << QByteArray("a.txt");
    QTest::newRow("names without regard to case") << QByteArray("[texts]\nReadMeOrv=a.txt\n") << QByteArray("TEXTS")
                                                  << QByteArray("READMEORV") << QByteArray("a.txt");
    // Tab, vertical tab and form feed count as blanks too, but the space inside "a b.txt" stays.
    QTest::newRow("blanks around names and value")
        << QByteArray(" [ TEXTS ] \n\t READMEORV \t=  a b.txt \x0b\x0c\n") << QByteArray("TEXTS")
        << QByteArray("READMEORV") << QByteArray("a b.txt");
    QTest::newRow("split at the first equals sign")
        << QByteArray("[S]\nK=a=b\n") << QByteArray("S") << QByteArray("K") << QByteArray("a=b");
    QTest::newRow("double quotes removed")
        << QByteArray("[S]\nK=\"a b\"\n") << QByteArray("S") << QByteArray("K") << QByteArray("a b");
    QTest::newRow("single quotes removed")
        << QByteArray("[S]\nK='a b'\n") << QByteArray("S") << QByteArray("K") << QByteArray("a b");
    QTest::newRow("unmatched quotes kept")
        << QByteArray("[S]\nK=\"a b'\n") << QByteArray("S") << QByteArray("K") << QByteArray("\"a b'");
    QTest::newRow("a lone quote kept") << QByteArray("[S]\nK=\"\n") << QByteArray("S") << QByteArray("K")
                                       << QByteArray("\"");
    // The second header, [s], matches S without regard to case, so a search that went on past the
    // first [S] would give 2. The expected value is empty because only the first section is
    // searched.
    QTest::newRow("first section of a name only")
        << QByteArray("[S]\nA=1\n[T]\nK=t\n[s]\nK=2\n") << QByteArray("S") << QByteArray("K") << QByteArray();
    QTest::newRow("first matching key wins")
        << QByteArray("[S]\nK=first\nk=second\n") << QByteArray("S") << QByteArray("K") << QByteArray("first");
    QTest::newRow("key in another section")
        << QByteArray("[A]\nK=a\n[B]\nK=b\n") << QByteArray("B") << QByteArray("K") << QByteArray("b");
    QTest::newRow("CR LF line ends") << QByteArray("[S]\r\nK=v\r\nL=w\r\n") << QByteArray("S") << QByteArray("L")
                                     << QByteArray("w");
    QTest::newRow("bare CR line ends") << QByteArray("[S]\rK=v\rL=w\r") << QByteArray("S") << QByteArray("L")
                                       << QByteArray("w");
    QTest::newRow("no line end at the end")
        << QByteArray("[S]\nK=v") << QByteArray("S") << QByteArray("K") << QByteArray("v");
    QTest::newRow("DOS end-of-file mark after the last value")
        << QByteArray("[S]\r\nK=..\\build\\diskwriter\r\n\x1A") << QByteArray("S") << QByteArray("K")
        << QByteArray("..\\build\\diskwriter");
    QTest::newRow("DOS end-of-file mark on the value's line")
        << QByteArray("[S]\nK=v\x1A") << QByteArray("S") << QByteArray("K") << QByteArray("v");
    // Were the mark taken as part of the line, the header would not begin with its bracket and the
    // section would be missed.
    QTest::newRow("UTF-8 byte-order mark skipped")
        << QByteArray("\xEF\xBB\xBF[S]\nK=v\n") << QByteArray("S") << QByteArray("K") << QByteArray("v");
    QTest::newRow("Windows-1252 bytes kept") << QByteArray("[S]\nK=caf\xe9 \x80.txt\n") << QByteArray("S")
                                             << QByteArray("K") << QByteArray("caf\xe9 \x80.txt");
    // The length is given because the constructor would otherwise stop at the NUL: 4 bytes of
    // header line, "K=ab", the NUL, "cd" and the line end make 12.
    QTest::newRow("value ends at a NUL byte")
        << QByteArray("[S]\nK=ab\0cd\n", 12) << QByteArray("S") << QByteArray("K") << QByteArray("ab");
    QTest::newRow("key before any section ignored")
        << QByteArray("K=x\n[S]\n") << QByteArray("S") << QByteArray("K") << QByteArray();
    QTest::newRow("missing section") << QByteArray("[S]\nK=v\n") << QByteArray("T") << QByteArray("K") << QByteArray();
    QTest::newRow("missing key") << QByteArray("[S]\nK=v\n") << QByteArray("S") << QByteArray("L") << QByteArray();
    QTest::newRow("empty value") << QByteArray("[S]\nK=\n") << QByteArray("S") << QByteArray("K") << QByteArray();
    // A bare K counts as the first match, with an empty value, so the search ends there and never
    // gets to K=v.
    QTest::newRow("key line without equals sign hides a later value")
        << QByteArray("[S]\nK\nK=v\n") << QByteArray("S") << QByteArray("K") << QByteArray();
    QTest::newRow("UTF-16 little-endian with its mark")
        << utf16(QStringLiteral("[S]\r\nK=caf\u00e9 \u20ac\r\n"), QStringConverter::Utf16LE) << QByteArray("S")
        << QByteArray("K") << QByteArray("caf\xe9 \x80");
    QTest::newRow("UTF-16 big-endian with its mark")
        << utf16(QStringLiteral("[S]\r\nK=caf\u00e9 \u20ac\r\n"), QStringConverter::Utf16BE) << QByteArray("S")
        << QByteArray("K") << QByteArray("caf\xe9 \x80");
    // The file's names must be converted before they are compared. Only the plain letters differ
    // in case here; the accented one is E9 on both sides once converted.
    QTest::newRow("UTF-16 names asked in Windows-1252")
        << utf16(QStringLiteral("[Caf\u00e9]\nK\u00e9=v\n"), QStringConverter::Utf16LE) << QByteArray("CAF\xe9")
        << QByteArray("k\xe9") << QByteArray("v");
    // With the mark, C3 A9 is one character and becomes the single byte E9; the row without a mark
    // below keeps the same two bytes.
    QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF[S]\nK=caf\xc3\xa9\n") << QByteArray("S")
                                         << QByteArray("K") << QByteArray("caf\xe9");
    // The three characters are U+4E2D, which has no counterpart and gives "?", U+0100, which falls
    // back to its base letter A, and U+1F600, which takes two UTF-16 units and so gives two
    // question marks.
    QTest::newRow("UTF-8 characters Windows-1252 lacks")
        << QByteArray("\xEF\xBB\xBF[S]\nK=\xe4\xb8\xad\xc4\x80\xf0\x9f\x98\x80\n") << QByteArray("S") << QByteArray("K")
        << QByteArray("?A??");
    QTest::newRow("UTF-8 without a mark stays bytes")
        << QByteArray("[S]\nK=caf\xc3\xa9\n") << QByteArray("S") << QByteArray("K") << QByteArray("caf\xc3\xa9");
    // FF FE marks UTF-16 only at the very start, and here it stands one byte later. The length of
    // 12 keeps the leading NUL in the data.
    QTest::newRow("no mark: a file beginning 00 FF FE is Windows-1252")
        << QByteArray("\0\xff\xfe\n[S]\nK=v\n", 12) << QByteArray("S") << QByteArray("K") << QByteArray("v");
    // The broken header does not end [S] either, so K still belongs to S.
    QTest::newRow("header without closing bracket is no section")
        << QByteArray("[S]\n[T\nK=v\n") << QByteArray("S") << QByteArray("K") << QByteArray("v");
}

void SettingsFileTest::readsValueByRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);

    const ScratchCd cd;
    cd.write(QStringLiteral("orvwin.ini"), file);
    QCOMPARE(lookUp(section.constData(), key.constData()), expected);
}

// One byte of the buffer goes to the terminator: of 300 characters, a buffer of 255 keeps 254 and
// one of 10 keeps 9. readSetting() has the same limit of 254.
void SettingsFileTest::cutsValuesToTheBuffer()
{
    const ScratchCd cd;
    const QByteArray value(300, 'v');
    cd.write(QStringLiteral("orvwin.ini"), "[S]\nK=" + value + "\n");
    QCOMPARE(lookUp("S", "K"), value.left(254));
    QCOMPARE(lookUp("S", "K", 10), value.left(9));

    QByteArray variable;
    readSetting("S", "K", variable);
    QCOMPARE(variable, value.left(254));
}

void SettingsFileTest::readsTheNineSettingsInto_data()
{
    // The same settings saved as each kind of file that Windows' editors
    // write, a Windows-1252 letter among them.
    const QString text = ansiToDisplay(FullSettings).replace(u"readme.add"_s, u"r\u00e9sum\u00e9.add"_s);
    QTest::addColumn<QByteArray>("file");
    // No column for the expected values: all four encodings must give the same bytes, with the
    // accented letter as E9.
    QTest::newRow("Windows-1252") << displayToAnsi(text);
    QTest::newRow("UTF-8 with its mark") << "\xEF\xBB\xBF"_ba + text.toUtf8();
    QTest::newRow("UTF-16 little-endian with its mark") << utf16(text, QStringConverter::Utf16LE);
    QTest::newRow("UTF-16 big-endian with its mark") << utf16(text, QStringConverter::Utf16BE);
}

void SettingsFileTest::readsTheNineSettingsInto()
{
    QFETCH(QByteArray, file);
    const ScratchCd cd;
    cd.write(QStringLiteral("orvwin.ini"), file);
    readAllSettings();
    QCOMPARE(gsReadmeOrv, QByteArray("docs\\readme.orv"));
    QCOMPARE(gsReadmeTxt, QByteArray("docs\\readme.txt"));
    QCOMPARE(gsReadmeAdd, QByteArray("docs\\r\xe9sum\xe9.add"));
    QCOMPARE(gsPlanningGuide, QByteArray("docs\\migrate.pdf"));
    QCOMPARE(gsUsingLVM, QByteArray("docs\\usinglvm.htm"));
    QCOMPARE(gsDisk0, QByteArray("disks\\disk0.dsk"));
    QCOMPARE(gsDisk1, QByteArray("disks\\disk1.dsk"));
    QCOMPARE(gsDisk2, QByteArray("disks\\disk2.dsk"));
    QCOMPARE(gsDiskWriter, QByteArray("writer.exe"));
    for (QByteArray* choice : {&gsTextFile, &gsTextTitle, &gsDiskImage, &gsDiskTitle})
        QVERIFY(choice->isEmpty());
}

// The first value has 31 characters and the second 5, so anything left over from the longer one
// would show after "b.txt".
void SettingsFileTest::takesOnlyItsOwnCharactersAfterALongerValue()
{
    const ScratchCd cd;
    cd.write(QStringLiteral("orvwin.ini"), "[TEXTS]\nREADMEORV=a-rather-long-document-name.txt\n"
                                           "READMETXT=b.txt\n");
    readAllSettings();
    QCOMPARE(gsReadmeOrv, QByteArray("a-rather-long-document-name.txt"));
    QCOMPARE(gsReadmeTxt, QByteArray("b.txt"));
}

// Guards the lower limit: a length of 1 is already a value, and only 0 counts as absent.
void SettingsFileTest::oneCharacterValueCounts()
{
    const ScratchCd cd;
    cd.write(QStringLiteral("orvwin.ini"), "[DISKETTES]\nDISK1=x\n");
    readAllSettings();
    QCOMPARE(gsDisk1, QByteArray("x"));
}

void SettingsFileTest::emptyOrAbsentValueLeavesVariable()
{
    const ScratchCd cd;
    cd.write(QStringLiteral("orvwin.ini"), "[DISKETTES]\nDISK0=d0\nDISK1=\nDISK2=d2\n");
    // Starts non-empty, so that a variable left alone can be told from one set to an empty value.
    QByteArray kept = "kept";
    readSetting("DISKETTES", "DISK1", kept);
    QCOMPARE(kept, QByteArray("kept"));
    readSetting("DISKETTES", "NOSUCHKEY", kept);
    QCOMPARE(kept, QByteArray("kept"));

    // Only the DISKETTES section: the readme variables stay empty, the
    // diskette ones work, and the empty DISK1 is as if absent.
    readAllSettings();
    QVERIFY(gsReadmeOrv.isEmpty() && gsReadmeTxt.isEmpty() && gsReadmeAdd.isEmpty());
    QCOMPARE(gsDisk0, QByteArray("d0"));
    // Empty because init() cleared it and the empty DISK1 line did not touch it.
    QVERIFY(gsDisk1.isEmpty());
    QCOMPARE(gsDisk2, QByteArray("d2"));
}

void SettingsFileTest::findsSettingsFileWithOtherCase()
{
    const ScratchCd cd;
    cd.write(QStringLiteral("ORVWIN.INI"), "[TEXTS]\nREADMEORV=upper\n");
    readAllSettings();
    QCOMPARE(gsReadmeOrv, QByteArray("upper"));
}

void SettingsFileTest::ignoresSettingsBesideTheProgram()
{
    // A settings file in another folder (where the program lies) is not
    // read: only the current directory counts.
    const ScratchCd programFolder;
    programFolder.write(QStringLiteral("orvwin.ini"), FullSettings);
    // Created second, so this empty folder is now the current directory while the first, with its
    // full settings file, still exists.
    const ScratchCd elsewhere;
    readAllSettings();
    for (QByteArray* variable : settingsVariables())
        QVERIFY(variable->isEmpty());
}

void SettingsFileTest::startsOnWelcomeWhateverTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expectedDisk0");

    QTest::newRow("no file") << "none" << QByteArray();
    QTest::newRow("a folder of that name") << "folder" << QByteArray();
    // A plain open of a FIFO for reading waits until someone opens it for writing, and nobody does
    // here, so a start-up that tried it would hang.
    QTest::newRow("a FIFO of that name") << "fifo" << QByteArray();
    QTest::newRow("unreadable") << "unreadable" << QByteArray();
    QTest::newRow("binary garbage") << "garbage" << QByteArray("found");
    QTest::newRow("NUL bytes") << "nul" << QByteArray("found");
    QTest::newRow("10 MB file") << "large" << QByteArray("found");
    QTest::newRow("100,000-character line") << "longline" << QByteArray("found");
}

void SettingsFileTest::startsOnWelcomeWhateverTheFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expectedDisk0);

    const ScratchCd cd;
    // Begins with a line end so that the header stands on a line of its own, whatever bytes come
    // before it.
    const QByteArray wanted = "\n[DISKETTES]\nDISK0=found\n";
    const QString ini = QDir(cd.path()).filePath(QStringLiteral("orvwin.ini"));
    // "none" matches no branch, which leaves the folder without a settings file.
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(ini));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
    } else if (kind == "unreadable") {
        // Permission bits do not stop root from reading, so the row would find the value and fail.
        if (::geteuid() == 0)
            QSKIP("root reads any file");
        cd.write(QStringLiteral("orvwin.ini"), wanted);
        QVERIFY(QFile::setPermissions(ini, QFileDevice::WriteOwner));
    } else if (kind == "garbage") {
        QByteArray garbage;
        // A fixed seed gives the same garbage on every run, so a failure can be repeated. The
        // multiplication wraps at 32 bits, and the top byte is taken because the low bits of such
        // a generator repeat after short periods.
        quint32 seed = 12345;
        for (int i = 0; i < 200000; ++i) {
            seed = seed * 1103515245u + 12345u;
            garbage.append(char(seed >> 24));
        }
        cd.write(QStringLiteral("orvwin.ini"), garbage + wanted + garbage);
    } else if (kind == "nul") {
        cd.write(QStringLiteral("orvwin.ini"), QByteArray(1000, '\0') + wanted + QByteArray(1000, '\0'));
    } else if (kind == "large") {
        QByteArray filler;
        // Each filler section has its own name and none is DISKETTES, so the value lies behind
        // more than 10 MB that must be read through.
        for (int i = 0; filler.size() < 10 * 1024 * 1024; ++i)
            filler += "[S" + QByteArray::number(i) + "]\nKEY=value\n";
        cd.write(QStringLiteral("orvwin.ini"), filler + wanted);
    } else if (kind == "longline") {
        // The long value must be cut without its remainder upsetting the lines after it: DISK0
        // still has to be found.
        cd.write(QStringLiteral("orvwin.ini"), "[TEXTS]\nREADMEORV=" + QByteArray(100000, 'x') + wanted);
    }

    FrmMain& main = frmMain();
    main.show();
    QVERIFY(main.isLoaded());
    QVERIFY(main.control("picMain").visible());
    QCOMPARE(main.control("lblStatus").caption(), QByteArray("  Orvanta - solid ground for business computing"));
    // The test never calls readAllSettings() itself, so a value here shows that start-up read the
    // file.
    QCOMPARE(gsDisk0, expectedDisk0);
    if (expectedDisk0.isEmpty()) {
        for (QByteArray* variable : allVariables())
            QVERIFY(variable->isEmpty());
    }
    if (kind == "longline")
        QCOMPARE(gsReadmeOrv, QByteArray(254, 'x'));
    // No message box or other window came up.
    QCOMPARE(int(Form::loadedForms().size()), 1);
    // Asks Qt itself, so a modal dialog that is not one of the loaded forms is noticed too.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

ORVWIN_TEST_MAIN(SettingsFileTest)
#include "settings_file_test.moc"
