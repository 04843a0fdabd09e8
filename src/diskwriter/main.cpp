// diskwriter IMAGE DRIVE: writes a diskette image to drive A: or B: and
// verifies it, in a small window, or in the terminal where no display can
// be opened (or with --no-window). The exit status tells the outcome (see
// write_outcome.h).

#include "cd/terminal_text.h"
#include "diskwriter/drives/agent_on_demand_service.h"
#include "diskwriter/keeper/writer_linger.h"
#include "diskwriter/messages/front_end_messages.h"
#include "diskwriter/session/command_line.h"
#include "diskwriter/session/write_session.h"
#include "diskwriter/session/writer_environment.h"
#include "diskwriter/terminal/interrupt_watch.h"
#include "diskwriter/terminal/terminal_front_end.h"
#include "diskwriter/terminal/text_agent.h"
#include "diskwriter/terms/write_outcome.h"
#include "diskwriter/udisks/udisks_drive_service.h"
#include "diskwriter/window/writer_window.h"
#include "diskwriter/window/writer_window_accessible.h"
#include "ui/session/display_probe.h"
#include "ui/session/offscreen_notices.h"
#include "ui/session/toolkit_session.h"

#include <QCoreApplication>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// The write end of the pipe that the run's status goes to, where the
// writer was split so that it can stay as its drive's keeper.
int statusPipe = -1;

// `agent`: the text agent the run started for itself, which alone asks
// for its passwords (not a fallback), or none.
WriterEnvironment systemEnvironment(const TextAuthenticationAgent* agent)
{
    WriterEnvironment environment;
    // udisks2 where it runs; without a system bus or without it, the
    // writer finds and opens drives by itself.
    environment.driveService = std::make_shared<UDisksDriveService>();
    if (statusPipe >= 0)
        environment.handoff = std::make_shared<KeeperHandoff>();
    // Reuse turned off: no keeper is asked either.
    environment.askKeeper = keeperLifetime().count() > 0;
    if (agent && agent->running())
        environment.questionClosed = [agent]() -> std::optional<bool> { return agent->questionClosed(); };
    return environment;
}

// Reports the run's end and, where polkit keeps an administrator's answer
// for it, stays a few minutes as the drive's keeper (writer_linger.h).
int endRun(int exitCode, const WriterEnvironment& environment)
{
    if (environment.handoff)
        endRunAndServe(statusPipe, exitCode, environment, keeperLifetime());
    return exitCode;
}

// Where standard input is a terminal, polkit can ask there for a password
// that the disk service needs.
std::unique_ptr<TextAuthenticationAgent> textAgentWhereATerminalIs()
{
    if (!::isatty(STDIN_FILENO))
        return nullptr;
    return std::make_unique<TextAuthenticationAgent>(false);
}

// A window's disk service: the desktop's agent asks for a password. A
// window started from a terminal starts polkit's text agent only where the
// service finds no agent to ask (agent_on_demand_service.h), kept in
// `agent` until the run ends.
WriterEnvironment windowEnvironment(std::unique_ptr<TextAuthenticationAgent>& agent)
{
    // Until the service finds no agent to ask, the desktop's may be the one
    // asking, and nothing tells whether its question was closed.
    WriterEnvironment environment = systemEnvironment(nullptr);
    if (::isatty(STDIN_FILENO)) {
        environment.driveService = std::make_shared<AgentOnDemandService>(environment.driveService, [&agent] {
            agent = textAgentWhereATerminalIs();
            return agent && agent->running();
        });
        // Started only where no other agent was there, the text agent is
        // then the one that asks, and it tells.
        environment.questionClosed = [&agent]() -> std::optional<bool> {
            if (agent && agent->running())
                return agent->questionClosed();
            return std::nullopt;
        };
    }
    return environment;
}

// The run in the terminal, with Qt Core only: no platform plugin is loaded,
// so none can fail for want of a display.
int runInTerminal(char* program, const CommandLine& commandLine)
{
    int coreArgc = 1;
    char* coreArgv[] = {program, nullptr};
    QCoreApplication application(coreArgc, coreArgv);
    // A reader that went away (`diskwriter ... | head`) must not end the
    // writing half-way: what is left to print is simply lost.
    ::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<TextAuthenticationAgent> agent = textAgentWhereATerminalIs();

    const WriterEnvironment environment = systemEnvironment(agent.get());
    WriteSession session(commandLine, environment);
    TerminalFrontEnd frontEnd(session, ::isatty(STDIN_FILENO) != 0, ::isatty(STDERR_FILENO) != 0);
    QObject::connect(&frontEnd, &TerminalFrontEnd::done, &application, &QCoreApplication::exit);
    // Once the event loop runs, so that a run that ends at once ends it.
    QTimer::singleShot(0, &frontEnd, &TerminalFrontEnd::start);
    const int exitCode = QCoreApplication::exec();
    agent.reset();
    return endRun(exitCode, environment);
}

int runInWindow(char* program, const CommandLine& commandLine)
{
    // The toolkit gets the program's name and nothing else. It still reads
    // its environment (QT_QPA_PLATFORM and the like). The session gives the
    // window the companion's look.
    int toolkitArgc = 1;
    char* toolkitArgv[] = {program, nullptr};
    ToolkitSession toolkit(toolkitArgc, toolkitArgv);
    // A script may run the window with no display (QT_QPA_PLATFORM=offscreen),
    // where Qt warns at every raise and resize.
    dropOffscreenNotices();
    installWriterWindowAccessibility();
    std::unique_ptr<TextAuthenticationAgent> agent;

    const WriterEnvironment environment = windowEnvironment(agent);
    WriterWindow window(commandLine, environment);
    WriteSession& writing = window.session();
    QObject::connect(&writing, &WriteSession::finished, [](const WriteResult& result) {
        printToTerminal(result.succeeded() ? stdout : stderr, terminal_messages::line(result.message),
                        LineBreaks::Kept);
    });
    // Announced on standard error as well, for whoever started the writer
    // and sees no window (a script, a window on the offscreen platform).
    QObject::connect(&writing, &WriteSession::stageChanged, [&writing](WriteSession::Stage stage) {
        if (stage != WriteSession::Stage::WaitingForDrive && stage != WriteSession::Stage::Authorising)
            return;
        printToTerminal(stderr, terminal_messages::line(writing.message()), LineBreaks::Kept);
    });
    // Ctrl-C in the terminal that started the window, or SIGTERM, closes it
    // as its close button does: a writing under way is cancelled first.
    InterruptWatch interrupts;
    QObject::connect(&interrupts, &InterruptWatch::interrupted, &window, &QWidget::close);
    window.show();
    window.start();
    QApplication::exec();
    agent.reset();
    window.hide();
    return toolkit.leaveWith(endRun(window.exitCode(), environment));
}

} // namespace

int main(int argc, char** argv)
{
    // What the toolkit says may hold a name from outside as well.
    keepQtMessagesTerminalSafe();
    // The command line is the writer's alone, read before anything else:
    // the companion's line is fixed and can carry anything, so an image
    // name such as "-platform offscreen DISKS\DISK1.DSK" stays an image
    // name. The arguments stay bytes (see command_line.h).
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    CommandLine commandLine = parseCommandLine(arguments);
    if (commandLine.helpRequested) {
        // Needs no display: nothing of the toolkit has started.
        printToTerminal(stdout, command_messages::usage(), LineBreaks::Kept);
        return 0;
    }
    // The same as --close-when-done, for whoever starts the writer through
    // the companion, which passes no options: set in the companion's
    // environment, each writer's window closes when its run ends.
    if (qEnvironmentVariableIntValue("DISKWRITER_CLOSE_WHEN_DONE") != 0)
        commandLine.closeWhenDone = true;

    // Before anything else starts: the run may stay as its drive's keeper
    // while the process that was started ends with the run's status.
    statusPipe = splitForKeeper();

    const bool inTerminal = commandLine.noWindow || !probeDisplay(1, argv).found;
    if (!commandLine.ok() && inTerminal) {
        printToTerminal(stderr, terminal_messages::line(commandLine.refusal->message), LineBreaks::Kept);
        return exitCodeOf(Outcome::UsageError);
    }
    return inTerminal ? runInTerminal(argv[0], commandLine) : runInWindow(argv[0], commandLine);
}
