#include "diskwriter/terminal/text_agent.h"

#include "diskwriter/terminal/process_ended.h"

#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace {

// How long polkit may take to register the agent before the writer goes on
// without it.
constexpr int registrationTimeoutMilliseconds = 5000;

} // namespace

TextAuthenticationAgent::TextAuthenticationAgent(bool fallback) : agent_(std::make_unique<QProcess>())
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    const int notifyEnd = ends[1];
    QStringList arguments{QStringLiteral("--notify-fd"), QString::number(notifyEnd)};
    if (fallback)
        arguments.append(QStringLiteral("--fallback"));
    agent_->setProgram(QStringLiteral("pkttyagent"));
    agent_->setArguments(arguments);
    // Its questions go to the terminal itself; its complaints where there
    // is no polkit are not the user's business.
    agent_->setInputChannelMode(QProcess::ForwardedInputChannel);
    agent_->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    agent_->setStandardErrorFile(QProcess::nullDevice());
    const pid_t writer = ::getpid();
    agent_->setChildProcessModifier([writer, notifyEnd] {
        // In the agent, before it starts: system calls only. A writer that
        // ends without a word (SIGKILL) takes its agent with it, as the
        // destructor would; one already gone before this was set would
        // never send the signal.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != writer)
            ::_exit(1);
        // The agent's own copy of the write end, which it closes once it
        // is registered.
        ::fcntl(notifyEnd, F_SETFD, 0);
    });
    agent_->start();
    const bool started = agent_->waitForStarted();
    ::close(notifyEnd);
    if (!started) {
        ::close(ends[0]);
        return;
    }

    // The pipe ends (POLLHUP) when the agent is registered or has ended.
    pollfd waiting{ends[0], POLLIN, 0};
    while (::poll(&waiting, 1, registrationTimeoutMilliseconds) < 0 && errno == EINTR) {
    }
    ::close(ends[0]);
    // No polkit, or it would not have the agent: it has ended.
    running_ = !agent_->waitForFinished(0);
    pid_ = running_ ? agent_->processId() : 0;
}

bool TextAuthenticationAgent::questionClosed() const
{
    if (pid_ <= 0)
        return false;
    // polkit hears of the agent's end when its connection closes, which
    // may come a moment before the process has ended.
    for (int step = 0; step < 50; ++step) {
        if (processHasEnded(pid_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TextAuthenticationAgent::~TextAuthenticationAgent()
{
    if (agent_->state() == QProcess::NotRunning)
        return;
    agent_->terminate();
    agent_->waitForFinished(-1);
}
