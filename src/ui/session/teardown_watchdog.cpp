#include "ui/session/teardown_watchdog.h"

#include <unistd.h>

void TeardownWatchdog::arm(int status)
{
    if (thread_.joinable())
        return;
    thread_ = std::thread([this, status] {
        std::unique_lock lock(mutex_);
        if (done_.wait_for(lock, bound_, [this] { return finished_; }))
            return;
        // Plain write(2) and _exit(2): whatever hangs may hold the locks
        // that stdio and exit handlers would take.
        static constexpr char notice[] = "The windowing toolkit did not finish closing; the program ends without it.\n";
        (void)!::write(STDERR_FILENO, notice, sizeof notice - 1);
        ::_exit(status);
    });
}

TeardownWatchdog::~TeardownWatchdog()
{
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    if (thread_.joinable())
        thread_.join();
}
