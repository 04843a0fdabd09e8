// diskwriter IMAGE DRIVE: writes a diskette image to drive A: or B: and
// verifies it, in a small window. The exit status tells the outcome (see
// write_outcome.h).

#include "diskwriter/command_line.h"
#include "diskwriter/udisks/udisks_drive_service.h"
#include "diskwriter/window/writer_window.h"
#include "diskwriter/window/writer_window_accessible.h"
#include "diskwriter/write_outcome.h"
#include "diskwriter/writer_environment.h"
#include "ui/qt/offscreen_notices.h"
#include "ui/qt/toolkit_session.h"

#include <cstdio>

namespace {

// Whether the toolkit has a display to show the window on. Without one it
// would abort, so a command line that is wrong is then only printed.
bool hasDisplay()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // The command line is the writer's alone, read before the toolkit
    // starts: the companion's line is fixed and can carry anything, so an
    // image name such as "-platform offscreen DISKS\DISK1.DSK" stays an
    // image name. The arguments stay bytes (see command_line.h).
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.helpRequested) {
        // Needs no display: nothing of the toolkit has started.
        std::fprintf(stdout, "%s\n", commandLine.error.toLocal8Bit().constData());
        return 0;
    }
    if (!commandLine.ok() && !hasDisplay()) {
        std::fprintf(stderr, "diskwriter: %s\n", commandLine.error.toLocal8Bit().constData());
        return exitCodeOf(Outcome::UsageError);
    }
    // The same as --close-when-done, for a test that starts the writer
    // through the companion, which passes no options.
    if (qEnvironmentVariableIntValue("DISKWRITER_CLOSE_WHEN_DONE") != 0)
        commandLine.closeWhenDone = true;

    // The toolkit gets the program's name and nothing else. It still reads
    // its environment (QT_QPA_PLATFORM and the like). The session gives the
    // window the companion's look.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {argv[0], nullptr};
    ToolkitSession session(toolkitArgc, toolkitArgv);
    // The companion's tests run the writer on the offscreen platform.
    dropOffscreenNotices();
    installWriterWindowAccessibility();

    WriterEnvironment environment;
    // udisks2 where it runs; without a system bus or without it, the
    // writer finds and opens drives by itself.
    environment.driveService = std::make_shared<UDisksDriveService>();
    WriterWindow window(commandLine, environment);
    WriteSession& writing = window.session();
    QObject::connect(&writing, &WriteSession::finished, [](const WriteResult& result) {
        FILE* stream = result.succeeded() ? stdout : stderr;
        std::fprintf(stream, "diskwriter: %s\n", result.message.toLocal8Bit().constData());
        std::fflush(stream);
    });
    // Announced for scripts and tests, which see no window.
    QObject::connect(&writing, &WriteSession::stageChanged, [&writing](WriteSession::Stage stage) {
        if (stage != WriteSession::Stage::WaitingForDrive)
            return;
        std::fprintf(stderr, "diskwriter: %s\n", writing.message().toLocal8Bit().constData());
        std::fflush(stderr);
    });
    window.show();
    window.start();
    QApplication::exec();
    return window.exitCode();
}
