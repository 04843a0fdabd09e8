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

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;

// Lets the outcome be a column of a test table, where values pass from addColumn to QFETCH as meta
// types.
Q_DECLARE_METATYPE(ProgramStart::Outcome)

namespace {
// The most a test waits, in milliseconds, for a started program to leave its record. The polls end
// as soon as the record is there, so only a failing row takes the full time.
constexpr int WaitMs = 30000;
} // namespace

// Apart from readsTheLine, which only splits text, each test hands a whole command line to
// startProgram and then checks two things: the result it returned, and what the copies of the test
// writer recorded about really being run. QtTest calls init and cleanup around each row, so a row
// may change modes or owners without touching the next one.
class StartProgramTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readsTheLine_data();
    void readsTheLine();
    void startsTheProgram_data();
    void startsTheProgram();
    void startsNothing_data();
    void startsNothing();
    void runsOnlyFromATrustedPlace_data();
    void runsOnlyFromATrustedPlace();
    void refusesWhatAnotherUserOwns_data();
    void refusesWhatAnotherUserOwns();

private:
    // The CD (the current directory) and a folder on the PATH, each with
    // its copies of the test writer.
    std::unique_ptr<testing::ScratchCd> cd_;
    // Comes second on the PATH, behind openPathFolder_, so a program found here shows that the
    // open folder was passed over.
    std::unique_ptr<QTemporaryDir> pathFolder_;
    std::unique_ptr<QTemporaryDir> openPathFolder_; // first on the PATH, and every user may write to it
    // Evidence from the started programs themselves: tests of a successful start wait for one run
    // here, and tests of a refusal require none.
    std::unique_ptr<WriterRecords> records_;
    // The PATH as it was before init put two folders in front of it. Without it, each row would
    // leave two more entries behind.
    QByteArray savedPath_;
};

// Builds the whole scene again for each row. The modes are set only after the files are in place,
// and the PATH is changed last, once both of its folders exist.
void StartProgramTest::init()
{
    cd_ = std::make_unique<testing::ScratchCd>();
    pathFolder_ = std::make_unique<QTemporaryDir>();
    records_ = std::make_unique<WriterRecords>();
    const QDir cd(cd_->path());
    const QDir onPath(pathFolder_->path());

    installTestWriter(cd.filePath(QStringLiteral("TOOLS/WRITER")));
    installTestWriter(cd.filePath(QStringLiteral("My Tools/Writer")));
    installTestWriter(cd.filePath(QStringLiteral("diskwriter")));
    // The false leaves a copy that cannot be run. For "notexec" there is no other copy in the PATH
    // folders, while "shadowed" has a runnable one there, so the lookup has to go on past the
    // first match.
    installTestWriter(cd.filePath(QStringLiteral("notexec")), false);
    installTestWriter(cd.filePath(QStringLiteral("shadowed")), false);
    // A folder rather than a program: startsNothing names it as the writer.
    cd.mkpath(QStringLiteral("DISKS"));
    installTestWriter(onPath.filePath(QStringLiteral("diskwriter")));
    installTestWriter(onPath.filePath(QStringLiteral("pathonly")));
    installTestWriter(onPath.filePath(QStringLiteral("shadowed")));

    // Places that others than this user and root could change: a folder
    // every user may write to, one beneath such a folder, a program the
    // group may write to, links into and out of them; and a sticky folder
    // every user may write to, which keeps the user's own program safe.
    installTestWriter(cd.filePath(QStringLiteral("OPEN/WRITER")));
    // BELOW itself is not opened to others, only HIGHER above it, so this program is refused only
    // if the check climbs past the nearest folder.
    installTestWriter(cd.filePath(QStringLiteral("HIGHER/BELOW/WRITER")));
    installTestWriter(cd.filePath(QStringLiteral("TOOLS/GROUPWRITER")));
    installTestWriter(cd.filePath(QStringLiteral("STICKY/WRITER")));
    // Unlike "diskwriter", this name is put in neither of the PATH folders made here, so a bare
    // "setup.exe" has nothing to fall back on.
    installTestWriter(cd.filePath(QStringLiteral("setup.exe")));
    // A relative target is resolved from the folder that holds the link, hence the "../" although
    // the link is made from the CD's top folder.
    QFile::link(QStringLiteral("../OPEN/WRITER"), cd.filePath(QStringLiteral("TOOLS/INTOOPEN")));
    QFile::link(QStringLiteral("../TOOLS/WRITER"), cd.filePath(QStringLiteral("OPEN/OUTOFOPEN")));
    QFile::link(cd.filePath(QStringLiteral("TOOLS/WRITER")), cd.filePath(QStringLiteral("TOOLS/LINKED")));
    ::chmod(QFile::encodeName(cd.filePath(QStringLiteral("OPEN"))).constData(), 0777);
    ::chmod(QFile::encodeName(cd.filePath(QStringLiteral("HIGHER"))).constData(), 0777);
    ::chmod(QFile::encodeName(cd.filePath(QStringLiteral("TOOLS/GROUPWRITER"))).constData(), 0770);
    ::chmod(QFile::encodeName(cd.filePath(QStringLiteral("STICKY"))).constData(), 01777);
    // "pathonly" is here and in pathFolder_, so it can still run from the second folder.
    // "openonly" is here alone, so it must be refused.
    openPathFolder_ = std::make_unique<QTemporaryDir>();
    const QDir openOnPath(openPathFolder_->path());
    installTestWriter(openOnPath.filePath(QStringLiteral("pathonly")));
    installTestWriter(openOnPath.filePath(QStringLiteral("openonly")));
    ::chmod(QFile::encodeName(openPathFolder_->path()).constData(), 0777);

    savedPath_ = qgetenv("PATH");
    // The order matters: the open folder first, then the closed one, then the old PATH. With the
    // first two swapped, "pathonly" would be found without the open folder ever being tried.
    qputenv("PATH", QFile::encodeName(openPathFolder_->path()) + ':' + QFile::encodeName(pathFolder_->path()) + ':'
                        + savedPath_);
}

// Runs after failed rows too. The PATH is put back first, so it does not name folders that are
// already removed.
void StartProgramTest::cleanup()
{
    qputenv("PATH", savedPath_);
    records_.reset();
    openPathFolder_.reset();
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
    // The split leaves backslashes alone. That such a path still finds a program on disk is tested
    // in startsTheProgram.
    QTest::newRow("backslashes stay in the program") << "..\\build\\diskwriter x B:"
                                                     << "..\\build\\diskwriter" << QStringList{u"x"_s, u"B:"_s};
    QTest::newRow("quotes group the program") << "\"my tools\\writer\" x A:"
                                              << "my tools\\writer" << QStringList{u"x"_s, u"A:"_s};
    QTest::newRow("quotes group an argument") << "w \"my disk.dsk\" A:"
                                              << "w" << QStringList{u"my disk.dsk"_s, u"A:"_s};
    // A run of blanks counts as one separator: "w  A:" gives the single argument "A:", not an
    // empty one followed by "A:".
    QTest::newRow("empty image: two blanks") << "w  A:"
                                             << "w" << QStringList{u"A:"_s};
    QTest::newRow("tab separates") << "w\tx"
                                   << "w" << QStringList{u"x"_s};
    // Lines that name no program: the first argument must not become one.
    QTest::newRow("empty writer: leading blank") << " DISKS\\DISK0.DSK A:"
                                                 << "" << QStringList{u"DISKS\\DISK0.DSK"_s, u"A:"_s};
    // Empty quotes still fill the program's place, so the image stays the first argument instead
    // of moving up to be the program.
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
    // Bytes rather than a QString, since startProgram takes the line undecoded; the Windows-1252
    // row depends on this.
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<bool>("onPath");     // where the program that runs is: the CD or the PATH folder
    QTest::addColumn<QString>("program"); // relative to that folder
    QTest::addColumn<QByteArrayList>("arguments");

    // Only the program's path is adapted to this file system: "tools\writer" finds TOOLS/WRITER,
    // while the argument keeps its backslash.
    QTest::newRow("CD path: backslashes, other case") << QByteArray("tools\\writer DISKS\\DISK0.DSK A:") << false
                                                      << "TOOLS/WRITER" << QByteArrayList{"DISKS\\DISK0.DSK", "A:"};
    QTest::newRow("CD path from the current directory")
        << QByteArray(".\\TOOLS\\WRITER x B:") << false << "TOOLS/WRITER" << QByteArrayList{"x", "B:"};
    QTest::newRow("quoted path with a blank")
        << QByteArray("\"my tools\\writer\" x A:") << false << "My Tools/Writer" << QByteArrayList{"x", "A:"};
    // Both the CD and pathFolder_ hold a "diskwriter", so only the recorded path tells which of
    // them ran.
    QTest::newRow("bare name: the current directory before the PATH")
        << QByteArray("diskwriter x A:") << false << "diskwriter" << QByteArrayList{"x", "A:"};
    // The first folder of the PATH holds one too, but every user may write
    // to it.
    QTest::newRow("bare name: the PATH") << QByteArray("pathonly x A:") << true << "pathonly"
                                         << QByteArrayList{"x", "A:"};
    QTest::newRow("bare name: the PATH when the one here cannot run")
        << QByteArray("shadowed x A:") << true << "shadowed" << QByteArrayList{"x", "A:"};
    // The line is cut at blanks and nowhere else, so "$(touch hacked2)" arrives as the two
    // arguments "$(touch" and "hacked2)". A shell would instead have made the marker files that
    // startsTheProgram looks for.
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

    // The program runs as a process of its own and may record itself after startProgram has
    // returned, so its record is polled for.
    QTRY_COMPARE_WITH_TIMEOUT(records_->runs().size(), 1, WaitMs);
    const WriterRun run = records_->runs().constFirst();
    const QDir folder(onPath ? pathFolder_->path() : cd_->path());
    // Both sides are made canonical, so a link somewhere in the temporary path does not make equal
    // files look different.
    QCOMPARE(canonicalPath(QFile::decodeName(run.program)), canonicalPath(folder.filePath(program)));
    QCOMPARE(run.arguments, arguments);
    // The working directory is the CD even when the program came from the PATH folder, so relative
    // image names keep their meaning.
    QCOMPARE(run.workingDirectory, canonicalPath(cd_->path()));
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
    QTest::newRow("missing, with a folder") << QByteArray("tools\\missing x A:") << NotFound;
    QTest::newRow("missing folder") << QByteArray("nofolder\\writer x A:") << NotFound;
    QTest::newRow("missing, bare name") << QByteArray("nosuchwriter x A:") << NotFound;
    // No PATH folder made here has this name, and the answer is still NotExecutable: the file that
    // was found decides the reason, not the fruitless search after it.
    QTest::newRow("not executable") << QByteArray("notexec x A:") << NotExecutable;
    QTest::newRow("not executable, with a folder") << QByteArray(".\\NOTEXEC x A:") << NotExecutable;
    QTest::newRow("a folder") << QByteArray("DISKS x A:") << NotExecutable;
}

void StartProgramTest::startsNothing()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(ProgramStart::Outcome, outcome);

    const ProgramStart start = startProgram(commandLine);
    QCOMPARE(start.outcome, outcome);

    QList<WriterRun> runs;
    // The list starts out empty, so its size proves nothing unless the call itself succeeded; that
    // is checked first.
    QVERIFY(records_->runsBeforeBarrier(runs));
    QCOMPARE(runs.size(), 0);
}

void StartProgramTest::runsOnlyFromATrustedPlace_data()
{
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<bool>("openCurrentFolder"); // every user may write to the CD's folder
    // Each row fills either this or the problem. An empty value here makes the test expect a
    // refusal.
    QTest::addColumn<QString>("runs");           // the program that runs (%cd, %path: their folders)
    QTest::addColumn<QString>("problem");        // else why nothing was started

    QTest::newRow("a folder every user may write to") << QByteArray("open\\writer x A:") << false << QString()
                                                      << u"the folder \"%cd/OPEN\" may be written to by every user"_s;
    // The reason names HIGHER, the folder that is open, and not BELOW, which holds the program.
    QTest::newRow("such a folder higher up") << QByteArray("higher\\below\\writer x A:") << false << QString()
                                             << u"the folder \"%cd/HIGHER\" may be written to by every user"_s;
    QTest::newRow("a program its group may write to")
        << QByteArray("tools\\groupwriter x A:") << false << QString()
        << u"the file \"%cd/TOOLS/GROUPWRITER\" may be written to by %group"_s;
    QTest::newRow("a link to a program in such a folder")
        << QByteArray("tools\\intoopen x A:") << false << QString()
        << u"the folder \"%cd/OPEN\" may be written to by every user"_s;
    // The target, TOOLS/WRITER, would be accepted on its own. The folder holding the link counts
    // as well, since whoever may write there could point the name elsewhere.
    QTest::newRow("a link in such a folder to a program elsewhere")
        << QByteArray("open\\outofopen x A:") << false << QString()
        << u"the folder \"%cd/OPEN\" may be written to by every user"_s;
    QTest::newRow("a link between trusted places, run by its target")
        << QByteArray("tools\\linked x A:") << false << u"%cd/TOOLS/WRITER"_s << QString();
    QTest::newRow("the user's own program in a sticky folder every user may write to")
        << QByteArray("sticky\\writer x A:") << false << u"%cd/STICKY/WRITER"_s << QString();
    // A bare name in a current folder that every user may write to: the
    // PATH's program of that name wins, and with none there nothing runs.
    QTest::newRow("bare name in an open current folder: the PATH's")
        << QByteArray("diskwriter x A:") << true << u"%path/diskwriter"_s << QString();
    QTest::newRow("bare name in an open current folder, none on the PATH")
        << QByteArray("setup.exe x A:") << true << QString() << u"the folder \"%cd\" may be written to by every user"_s;
    // A name with a folder is not looked up on the PATH, so there is no other copy to turn to, and
    // the open folder above TOOLS is enough to refuse it.
    QTest::newRow("with a folder, in an open current folder")
        << QByteArray("tools\\writer x A:") << true << QString()
        << u"the folder \"%cd\" may be written to by every user"_s;
    QTest::newRow("bare name only in an open folder of the PATH")
        << QByteArray("openonly x A:") << false << QString()
        << u"the folder \"%openpath\" may be written to by every user"_s;
}

void StartProgramTest::runsOnlyFromATrustedPlace()
{
    QFETCH(QByteArray, commandLine);
    QFETCH(bool, openCurrentFolder);
    QFETCH(QString, runs);
    QFETCH(QString, problem);

    // The table is built before init makes the folders, so its rows hold placeholders that can be
    // filled in only here.
    const auto filled = [this](QString text) {
        const group* ours = ::getgrgid(::getegid());
        return text.replace(u"%cd"_s, QFile::decodeName(canonicalPath(cd_->path())))
            .replace(u"%openpath"_s, QFile::decodeName(canonicalPath(openPathFolder_->path())))
            .replace(u"%path"_s, QFile::decodeName(canonicalPath(pathFolder_->path())))
            .replace(u"%group"_s, ours ? u"the group "_s + QString::fromLocal8Bit(ours->gr_name) : QString());
    };
    // Done after init has installed everything and before the start. The next row gets a new CD,
    // so the mode need not be set back.
    if (openCurrentFolder)
        QCOMPARE(::chmod(QFile::encodeName(cd_->path()).constData(), 0777), 0);

    const ProgramStart start = startProgram(commandLine);
    if (runs.isEmpty()) {
        QCOMPARE(start.outcome, ProgramStart::Outcome::Untrusted);
        QCOMPARE(start.systemMessage, filled(problem));
        QList<WriterRun> started;
        QVERIFY(records_->runsBeforeBarrier(started));
        QCOMPARE(started.size(), 0);
        return;
    }
    QVERIFY2(start.started(), qPrintable(start.systemMessage));
    QTRY_COMPARE_WITH_TIMEOUT(records_->runs().size(), 1, WaitMs);
    // The recorded path is compared as it stands, unlike in startsTheProgram: for "tools\linked"
    // it must be that of TOOLS/WRITER, the link's target, and not of the link.
    QCOMPARE(records_->runs().constFirst().program, QFile::encodeName(filled(runs)));
}

void StartProgramTest::refusesWhatAnotherUserOwns_data()
{
    QTest::addColumn<QString>("owned"); // made another user's, relative to the CD
    QTest::addColumn<QString>("problem");

    QTest::newRow("the program") << u"TOOLS/WRITER"_s << u"the file \"%cd/TOOLS/WRITER\" belongs to %user"_s;
    QTest::newRow("a folder on the way") << u"TOOLS"_s << u"the folder \"%cd/TOOLS\" belongs to %user"_s;
    QTest::newRow("a link on the way") << u"TOOLS/LINKED"_s << u"the link \"%cd/TOOLS/LINKED\" belongs to %user"_s;
}

void StartProgramTest::refusesWhatAnotherUserOwns()
{
    QFETCH(QString, owned);
    QFETCH(QString, problem);
    // Only a privileged process may give a file away, so without root the rows are skipped rather
    // than failed.
    if (::geteuid() != 0)
        QSKIP("needs root, to give a file to another user");

    // nobody's number, whether or not the system names it.
    constexpr uid_t other = 65534;
    const QByteArray path = QFile::encodeName(QDir(cd_->path()).filePath(owned));
    // lchown changes a link itself instead of its target, which the TOOLS/LINKED row needs: there
    // TOOLS/WRITER must keep its owner. The group -1 leaves the group as it is.
    QCOMPARE(::lchown(path.constData(), other, gid_t(-1)), 0);
    // Null where the system has no name for this number; the expected reason then gives the number
    // instead.
    const passwd* user = ::getpwuid(other);
    problem.replace(u"%cd"_s, QFile::decodeName(canonicalPath(cd_->path())))
        .replace(u"%user"_s,
                 user ? u"the user "_s + QString::fromLocal8Bit(user->pw_name) : u"the user with the number 65534"_s);

    // The rows for TOOLS and TOOLS/WRITER share one command, since its path passes through both.
    // Only the link's row has to start through the link.
    const ProgramStart start = startProgram(owned == u"TOOLS/LINKED"_s ? "tools\\linked x A:" : "tools\\writer x A:");
    QCOMPARE(start.outcome, ProgramStart::Outcome::Untrusted);
    QCOMPARE(start.systemMessage, problem);
    QList<WriterRun> started;
    QVERIFY(records_->runsBeforeBarrier(started));
    QCOMPARE(started.size(), 0);
}

// The tests need an event loop for their polling but no display, so a main without a GUI is
// enough.
QTEST_GUILESS_MAIN(StartProgramTest)
#include "start_program_test.moc"
