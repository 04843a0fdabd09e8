#include "diskwriter/terminal/text_agent.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// How long polkit may take to register the agent before the writer goes on
// without it.
constexpr int registrationTimeoutMilliseconds = 5000;

// The descriptor number the agent closes once it is registered.
constexpr int notifyFd = 3;

} // namespace

TextAuthenticationAgent::TextAuthenticationAgent(bool fallback)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    // Above the standard descriptors and the notify number, so that dup2
    // gives the agent a copy without close-on-exec.
    const int writeEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    ::close(ends[1]);
    if (writeEnd < 0) {
        ::close(ends[0]);
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, notifyFd);
    // Its complaints where there is no polkit are not the user's business;
    // its questions go to the terminal itself.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "pkttyagent";
    char notify[] = "--notify-fd";
    char number[] = {char('0' + notifyFd), '\0'};
    char asFallback[] = "--fallback";
    char* arguments[] = {program, notify, number, fallback ? asFallback : nullptr, nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeEnd);
    if (spawned != 0) {
        ::close(ends[0]);
        return;
    }

    // The pipe ends (POLLHUP) when the agent is registered or has ended.
    pollfd waiting{ends[0], POLLIN, 0};
    while (::poll(&waiting, 1, registrationTimeoutMilliseconds) < 0 && errno == EINTR) {
    }
    ::close(ends[0]);
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
        return; // no polkit, or it would not have the agent
    pid_ = pid;
}

TextAuthenticationAgent::~TextAuthenticationAgent()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}
