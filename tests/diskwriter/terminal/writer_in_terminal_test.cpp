// The writer where no display can be opened, or with --no-window: the same
// run as in the window, on the terminal. Standard error is a pipe here, or
// a pseudo-terminal (script), where the progress is one line rewritten in
// place; the result is the last line; Ctrl-C is Cancel. No output comes of
// the toolkit's platform plugins: none is loaded.

#include "cd/file_descriptor.h"
#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/terminal/process_ended.h"
#include "diskwriter/terms/write_outcome.h"
#include "diskwriter_fixture.h"
#include "wayland_without_qt_plugin.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>

namespace {

constexpr qint64 mb144 = 1474560;
constexpr int timeout = 60000; // generous: sanitizer builds are slow
const QString pluginMessage = QStringLiteral("platform plugin");

// How standard error reaches the test.
enum class Stream {
    Pipe,
    Terminal, // a pseudo-terminal, through script
};

QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The last line with text in it; a terminal ends its lines with CR LF.
QString lastLine(const QString& output)
{
    const QStringList lines = QString(output).remove(QLatin1Char('\r')).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

// The different figures "Writing ... N%" shown.
QSet<int> percentagesOf(const QString& output, const QString& phase)
{
    QSet<int> figures;
    const QRegularExpression figure(phase
                                    + QStringLiteral(" DISK0.DSK (?:to|on) drive A: (\\d+)% \\(\\d+ of 1440 KB\\)"));
    for (QRegularExpressionMatchIterator it = figure.globalMatch(output); it.hasNext();)
        figures.insert(it.next().captured(1).toInt());
    return figures;
}

// The processes that the thread `task` of process `pid` started.
QList<qint64> childrenOf(qint64 pid, qint64 task)
{
    QList<qint64> found;
    QFile children(QStringLiteral("/proc/%1/task/%2/children").arg(pid).arg(task));
    if (children.open(QIODevice::ReadOnly))
        for (const QByteArray& child : children.readAll().trimmed().split(' '))
            if (child.toLongLong() > 0)
                found.append(child.toLongLong());
    return found;
}

// The process's child, by its process id: the writer that strace started.
qint64 childOf(qint64 pid)
{
    return childrenOf(pid, pid).value(0);
}

// Whether the process runs: one that ended and waits to be reaped (a
// zombie) does not.
bool runs(qint64 pid)
{
    return pid > 0 && !processHasEnded(pid);
}

// The parent process of `pid`, from its /proc entry.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
}

// Ends, with SIGKILL, the processes a test started and still knows of,
// however the test ends.
struct KilledAtTheEnd {
    QList<qint64> pids;
    ~KilledAtTheEnd()
    {
        for (const qint64 pid : pids) {
            if (runs(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    }
};

// polkit's text agent for the test: it says who it is, registers at once
// (closes the descriptor named after --notify-fd) and stays, as the real
// one does, until it is told to end.
const QByteArray fakeAgent = "#!/bin/bash\n"
                             "echo $$ > \"$FAKE_AGENT_PID_FILE.new\"\n"
                             "mv \"$FAKE_AGENT_PID_FILE.new\" \"$FAKE_AGENT_PID_FILE\"\n"
                             "eval \"exec $2>&-\"\n"
                             "exec sleep 300\n";

// Whether a thread of the process, or of a process it started, is in a
// call of pwrite64 at this moment (held there by strace).
bool writesNow(qint64 pid)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile call(tasks + QLatin1Char('/') + task + QStringLiteral("/syscall"));
        if (call.open(QIODevice::ReadOnly) && call.readAll().split(' ').value(0).toLongLong() == SYS_pwrite64)
            return true;
        for (const qint64 child : childrenOf(pid, task.toLongLong()))
            if (writesNow(child))
                return true;
    }
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Stream)

class WriterInTerminalTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writesAndVerifies_data();
    void writesAndVerifies();
    void refusesWithItsMessage_data();
    void refusesWithItsMessage();
    void interruptCancels_data();
    void interruptCancels();
    void asksForTheNextDiskette_data();
    void asksForTheNextDiskette();
    void waylandWithoutQtsPluginWritesInTheTerminal();
    void agentEndsWithTheWriter_data();
    void agentEndsWithTheWriter();
    void agentOnlyInTheTerminal_data();
    void agentOnlyInTheTerminal();

private:
    // The writer with `arguments` in the sandbox, with no display; through
    // `wrapper` (strace and its options) where one is given.
    void start(QProcess& process, Stream stream, const QStringList& arguments, const QStringList& wrapper = {},
               bool display = false) const;
    // Puts the fake text agent first on the PATH of the next start(), with
    // the writer keeping its drive for `openerSeconds`; false where it
    // cannot be installed. The agent writes its pid to agentPidFile().
    bool installFakeAgent(const QString& openerSeconds);
    QString agentPidFile() const { return box_->path(QStringLiteral("agent.pid")); }

    QString program_;
    std::unique_ptr<WriterSandbox> box_;
    QStringList environment_; // "NAME=value", for the next start() alone
    QByteArray image_ = imageBytes(mb144, 2);
    QByteArray old_ = imageBytes(mb144, 7);
};

void WriterInTerminalTest::initTestCase()
{
    program_ = qEnvironmentVariable("ORVWIN_BINARY_DIR") + QStringLiteral("/diskwriter");
    QVERIFY2(QFileInfo(program_).isExecutable(), qPrintable(program_));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty(),
             "script is missing: run tools/install-deps.sh");
}

void WriterInTerminalTest::init()
{
    box_ = std::make_unique<WriterSandbox>();
    environment_.clear();
    QVERIFY(QDir(box_->root()).mkdir(QStringLiteral("DISKS")));
    QVERIFY(writeFile(box_->path(QStringLiteral("DISKS/DISK0.DSK")), image_));
    QVERIFY(QDir(box_->root()).mkdir(QStringLiteral("scratch")));
    QVERIFY(writeFile(box_->path(QStringLiteral("scratch/DRIVEA.IMG")), old_));
    QVERIFY(box_->writeSettings("A=scratch\\DRIVEA.IMG\n"));
}

bool WriterInTerminalTest::installFakeAgent(const QString& openerSeconds)
{
    const QString bin = box_->path(QStringLiteral("bin"));
    const QString agent = bin + QStringLiteral("/pkttyagent");
    if (!QDir().mkpath(bin) || !writeFile(agent, fakeAgent)
        || !QFile::setPermissions(agent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    environment_ = {QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH"),
                    QStringLiteral("FAKE_AGENT_PID_FILE=") + agentPidFile(),
                    QStringLiteral("DISKWRITER_OPENER_SECONDS=") + openerSeconds};
    return true;
}

void WriterInTerminalTest::start(QProcess& process, Stream stream, const QStringList& arguments,
                                 const QStringList& wrapper, bool display) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "DISKWRITER_CLOSE_WHEN_DONE"})
        environment.remove(QString::fromLatin1(name));
    if (display)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), box_->path(QStringLiteral("locks")));
    for (const QString& setting : environment_)
        environment.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
    // A sanitizer build's leak check cannot run under strace's ptrace.
    if (!wrapper.isEmpty()) {
        const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), options
                                                               + (options.isEmpty() ? QString() : QStringLiteral(":"))
                                                               + QStringLiteral("detect_leaks=0"));
    }
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(box_->root());
    const QStringList command = wrapper + QStringList{program_} + arguments;
    if (stream == Stream::Pipe) {
        process.start(command.first(), command.mid(1));
    } else {
        // script runs the command through $SHELL. The shell execs it, so that
        // a Ctrl-C typed reaches the writer alone: a shell left waiting
        // (dash) would die of it, and its status would stand for the writer's.
        QStringList quoted{QStringLiteral("exec")};
        for (const QString& part : command)
            quoted.append(shellQuoted(part));
        environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral("script"),
                      {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    }
    QVERIFY(process.waitForStarted(timeout));
}

void WriterInTerminalTest::writesAndVerifies_data()
{
    QTest::addColumn<Stream>("stream");
    QTest::addColumn<bool>("display"); // the offscreen platform could show the window
    QTest::addColumn<QStringList>("options");

    QTest::newRow("no display, standard error a pipe") << Stream::Pipe << false << QStringList{};
    QTest::newRow("no display, a terminal") << Stream::Terminal << false << QStringList{};
    QTest::newRow("--no-window where a display is")
        << Stream::Pipe << true << QStringList{QStringLiteral("--no-window")};
    QTest::newRow("--no-window in a terminal")
        << Stream::Terminal << true << QStringList{QStringLiteral("--no-window")};
}

void WriterInTerminalTest::writesAndVerifies()
{
    QFETCH(Stream, stream);
    QFETCH(bool, display);
    QFETCH(QStringList, options);

    QProcess process;
    start(process, stream, options + QStringList{QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")}, {},
          display);
    QVERIFY(process.waitForFinished(timeout));
    // A terminal has one stream for both.
    const QString errors = stream == Stream::Pipe ? QString::fromLocal8Bit(process.readAllStandardError()) : QString();
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString all = errors + output;
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(all));
    QVERIFY(fileBytes(box_->path(QStringLiteral("scratch/DRIVEA.IMG"))) == image_);

    // The result, last: on standard output, which a terminal shows too.
    const QString result = lastLine(stream == Stream::Pipe ? output : all);
    QVERIFY2(result.startsWith(QLatin1String("diskwriter: DISK0.DSK was written to drive A: ("))
                 && result.contains(QLatin1String("verified")),
             qPrintable(all));
    const QString progress = stream == Stream::Pipe ? errors : all;
    const QSet<int> writing = percentagesOf(progress, QStringLiteral("Writing"));
    const QSet<int> verifying = percentagesOf(progress, QStringLiteral("Verifying"));
    QVERIFY2(writing.size() >= 3 && writing.contains(100), qPrintable(progress));
    // In place, the line starts past 0%, once the drive is open.
    QVERIFY2(writing.contains(0) == (stream == Stream::Pipe), qPrintable(progress));
    QVERIFY2(verifying.size() >= 3 && verifying.contains(100), qPrintable(progress));
    if (stream == Stream::Terminal) {
        // Rewritten in place: a carriage return straight after the figures.
        QVERIFY2(progress.contains(QLatin1String(" KB)\rWriting DISK0.DSK")), qPrintable(progress));
    } else {
        QVERIFY2(!all.contains(QLatin1Char('\r')), qPrintable(all));
        QVERIFY2(output.count(QLatin1Char('\n')) == 1, qPrintable(output));
    }
    QVERIFY2(!all.contains(pluginMessage), qPrintable(all));
}

void WriterInTerminalTest::refusesWithItsMessage_data()
{
    QTest::addColumn<Stream>("stream");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");

    const QStringList missing{QStringLiteral("DISKS\\NONE.DSK"), QStringLiteral("A:")};
    QTest::newRow("missing image, a pipe")
        << Stream::Pipe << missing << int(Outcome::ImageRefused) << QStringLiteral("does not exist");
    QTest::newRow("missing image, a terminal")
        << Stream::Terminal << missing << int(Outcome::ImageRefused) << QStringLiteral("does not exist");
    QTest::newRow("no drive, a terminal") << Stream::Terminal << QStringList{QStringLiteral("DISKS\\DISK0.DSK")}
                                          << int(Outcome::UsageError) << QStringLiteral("No drive was given");
}

void WriterInTerminalTest::refusesWithItsMessage()
{
    QFETCH(Stream, stream);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);

    QProcess process;
    start(process, stream, arguments);
    QVERIFY(process.waitForFinished(timeout));
    const QString errors = stream == Stream::Pipe ? QString::fromLocal8Bit(process.readAllStandardError()) : QString();
    const QString all = errors + QString::fromLocal8Bit(process.readAllStandardOutput());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QVERIFY2(all.contains(reason), qPrintable(all));
    QVERIFY2(!all.contains(pluginMessage), qPrintable(all));
    QVERIFY(fileBytes(box_->path(QStringLiteral("scratch/DRIVEA.IMG"))) == old_);
}

void WriterInTerminalTest::interruptCancels_data()
{
    QTest::addColumn<Stream>("stream");
    QTest::addColumn<bool>("window"); // on the offscreen platform
    QTest::addColumn<QList<int>>("interrupts");

    QTest::newRow("Ctrl-C") << Stream::Pipe << false << QList<int>{SIGINT};
    QTest::newRow("Ctrl-C twice") << Stream::Pipe << false << QList<int>{SIGINT, SIGINT};
    QTest::newRow("SIGTERM") << Stream::Pipe << false << QList<int>{SIGTERM};
    // Typed: the terminal sends SIGINT to the writer.
    QTest::newRow("Ctrl-C typed in a terminal") << Stream::Terminal << false << QList<int>{SIGINT};
    QTest::newRow("Ctrl-C typed twice in a terminal") << Stream::Terminal << false << QList<int>{SIGINT, SIGINT};
    // A window started from a terminal closes as its close button does.
    QTest::newRow("window, Ctrl-C") << Stream::Pipe << true << QList<int>{SIGINT};
    QTest::newRow("window, SIGTERM") << Stream::Pipe << true << QList<int>{SIGTERM};
}

void WriterInTerminalTest::interruptCancels()
{
    QFETCH(Stream, stream);
    QFETCH(bool, window);
    QFETCH(QList<int>, interrupts);

    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is missing (tools/install-deps.sh installs it): it slows the writing down");
    // Every write two seconds late.
    const QStringList slowly{QStringLiteral("strace"),
                             QStringLiteral("-f"),
                             QStringLiteral("-qq"),
                             QStringLiteral("-o"),
                             QStringLiteral("/dev/null"),
                             QStringLiteral("-e"),
                             QStringLiteral("trace=pwrite64"),
                             QStringLiteral("-e"),
                             QStringLiteral("inject=pwrite64:delay_enter=2000000")};
    QProcess process;
    start(process, stream, {QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")}, slowly, window);
    // The test reads that the writing has begun from the file itself: its
    // first sector is cleared first, before any part of the image. What
    // the terminal says comes earlier, maybe before the drive is opened,
    // where a signal cancels with nothing written.
    const QString target = box_->path(QStringLiteral("scratch/DRIVEA.IMG"));
    QByteArray errors;
    const auto begun = [&] {
        if (!window)
            errors += stream == Stream::Pipe ? process.readAllStandardError() : process.readAllStandardOutput();
        return fileBytes(target).left(512) == QByteArray(512, '\0');
    };
    QTRY_VERIFY_WITH_TIMEOUT(begun(), timeout);
    const qint64 strace = stream == Stream::Pipe ? process.processId() : childOf(process.processId());
    const qint64 writer = childOf(strace);
    QVERIFY2(writer > 0, errors.constData());
    // The writer has cleared the first sector; the signals come while it
    // writes the next part, which takes two seconds, and not between two
    // parts, where the cancel takes no time. Two at the same moment would
    // be one: the next comes once the writer has said that it cancels,
    // straight away.
    QTRY_VERIFY_WITH_TIMEOUT(begun() && writesNow(writer), timeout);
    for (qsizetype i = 0; i < interrupts.size(); ++i) {
        if (i > 0)
            QTRY_VERIFY_WITH_TIMEOUT(begun() && errors.contains("Cancelling..."), timeout);
        if (stream == Stream::Terminal)
            QCOMPARE(process.write("\x03"), qint64(1)); // the terminal's interrupt character
        else
            QVERIFY2(::kill(pid_t(writer), interrupts.at(i)) == 0, errors.constData());
    }
    // It may have ended already, while the test waited between signals.
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(timeout));
    if (stream == Stream::Pipe)
        errors += process.readAllStandardError();
    const QString all = QString::fromLocal8Bit(errors + process.readAllStandardOutput());

    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == int(Outcome::Cancelled),
             qPrintable(QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(all)));
    QVERIFY2(lastLine(all).contains(QLatin1String("is incomplete and will not boot")), qPrintable(all));
    QVERIFY2(all.contains(QLatin1String("Still cancelling")) == (interrupts.size() > 1 && !window), qPrintable(all));
    // The first sector is the last to be written: a cancelled diskette
    // keeps the blank one written first, and cannot boot.
    const QByteArray written = fileBytes(box_->path(QStringLiteral("scratch/DRIVEA.IMG")));
    QCOMPARE(written.size(), mb144);
    QVERIFY(written.left(512) == QByteArray(512, '\0'));
    QVERIFY(written.mid(512) != image_.mid(512));
    // The drive is free for the next writer: its lock is gone.
    QVERIFY2(QDir(box_->path(QStringLiteral("locks"))).entryList(QDir::Files).isEmpty(),
             qPrintable(QDir(box_->path(QStringLiteral("locks"))).entryList(QDir::Files).join(QLatin1Char(' '))));
    QVERIFY2(!all.contains(pluginMessage), qPrintable(all));
}

void WriterInTerminalTest::asksForTheNextDiskette_data()
{
    QTest::addColumn<Stream>("stream");
    QTest::addColumn<QByteArray>("typed"); // once it asks
    QTest::addColumn<bool>("swapped");     // the diskette is swapped before the answer
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");

    QTest::newRow("Enter in a terminal starts")
        << Stream::Terminal << QByteArray("\r") << true << int(Outcome::Verified)
        << QStringLiteral("Press Enter for Start, Ctrl-C for Cancel.");
    QTest::newRow("something else asks again, then Enter")
        << Stream::Terminal << QByteArray("later\r\r") << true << int(Outcome::Verified)
        << QStringLiteral("Press Enter for Start, Ctrl-C for Cancel.");
    QTest::newRow("the end of the input cancels")
        << Stream::Terminal << QByteArray("\x04") << false << int(Outcome::Cancelled)
        << QStringLiteral("Nothing was written to drive A:");
    // Start with the diskette just written still in: the writer looks, and
    // asks again; the second line typed answers that question.
    QTest::newRow("Enter without a swap asks again, then Write anyway")
        << Stream::Terminal << QByteArray("\r2\r") << false << int(Outcome::Verified)
        << QStringLiteral("diskwriter: Drive A: still holds DISK1.DSK, written at ");
    // No one to take the diskette out: the writer does not guess. It writes
    // once the drive is free, and looks at the diskette first: it still
    // holds the other image.
    QTest::newRow("no terminal to ask on: refuses the diskette not swapped")
        << Stream::Pipe << QByteArray() << false << int(Outcome::DeviceBusy)
        << QStringLiteral("start it with --overwrite to write over it. Nothing was written.");
}

void WriterInTerminalTest::asksForTheNextDiskette()
{
    QFETCH(Stream, stream);
    QFETCH(QByteArray, typed);
    QFETCH(bool, swapped);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        QSKIP("strace is missing (tools/install-deps.sh installs it): it slows the writing down");
    // A first writer holds the drive for a second or two.
    QVERIFY(writeFile(box_->path(QStringLiteral("DISKS/DISK1.DSK")), imageBytes(mb144, 3)));
    QProcess first;
    start(first, Stream::Pipe, {QStringLiteral("DISKS\\DISK1.DSK"), QStringLiteral("A:")},
          {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
           QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=pwrite64"), QStringLiteral("-e"),
           QStringLiteral("inject=pwrite64:delay_enter=20000")});
    QByteArray firstErrors;
    QTRY_VERIFY_WITH_TIMEOUT((firstErrors += first.readAllStandardError()).contains("Writing DISK1.DSK to drive A: 0%"),
                             timeout);

    QProcess second;
    start(second, stream, {QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")});
    QByteArray output;
    const auto read = [&] {
        output += second.readAllStandardOutput();
        if (stream == Stream::Pipe)
            output += second.readAllStandardError();
        return QString::fromLocal8Bit(output);
    };
    QTRY_VERIFY_WITH_TIMEOUT(read().contains(QLatin1String("Press Ctrl-C to cancel.")), timeout);
    QVERIFY(first.waitForFinished(timeout));
    QCOMPARE(first.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        read().contains(QLatin1String("Drive A: is free now.")) || second.state() == QProcess::NotRunning, timeout);
    if (!typed.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(read().contains(QLatin1String("Press Enter for Start, Ctrl-C for Cancel.")), timeout);
        // A diskette swapped: its first track is no longer the one the
        // first writer wrote.
        if (swapped) {
            QFile drive(box_->path(QStringLiteral("scratch/DRIVEA.IMG")));
            QVERIFY(drive.open(QIODevice::ReadWrite));
            QCOMPARE(drive.write(QByteArray(9216, '\xf6')), qint64(9216));
        }
        QCOMPARE(second.write(typed), qint64(typed.size()));
    }
    QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(timeout));
    const QString all = read();
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY2(second.exitCode() == exitCode, qPrintable(all));
    QVERIFY2(all.contains(said), qPrintable(all));
    // Nothing is said of writing before anything is written: neither the
    // message nor a figure ("Writing DISK0.DSK to drive A: 0% ...") comes
    // before the question or the refusal.
    QVERIFY2(!all.left(all.indexOf(said)).contains(QLatin1String("Writing DISK0.DSK")), qPrintable(all));
    const QByteArray written = fileBytes(box_->path(QStringLiteral("scratch/DRIVEA.IMG")));
    QVERIFY(written == (exitCode == 0 ? image_ : imageBytes(mb144, 3)));
    if (typed.startsWith("later"))
        QCOMPARE(all.count(said), 2);
}

// A Wayland desktop where Qt's Wayland plugin is not installed is no
// display for a window: the writer writes in the terminal, as with none.
void WriterInTerminalTest::waylandWithoutQtsPluginWritesInTheTerminal()
{
    const WaylandWithoutQtPlugin desktop;
    if (!desktop.unavailable().isEmpty())
        QSKIP(qPrintable(desktop.unavailable()));
    environment_ = {QStringLiteral("WAYLAND_DISPLAY=") + desktop.socketPath()};
    QProcess process;
    start(process, Stream::Pipe, {QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")}, desktop.wrapper());
    QVERIFY(process.waitForFinished(timeout));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(errors + output));
    QVERIFY2(lastLine(output).startsWith(QLatin1String("diskwriter: DISK0.DSK was written to drive A: (")),
             qPrintable(output));
    QVERIFY2(percentagesOf(errors, QStringLiteral("Writing")).contains(100), qPrintable(errors));
    QVERIFY2(!(errors + output).contains(pluginMessage), qPrintable(errors + output));
    QVERIFY(fileBytes(box_->path(QStringLiteral("scratch/DRIVEA.IMG"))) == image_);
}

void WriterInTerminalTest::agentEndsWithTheWriter_data()
{
    QTest::addColumn<bool>("split"); // the run has a waiting process (it may stay as the drive's keeper)
    QTest::addColumn<int>("killed"); // which process is killed: 0 the one started, 1 its run

    QTest::newRow("the writer alone") << false << 0;
    QTest::newRow("the run, beside its waiting process") << true << 1;
    QTest::newRow("the waiting process") << true << 0;
}

// A writer killed with SIGKILL cannot end its polkit agent itself: the
// agent goes all the same. The terminal stays open (as a shell in it or an
// ssh session would keep it), so that no hang-up of its own ends the agent.
void WriterInTerminalTest::agentEndsWithTheWriter()
{
    QFETCH(bool, split);
    QFETCH(int, killed);

    QVERIFY(installFakeAgent(split ? QStringLiteral("60") : QStringLiteral("0")));
    const QString pidFile = agentPidFile();
    // Another writer holds the drive: this one waits, with its agent.
    const QString target = box_->path(QStringLiteral("scratch/DRIVEA.IMG"));
    DriveLock holder(box_->nativePath(QStringLiteral("locks")), DriveLock::keyFor(QFile::encodeName(target)));
    QCOMPARE(holder.tryAcquire("DISK1.DSK"), DriveLock::State::Acquired);

    // Standard input a terminal, where the writer starts its agent; the
    // test holds its other end until it is done.
    const FileDescriptor terminal(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    QVERIFY(terminal.isOpen());
    QVERIFY(::grantpt(terminal.get()) == 0 && ::unlockpt(terminal.get()) == 0);
    QProcess process;
    process.setStandardInputFile(QString::fromLocal8Bit(::ptsname(terminal.get())));
    start(process, Stream::Pipe, {QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")});
    KilledAtTheEnd cleanUp;
    cleanUp.pids.append(process.processId());
    QByteArray output;
    QTRY_VERIFY2_WITH_TIMEOUT((output += process.readAllStandardError()).contains("Press Ctrl-C to cancel.")
                                  && QFileInfo::exists(pidFile),
                              output.constData(), timeout);
    const qint64 agent = fileBytes(pidFile).trimmed().toLongLong();
    cleanUp.pids.append(agent);
    const qint64 run = split ? childOf(process.processId()) : process.processId();
    cleanUp.pids.append(run);
    QVERIFY2(runs(agent), output.constData());
    // The run started it.
    QCOMPARE(parentOf(agent), run);

    const qint64 victim = killed == 0 ? process.processId() : run;
    QCOMPARE(::kill(pid_t(victim), SIGKILL), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!runs(agent), timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!runs(run), timeout);
    QVERIFY(process.state() == QProcess::NotRunning || process.waitForFinished(timeout));
    QVERIFY(fileBytes(target) == old_);
}

void WriterInTerminalTest::agentOnlyInTheTerminal_data()
{
    QTest::addColumn<bool>("window"); // on the offscreen platform, else --no-window
    QTest::addColumn<bool>("agent");  // whether the writer starts polkit's text agent

    QTest::newRow("in the terminal") << false << true;
    // The desktop's agent asks for a window, even one started from a
    // terminal; the text agent would take the question to the terminal.
    QTest::newRow("in a window started from a terminal") << true << false;
}

// Standard input a terminal: the run in the terminal starts its agent at
// once, the window none where no password is needed.
void WriterInTerminalTest::agentOnlyInTheTerminal()
{
    QFETCH(bool, window);
    QFETCH(bool, agent);

    QVERIFY(installFakeAgent(QStringLiteral("0")));
    const QString pidFile = agentPidFile();
    QProcess process;
    start(process, Stream::Terminal,
          {window ? QStringLiteral("--close-when-done") : QStringLiteral("--no-window"),
           QStringLiteral("DISKS\\DISK0.DSK"), QStringLiteral("A:")},
          {}, window);
    KilledAtTheEnd cleanUp;
    cleanUp.pids.append(process.processId());
    QVERIFY(process.waitForFinished(timeout));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitCode() == 0, output.constData());
    QVERIFY2(fileBytes(box_->path(QStringLiteral("scratch/DRIVEA.IMG"))) == image_, output.constData());
    QCOMPARE(QFileInfo::exists(pidFile), agent);
    if (agent) {
        const qint64 started = fileBytes(pidFile).trimmed().toLongLong();
        cleanUp.pids.append(started);
        // Ended with the run.
        QTRY_VERIFY_WITH_TIMEOUT(!runs(started), timeout);
    }
}

QTEST_GUILESS_MAIN(WriterInTerminalTest)
#include "writer_in_terminal_test.moc"
