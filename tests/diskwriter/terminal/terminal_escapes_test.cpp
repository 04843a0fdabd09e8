// Text from outside on the writer's terminal: an image whose name holds
// escape sequences (a CD's file name can hold anything), and a disk
// service's error text and a mount point that hold them, reach standard
// error and standard output with their control characters shown as plain
// escapes: the terminal is neither retitled nor cleared. So in the
// terminal's run, on a pipe and on a pseudo-terminal (script), and in the
// window's, which prints its result line too.

#include "diskwriter/session/command_line.h"
#include "diskwriter/session/write_session.h"
#include "diskwriter/terminal/terminal_front_end.h"
#include "diskwriter_fixture.h"
#include "fake_drive_service.h"
#include "faulty_target_io.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <unistd.h>

#include <cstdio>

namespace {

constexpr qint64 mb144 = 1474560;
constexpr int timeout = 60000; // generous: sanitizer builds are slow

// An image name that, printed as it is, would retitle the terminal and
// clear its screen; and how it is shown.
const QByteArray hostileName = "\x1b]0;PWNED\x07\x1b[2J.DSK";
const QByteArray shownName = "\\x1b]0;PWNED\\x07\\x1b[2J.DSK";

enum class Run {
    Pipe,
    Terminal, // standard error and output a pseudo-terminal, through script
    Window,   // on the offscreen platform, closing when done
};

QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool holdsControls(const QByteArray& output)
{
    return output.contains('\x1b') || output.contains('\x07');
}

// Standard error of this process, into a file while this lives.
class CapturedStandardError {
public:
    CapturedStandardError() : file_(std::tmpfile())
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStandardError()
    {
        restore();
        std::fclose(file_);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    QByteArray text()
    {
        restore();
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            bytes.append(buffer, qsizetype(count));
        return bytes;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    FILE* file_;
    int saved_ = -1;
};

} // namespace

Q_DECLARE_METATYPE(Run)

class TerminalEscapesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void imageNameIsShownHarmlessly_data();
    void imageNameIsShownHarmlessly();
    void serviceErrorIsShownHarmlessly();

private:
    std::unique_ptr<WriterSandbox> box_;
    QByteArray image_ = imageBytes(mb144, 3);
};

void TerminalEscapesTest::init()
{
    box_ = std::make_unique<WriterSandbox>();
    QVERIFY(box_->isValid());
    QVERIFY(writeFile(QFile::decodeName(box_->nativePath(QString()) + '/' + hostileName), image_));
    QVERIFY(writeFile(box_->path(QStringLiteral("drive.img")), imageBytes(mb144, 5)));
    QVERIFY(box_->writeSettings("A=drive.img\n"));
}

void TerminalEscapesTest::imageNameIsShownHarmlessly_data()
{
    QTest::addColumn<Run>("run");
    QTest::newRow("terminal's run, a pipe") << Run::Pipe;
    QTest::newRow("terminal's run, a terminal") << Run::Terminal;
    QTest::newRow("window, its result line") << Run::Window;
}

void TerminalEscapesTest::imageNameIsShownHarmlessly()
{
    QFETCH(Run, run);
    if (run == Run::Terminal && QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QFAIL("script is missing: run tools/install-deps.sh");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    if (run == Run::Window) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DISKWRITER_CLOSE_WHEN_DONE"), QStringLiteral("1"));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), box_->path(QStringLiteral("locks")));
    environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    const QStringList command{qEnvironmentVariable("ORVWIN_BINARY_DIR") + QStringLiteral("/diskwriter"),
                              QString::fromLocal8Bit(hostileName), QStringLiteral("A:")};
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(box_->root());
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (run == Run::Terminal) {
        QStringList quoted{QStringLiteral("exec")};
        for (const QString& part : command)
            quoted.append(shellQuoted(part));
        process.start(QStringLiteral("script"),
                      {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
    } else {
        process.start(command.first(), command.mid(1));
    }
    QVERIFY(process.waitForFinished(timeout));
    const QByteArray output = process.readAll();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, output.constData());
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image_);

    QVERIFY2(!holdsControls(output), output.toPercentEncoding(" :/()%.\r\n").constData());
    QVERIFY2(output.contains("diskwriter: " + shownName + " was written to drive A:"), output.constData());
    if (run != Run::Window)
        QVERIFY2(output.contains("Verifying " + shownName + " on drive A: 100%"), output.constData());
}

void TerminalEscapesTest::serviceErrorIsShownHarmlessly()
{
    // The drive is a block device with a diskette that the desktop mounted
    // at a name with an escape in it, and the disk service cannot unmount
    // it, in words with escapes in them.
    QVERIFY(QDir(box_->path(QStringLiteral("sys/dev/block"))).mkpath(QStringLiteral("8:16")));
    QVERIFY(writeFile(box_->path(QStringLiteral("sys/dev/block/8:16/size")), "2880\n"));
    QVERIFY(writeFile(box_->path(QStringLiteral("mountinfo")),
                      "36 25 8:16 / /media/user/\x1b[2JFLOPPY rw - vfat /dev/sdb rw\n"));
    const auto service = std::make_shared<FakeDriveService>();
    service->unmountAnswer = {
        ServiceAnswer::Failed, {}, QStringLiteral("Error unmounting /dev/sdb: \x1b]0;PWNED\x07\x1b[2Jtarget is busy")};
    WriterEnvironment environment = box_->environment();
    environment.driveService = service;
    environment.makeIo = pretendingBlockDevice({8, 16}, mb144);
    WriteSession session(parseCommandLine({box_->nativePath(QString()) + '/' + hostileName, "A:"}), environment);

    CapturedStandardError captured;
    {
        TerminalFrontEnd frontEnd(session, false, false);
        QSignalSpy done(&frontEnd, &TerminalFrontEnd::done);
        frontEnd.start();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, timeout);
    }
    const QByteArray output = captured.text();
    QCOMPARE(service->unmountRequests.load(), 1);
    QVERIFY2(!holdsControls(output), output.toPercentEncoding(" :/()%.\r\n").constData());
    QVERIFY2(output.contains("/media/user/\\x1b[2JFLOPPY"), output.constData());
    QVERIFY2(output.contains("(Error unmounting /dev/sdb: \\x1b]0;PWNED\\x07\\x1b[2Jtarget is busy)"),
             output.constData());
}

QTEST_GUILESS_MAIN(TerminalEscapesTest)

#include "terminal_escapes_test.moc"
