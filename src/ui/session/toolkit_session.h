#pragma once

#include "ui/session/teardown_watchdog.h"

#include <QApplication>

#include <cstdlib>

// Qt for a program that shows windows, for as long as it lives: the
// scaling chosen before the application is made, then the standard look
// applied (standard_look.h). The diskette writer's window starts this way,
// so that it looks like the companion's windows; the companion starts with
// a QtToolkitSession (ui/qt/qt_toolkit_session.h), which holds one of these
// and adds what the control model's windows need. Its end is bounded
// (teardown_watchdog.h): the process ends with the status given to
// leaveWith() (a failure when none was) should Qt not finish closing.
class ToolkitSession {
public:
    ToolkitSession(int& argc, char** argv);
    ~ToolkitSession();
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;

    QApplication& application() { return application_; }

    // The status the program ends with, returned as given: `return
    // session.leaveWith(status);`.
    int leaveWith(int status) { return exitStatus_ = status; }

private:
    // Made first and destroyed last, so that it watches the application's
    // whole teardown.
    TeardownWatchdog watchdog_;
    int exitStatus_ = EXIT_FAILURE;
    QApplication application_;
};
