#include "diskwriter/keeper/writer_linger.h"

#include "diskwriter/keeper/drive_keeper.h"

#include <QEventLoop>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int defaultLifetimeSeconds = 5 * 60;

pid_t runner = -1;

// Only what was sent to this process: what the terminal sends (Ctrl-C, a
// hang-up) reaches the run as well, by its process group.
extern "C" void passOn(int signal, siginfo_t* info, void*)
{
    const bool sent = info && (info->si_code == SI_USER || info->si_code == SI_QUEUE || info->si_code == SI_TKILL);
    if (runner > 0 && sent)
        (void)::kill(runner, signal);
}

// The waiting process: ends as the run ended.
[[noreturn]] void waitForRun(int statusPipe)
{
    struct sigaction passing {};
    passing.sa_sigaction = passOn;
    passing.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigemptyset(&passing.sa_mask);
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        ::sigaction(signal, &passing, nullptr);

    unsigned char status = 0;
    ssize_t got = 0;
    do
        got = ::read(statusPipe, &status, 1);
    while (got < 0 && errno == EINTR);
    if (got == 1)
        ::_exit(status);
    // The run ended without a word: end as it did.
    int how = 0;
    while (::waitpid(runner, &how, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(how)) {
        ::signal(WTERMSIG(how), SIG_DFL);
        ::raise(WTERMSIG(how));
        ::_exit(128 + WTERMSIG(how));
    }
    ::_exit(WIFEXITED(how) ? WEXITSTATUS(how) : 1);
}

} // namespace

std::chrono::milliseconds keeperLifetimeOf(const QByteArray& value)
{
    const QByteArray digits = value.trimmed();
    const bool decimal =
        !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c >= '0' && c <= '9'; });
    if (!decimal)
        return std::chrono::seconds(defaultLifetimeSeconds);
    // Leading zeros are a decimal number's too ("010" is ten); a long
    // number is bounded, never an overflow.
    qint64 seconds = 0;
    for (const char c : digits) {
        seconds = seconds * 10 + (c - '0');
        if (seconds > longestKeeperSeconds)
            return std::chrono::seconds(longestKeeperSeconds);
    }
    return std::chrono::seconds(seconds);
}

std::chrono::milliseconds keeperLifetime()
{
    return keeperLifetimeOf(qgetenv("DISKWRITER_OPENER_SECONDS"));
}

int splitForKeeper()
{
    if (keeperLifetime().count() == 0)
        return -1;
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return -1;
    }
    if (child > 0) {
        runner = child;
        ::close(ends[1]);
        waitForRun(ends[0]);
    }
    ::close(ends[0]);
    // A waiting process that is killed (SIGKILL passes nothing on) takes
    // the run with it, as if the signal had been the run's: it is told to
    // end, which cancels a writing under way.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::raise(SIGTERM);
    return ends[1];
}

void endRunAndServe(int statusPipe, int exitCode, const WriterEnvironment& environment,
                    std::chrono::milliseconds lifetime)
{
    if (statusPipe < 0)
        return;
    const std::optional<KeptDrive> drive = environment.handoff ? environment.handoff->drive() : std::nullopt;
    std::unique_ptr<DriveKeeper> keeper;
    if (drive && lifetime.count() > 0 && environment.driveService) {
        keeper = std::make_unique<DriveKeeper>(*drive, environment);
        if (!keeper->listen())
            keeper.reset();
    }
    if (keeper) {
        // Out of the terminal's session, so that its end (a hang-up once
        // the shell that ran the writer ends) or its Ctrl-C for the next
        // command does not end the keeper.
        (void)::setsid();
        // Whoever reads the writer's output sees its end now.
        const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            (void)::dup2(nothing, stream);
        if (nothing > STDERR_FILENO)
            ::close(nothing);
    }
    // The waiting process ends now; the keeper outlives it.
    ::prctl(PR_SET_PDEATHSIG, 0);
    // A waiting process that is gone already is no reason to end.
    ::signal(SIGPIPE, SIG_IGN);
    const unsigned char status = static_cast<unsigned char>(exitCode);
    while (::write(statusPipe, &status, 1) < 0 && errno == EINTR) {
    }
    ::close(statusPipe);
    if (!keeper)
        return;
    // The run's own handling of signals (Cancel) has nobody to tell any
    // more: the keeper simply ends, and a later keeper replaces its socket.
    sigset_t ending;
    ::sigemptyset(&ending);
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        ::signal(signal, SIG_DFL);
        ::sigaddset(&ending, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
    QEventLoop loop;
    QObject::connect(keeper.get(), &DriveKeeper::ended, &loop, &QEventLoop::quit);
    keeper->serve(lifetime);
    loop.exec();
}
