#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Bounds how long the toolkit may take to close down once a program is
// done. Qt 6.4's Wayland client has been seen to wait forever at exit for
// its own event thread (~QWaylandDisplay waiting on a thread stuck in
// wl_display_read_events), which leaves a process with no windows that
// never ends. Armed with the status the program ends with, a watchdog ends
// the process with that status should the teardown outlast its bound;
// destroying it (the teardown done) disarms it.
class TeardownWatchdog {
public:
    static constexpr std::chrono::milliseconds defaultBound{15000};

    explicit TeardownWatchdog(std::chrono::milliseconds bound = defaultBound) : bound_(bound) {}
    ~TeardownWatchdog();
    TeardownWatchdog(const TeardownWatchdog&) = delete;
    TeardownWatchdog& operator=(const TeardownWatchdog&) = delete;

    // From now on the process ends with `status` once the bound has passed,
    // unless this watchdog is destroyed first. Arming twice keeps the first.
    void arm(int status);

private:
    const std::chrono::milliseconds bound_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};
