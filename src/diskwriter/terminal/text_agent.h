#pragma once

#include <QtGlobal>

#include <memory>

class QProcess;

// polkit's text agent (pkttyagent) for this process, so that where the
// disk service needs a password, polkit asks for it on the terminal (a
// text console, an ssh session, where no desktop runs an agent). As a
// fallback, an agent that the desktop session runs stays the one that
// asks; polkit uses a fallback only for a process in a login session.
// Without polkit, or without pkttyagent, there is simply none. The agent
// ends with the writer, however the writer ends (SIGKILL included).
//
// Made and ended on the main thread: the kernel tells the agent of its
// parent's end by the thread that started it.
class TextAuthenticationAgent {
public:
    // Starts the agent and waits until polkit knows it, or it gave up.
    explicit TextAuthenticationAgent(bool fallback);
    // Ends it.
    ~TextAuthenticationAgent();
    TextAuthenticationAgent(const TextAuthenticationAgent&) = delete;
    TextAuthenticationAgent& operator=(const TextAuthenticationAgent&) = delete;

    bool running() const { return running_; }

    // After polkit refused, where the agent had asked for a password:
    // whether its question was closed without an answer. The text agent
    // ends when its question is closed (Ctrl-D, Ctrl-C at its prompt), and
    // stays after a wrong password. Safe from any thread; it may wait a
    // moment for an agent that is still ending.
    bool questionClosed() const;

private:
    std::unique_ptr<QProcess> agent_;
    bool running_ = false;
    qint64 pid_ = 0;
};
