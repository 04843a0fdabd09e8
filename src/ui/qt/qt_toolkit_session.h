#pragma once

#include "ui/qt/qt_toolkit.h"
#include "ui/session/toolkit_session.h"

#include <QApplication>

// Qt for a program that shows the companion's windows, for as long as it
// lives: the toolkit session (the application in the standard look), the
// accessibility of the windows and the document view installed, and the Qt
// toolkit installed for the control model. Every program that shows the
// windows, benchmarks and tools included, starts this way, so that
// geometry and fonts are everywhere the program's own.
class QtToolkitSession {
public:
    QtToolkitSession(int& argc, char** argv);
    ~QtToolkitSession();
    QtToolkitSession(const QtToolkitSession&) = delete;
    QtToolkitSession& operator=(const QtToolkitSession&) = delete;

    QApplication& application() { return session_.application(); }
    int leaveWith(int status) { return session_.leaveWith(status); }

private:
    ToolkitSession session_;
    QtToolkit toolkit_;
};
