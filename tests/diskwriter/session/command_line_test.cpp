// The writer's command line, as the companion builds it: IMAGE DRIVE.

#include "diskwriter/session/argument_text.h"
#include "diskwriter/session/command_line.h"
#include "refusal_text.h"

#include <QtTest>

// Feeds tables of raw byte arguments to the parser and checks what comes back: image, drive and
// flags, or the refusal. Qt Test runs each test slot once for every row that its _data namesake
// adds, and QFETCH reads a row's values by column name and type, so the two must change together.
// Three of the tests go through parseCommandLine(), each looking at different results of it; the
// last checks how an argument's bytes become text for the user. Rows share no state, so their
// order does not matter.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void showsArgumentsAsTheUserReadsThem_data();
    void showsArgumentsAsTheUserReadsThem();
    void noWindow_data();
    void noWindow();
    void asksForHelp_data();
    void asksForHelp();
};

void CommandLineTest::parses_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<bool>("closeWhenDone");
    // A row with an error still has to fill the other columns, but parses() returns before it
    // compares them, so their values there have no effect.
    QTest::addColumn<QString>("error"); // a part of the message; empty when the line is good

    QTest::newRow("image and drive") << QByteArrayList{"DISKS\\DISK0.DSK", "A:"} << QByteArray("DISKS\\DISK0.DSK")
                                     << QStringLiteral("A:") << false << QString();
    // The drive is compared as driveName() spells it, so "b" has to come back as "B:".
    QTest::newRow("lower case, no colon")
        << QByteArrayList{"disk1.dsk", "b"} << QByteArray("disk1.dsk") << QStringLiteral("B:") << false << QString();
    // The last argument is the drive, and those before it are joined with single spaces: "MY" and
    // "DISK.DSK" give "MY DISK.DSK".
    QTest::newRow("image name split at its spaces")
        << QByteArrayList{"MY", "DISK.DSK", "B:"} << QByteArray("MY DISK.DSK") << QStringLiteral("B:") << false
        << QString();
    // A lone 0xE9 byte is not valid UTF-8. The image stays a QByteArray because a detour through
    // decoded text could change the name that has to be opened.
    QTest::newRow("Windows-1252 bytes kept") << QByteArrayList{"DISK\xe9.DSK", "A:"} << QByteArray("DISK\xe9.DSK")
                                             << QStringLiteral("A:") << false << QString();
    QTest::newRow("close when done") << QByteArrayList{"--close-when-done", "x.dsk", "A:"} << QByteArray("x.dsk")
                                     << QStringLiteral("A:") << true << QString();
    QTest::newRow("options only before the image")
        << QByteArrayList{"x.dsk", "--close-when-done", "A:"} << QByteArray("x.dsk --close-when-done")
        << QStringLiteral("A:") << false << QString();
    // The "--" itself is dropped from the name, and closeWhenDone stays false although the next
    // argument is spelled like that option.
    QTest::newRow("double dash ends the options")
        << QByteArrayList{"--", "--close-when-done", "A:"} << QByteArray("--close-when-done") << QStringLiteral("A:")
        << false << QString();
    // A lone argument that names a drive is taken as the drive, so the message can say which drive
    // lacks an image. A lone "x.dsk" is taken as the image instead, as the "no drive" row shows.
    QTest::newRow("empty image value") << QByteArrayList{"A:"} << QByteArray() << QString() << false
                                       << QStringLiteral("No image file was given for drive A:");
    QTest::newRow("empty image argument") << QByteArrayList{"", "A:"} << QByteArray() << QString() << false
                                          << QStringLiteral("No image file was given for drive A:");
    QTest::newRow("blank image arguments") << QByteArrayList{"", " ", "B:"} << QByteArray() << QString() << false
                                           << QStringLiteral("No image file was given for drive B:");
    // A single dash does not make "-platform" an unknown option, as two dashes do for "--fast"; it
    // starts the image name, and everything up to the drive joins it.
    QTest::newRow("toolkit options are part of the name")
        << QByteArrayList{"-platform", "offscreen", "DISKS\\DISK1.DSK", "A:"}
        << QByteArray("-platform offscreen DISKS\\DISK1.DSK") << QStringLiteral("A:") << false << QString();
    QTest::newRow("no drive") << QByteArrayList{"x.dsk"} << QByteArray() << QString() << false
                              << QStringLiteral("No drive was given after the image file \"x.dsk\"");
    QTest::newRow("drive C:") << QByteArrayList{"x.dsk", "C:"} << QByteArray() << QString() << false
                              << QStringLiteral("\"C:\" is not a drive");
    QTest::newRow("nothing") << QByteArrayList{} << QByteArray() << QString() << false
                             << QStringLiteral("No image file and no drive");
    QTest::newRow("unknown option") << QByteArrayList{"--fast", "x.dsk", "A:"} << QByteArray() << QString() << false
                                    << QStringLiteral("Unknown option \"--fast\"");
}

void CommandLineTest::noWindow_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<bool>("noWindow");

    QTest::newRow("without the option") << QByteArrayList{"x.dsk", "A:"} << QByteArray("x.dsk") << false;
    QTest::newRow("the option") << QByteArrayList{"--no-window", "x.dsk", "A:"} << QByteArray("x.dsk") << true;
    // The two options may stand together before the image, and neither becomes part of its name.
    QTest::newRow("with --close-when-done")
        << QByteArrayList{"--close-when-done", "--no-window", "x.dsk", "A:"} << QByteArray("x.dsk") << true;
    QTest::newRow("after the image, part of its name")
        << QByteArrayList{"x.dsk", "--no-window", "A:"} << QByteArray("x.dsk --no-window") << false;
}

void CommandLineTest::noWindow()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, image);
    QFETCH(bool, noWindow);

    const CommandLine line = parseCommandLine(arguments);
    QVERIFY2(line.ok(), qPrintable(refusalText(line.refusal)));
    QCOMPARE(line.image, image);
    QCOMPARE(line.noWindow, noWindow);
}

void CommandLineTest::asksForHelp_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("help");

    QTest::newRow("--help") << QByteArrayList{"--help"} << true;
    QTest::newRow("-h") << QByteArrayList{"-h"} << true;
    // "--fast" alone would be refused as unknown; after "--help" it must not be.
    QTest::newRow("after an option, before a bad one") << QByteArrayList{"--overwrite", "--help", "--fast"} << true;
    QTest::newRow("after the image, part of its name") << QByteArrayList{"x.dsk", "--help", "A:"} << false;
    // Here "--help" is the image's name and A: its drive, a complete line, which asksForHelp()
    // needs because it expects every row to be accepted.
    QTest::newRow("after the options end") << QByteArrayList{"--", "--help", "A:"} << false;
}

// Asking for help is no error: the line is not refused, whatever follows.
void CommandLineTest::asksForHelp()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, help);

    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.helpRequested, help);
    // For a bare "--help" this shows that the missing image and drive are not held against the
    // line.
    QVERIFY2(line.ok(), qPrintable(refusalText(line.refusal)));
}

void CommandLineTest::parses()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QByteArray, image);
    QFETCH(QString, drive);
    QFETCH(bool, closeWhenDone);
    QFETCH(QString, error);

    const CommandLine line = parseCommandLine(arguments);
    if (!error.isEmpty()) {
        QVERIFY(!line.ok());
        // Only a part of the message is compared, so a row fixes the words that matter and leaves
        // the rest free to change.
        QVERIFY2(refusalText(line.refusal).contains(error), qPrintable(refusalText(line.refusal)));
        QVERIFY(refusalText(line.refusal).contains(QLatin1String("Usage: diskwriter")));
        return;
    }
    QVERIFY2(line.ok(), qPrintable(refusalText(line.refusal)));
    QCOMPARE(line.image, image);
    QCOMPARE(driveName(line.drive), drive);
    QCOMPARE(line.closeWhenDone, closeWhenDone);
}

void CommandLineTest::showsArgumentsAsTheUserReadsThem_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("DISKS\\DISK0.DSK") << QStringLiteral("DISKS\\DISK0.DSK");
    // What the companion passes: the CD's Windows-1252 name in the local
    // encoding.
    QTest::newRow("UTF-8") << QByteArray("\xc3\xbf\xc3\xbe\xc3\xa9.DSK") << QStringLiteral("\u00ff\u00fe\u00e9.DSK");
    // What a script may pass: the CD's own bytes, not valid UTF-8.
    QTest::newRow("Windows-1252") << QByteArray("\xff\xfe\xe9.DSK") << QStringLiteral("\u00ff\u00fe\u00e9.DSK");
    // This row tells Windows-1252 from Latin-1: byte 0x80 is the euro sign in the first and a
    // control character in the second, while 0xFF, 0xFE and 0xE9 read the same in both.
    QTest::newRow("Windows-1252 euro sign") << QByteArray("\x80.DSK") << QStringLiteral("\u20ac.DSK");
}

void CommandLineTest::showsArgumentsAsTheUserReadsThem()
{
    QFETCH(QByteArray, argument);
    QFETCH(QString, shown);
    QCOMPARE(argumentToDisplay(argument), shown);
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc file is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
