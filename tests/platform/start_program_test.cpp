// Starting a program from a command line: how the line is read, where the
// program is looked for, that nothing on the line reaches a shell, and the
// reasons given when nothing is started.
#include "platform/command_line_parts.h"
#include "platform/start_program.h"
#include "scratch_cd.h"
#include "writer_records.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Lets the outcome be a column type of the test table: startsNothing_data stores it in a row and
// QFETCH takes it out again.
Q_DECLARE_METATYPE(ProgramStart::Outcome)

namespace {
// Upper limit for a started program to leave its record. The wait polls and ends as soon as the
// record is there, so only a failing row takes the whole 30 seconds.
constexpr int WaitMs = 30000;
} // namespace

// Runs the splitting of a command line by itself, then whole starts against copies of a test
// writer that record how they were run. The copies are all the same program, so a row tells which
// one ran by its path. The current directory and the PATH belong to the whole process, which is
// why they are set up and put back around each row.
class StartProgramTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row, not once per test function, so no row
    // sees the records of the one before.
    void init();
    void cleanup();

    void readsTheLine_data();
    void readsTheLine();
    void startsTheProgram_data();
    void startsTheProgram();
    void startsNothing_data();
    void startsNothing();

private:
    // The CD (the current directory) and a folder on the PATH, each with
    // its copies of the test writer.
    std::unique_ptr<testing::ScratchCd> cd_;
    std::unique_ptr<QTemporaryDir> pathFolder_;
    std::unique_ptr<WriterRecords> records_;
    // The PATH as it was before init put the test folder in front.
    QByteArray savedPath_;
};

void StartProgramTest::init()
{
    cd_ = std::make_unique<testing::ScratchCd>();
    pathFolder_ = std::make_unique<QTemporaryDir>();
    records_ = std::make_unique<WriterRecords>();
    const QDir cd(cd_->path());
    const QDir onPath(pathFolder_->path());

    // Stored in capitals while a row asks for "tools\writer": the start has to match folder and
    // file names without regard to case.
    installTestWriter(cd.filePath(QStringLiteral("TOOLS/WRITER")));
    installTestWriter(cd.filePath(QStringLiteral("My Tools/Writer")));
    installTestWriter(cd.filePath(QStringLiteral("diskwriter")));
    // Copies installed with false must not run. This one has no twin on the PATH, so a start of it
    // ends as NotExecutable.
    installTestWriter(cd.filePath(QStringLiteral("notexec")), false);
    // The same name is installed on the PATH as a copy that can run, so the search has to pass
    // over this one and go on.
    installTestWriter(cd.filePath(QStringLiteral("shadowed")), false);
    cd.mkpath(QStringLiteral("DISKS"));
    // Also in the current directory: with both there, a bare "diskwriter" shows which place is
    // searched first.
    installTestWriter(onPath.filePath(QStringLiteral("diskwriter")));
    installTestWriter(onPath.filePath(QStringLiteral("pathonly")));
    installTestWriter(onPath.filePath(QStringLiteral("shadowed")));

    savedPath_ = qgetenv("PATH");
    // In front of the old PATH, so that a program of the same name installed on this machine
    // cannot win over the test's copy.
    qputenv("PATH", QFile::encodeName(pathFolder_->path()) + ':' + savedPath_);
}

void StartProgramTest::cleanup()
{
    // Put back before the folder is deleted, so that the PATH never names a folder that is gone.
    qputenv("PATH", savedPath_);
    records_.reset();
    pathFolder_.reset();
    cd_.reset();
}

void StartProgramTest::readsTheLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("program and arguments") << "writer DISKS\\DISK0.DSK A:"
                                           << "writer" << QStringList{u"DISKS\\DISK0.DSK"_s, u"A:"_s};
    QTest::newRow("backslashes stay in the program") << "..\\build\\diskwriter x B:"
                                                     << "..\\build\\diskwriter" << QStringList{u"x"_s, u"B:"_s};
    QTest::newRow("quotes group the program") << "\"my tools\\writer\" x A:"
                                              << "my tools\\writer" << QStringList{u"x"_s, u"A:"_s};
    QTest::newRow("quotes group an argument") << "w \"my disk.dsk\" A:"
                                              << "w" << QStringList{u"my disk.dsk"_s, u"A:"_s};
    // A run of blanks separates once: the result is the one argument "A:", not an empty argument
    // followed by "A:".
    QTest::newRow("empty image: two blanks") << "w  A:"
                                             << "w" << QStringList{u"A:"_s};
    QTest::newRow("tab separates") << "w\tx"
                                   << "w" << QStringList{u"x"_s};
    // Lines that name no program: the first argument must not become one.
    QTest::newRow("empty writer: leading blank") << " DISKS\\DISK0.DSK A:"
                                                 << "" << QStringList{u"DISKS\\DISK0.DSK"_s, u"A:"_s};
    // The quotes are dropped but still count as the program, so it is empty and the image stays
    // the first argument.
    QTest::newRow("empty quotes") << "\"\" DISKS\\DISK0.DSK A:"
                                  << "" << QStringList{u"DISKS\\DISK0.DSK"_s, u"A:"_s};
    QTest::newRow("empty line") << ""
                                << "" << QStringList{};
}

void StartProgramTest::readsTheLine()
{
    QFETCH(QString, line);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    const CommandLineParts parts = splitCommandLine(line);
    QCOMPARE(parts.program, program);
    QCOMPARE(parts.arguments, arguments);
}

void StartProgramTest::startsTheProgram_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<bool>("onPath");     // where the program that runs is: the CD or the PATH folder
    QTest::addColumn<QString>("program"); // relative to that folder
    QTest::addColumn<QByteArrayList>("arguments");

    // Only the program's path is translated to this system's form; the backslashes in the
    // arguments arrive as typed.
    QTest::newRow("CD path: backslashes, other case") << QByteArray("tools\\writer DISKS\\DISK0.DSK A:") << false
                                                      << "TOOLS/WRITER" << QByteArrayList{"DISKS\\DISK0.DSK", "A:"};
    QTest::newRow("CD path from the current directory")
        << QByteArray(".\\TOOLS\\WRITER x B:") << false << "TOOLS/WRITER" << QByteArrayList{"x", "B:"};
    QTest::newRow("quoted path with a blank")
        << QByteArray("\"my tools\\writer\" x A:") << false << "My Tools/Writer" << QByteArrayList{"x", "A:"};
    QTest::newRow("bare name: the current directory before the PATH")
        << QByteArray("diskwriter x A:") << false << "diskwriter" << QByteArrayList{"x", "A:"};
    QTest::newRow("bare name: the PATH") << QByteArray("pathonly x A:") << true << "pathonly"
                                         << QByteArrayList{"x", "A:"};
    QTest::newRow("bare name: the PATH when the one here cannot run")
        << QByteArray("shadowed x A:") << true << "shadowed" << QByteArrayList{"x", "A:"};
    // Only blanks split the line here, so "$(touch hacked2)" arrives as the two arguments
    // "$(touch" and "hacked2)", and "${IFS}" is not expanded.
    QTest::newRow("shell text stays text")
        << QByteArray("diskwriter a;touch${IFS}hacked $(touch hacked2) `touch hacked3` |touch hacked4 A:") << false
        << "diskwriter"
        << QByteArrayList{
               "a;touch${IFS}hacked", "$(touch", "hacked2)", "`touch", "hacked3`", "|touch", "hacked4", "A:"};
    // The line is Windows-1252; the program gets its text in the local
    // encoding, as every name on this system is.
    QTest::newRow("Windows-1252 text") << QByteArray("diskwriter DISKS\\caf\xe9.dsk A:") << false << "diskwriter"
                                       << QByteArrayList{"DISKS\\caf\xc3\xa9.dsk", "A:"};
}

void StartProgramTest::startsTheProgram()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(bool, onPath);
    QFETCH(QString, program);
    QFETCH(QByteArrayList, arguments);

    const ProgramStart start = startProgram(commandLine);
    QVERIFY2(start.started(), qPrintable(start.systemMessage));

    // The program runs as a process of its own and may not have left its record when startProgram
    // returns.
    QTRY_COMPARE_WITH_TIMEOUT(records_->runs().size(), 1, WaitMs);
    const WriterRun run = records_->runs().constFirst();
    const QDir folder(onPath ? pathFolder_->path() : cd_->path());
    // Both paths go through canonicalPath, so that two spellings of the same file compare equal.
    QCOMPARE(canonicalPath(QFile::decodeName(run.program)), canonicalPath(folder.filePath(program)));
    // Compared as bytes: the single byte e9 of the line must arrive as c3 a9, which holds where
    // the local encoding is UTF-8.
    QCOMPARE(run.arguments, arguments);
    // The current directory even when the program was found on the PATH; relative image names in
    // the arguments depend on it.
    QCOMPARE(run.workingDirectory, canonicalPath(cd_->path()));
    // The names a shell would have created here, had it been given the "shell text" row.
    for (const char* marker : {"hacked", "hacked2", "hacked3", "hacked4"})
        QVERIFY2(!QFile::exists(QDir(cd_->path()).filePath(QString::fromLatin1(marker))), marker);
}

void StartProgramTest::startsNothing_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<ProgramStart::Outcome>("outcome");

    using enum ProgramStart::Outcome;
    // "diskwriter" is a program in the current directory: a start that
    // skipped the missing writer would run it.
    QTest::newRow("empty writer") << QByteArray(" diskwriter A:") << NoProgram;
    QTest::newRow("writer of empty quotes") << QByteArray("\"\" diskwriter A:") << NoProgram;
    QTest::newRow("empty line") << QByteArray() << NoProgram;
    // The folder is found as TOOLS, but nothing in it has this name.
    QTest::newRow("missing, with a folder") << QByteArray("tools\\missing x A:") << NotFound;
    QTest::newRow("missing folder") << QByteArray("nofolder\\writer x A:") << NotFound;
    QTest::newRow("missing, bare name") << QByteArray("nosuchwriter x A:") << NotFound;
    QTest::newRow("not executable") << QByteArray("notexec x A:") << NotExecutable;
    QTest::newRow("not executable, with a folder") << QByteArray(".\\NOTEXEC x A:") << NotExecutable;
    // The name exists, so the answer is NotExecutable rather than NotFound.
    QTest::newRow("a folder") << QByteArray("DISKS x A:") << NotExecutable;
}

void StartProgramTest::startsNothing()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(ProgramStart::Outcome, outcome);

    const ProgramStart start = startProgram(commandLine);
    QCOMPARE(start.outcome, outcome);

    QList<WriterRun> runs;
    // Reading the records at once would prove nothing, since a program started by mistake might
    // not have written its own yet. The call's success is checked first, so that a list left empty
    // by a failure does not pass as no runs.
    QVERIFY(records_->runsBeforeBarrier(runs));
    QCOMPARE(runs.size(), 0);
}

// Needs no display: the test runs with a core application only.
QTEST_GUILESS_MAIN(StartProgramTest)
#include "start_program_test.moc"
