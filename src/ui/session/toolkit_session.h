#pragma once

#include <QApplication>

// Qt for a program that shows windows, for as long as it lives: the
// scaling chosen before the application is made, then the standard look
// applied (standard_look.h). The diskette writer's window starts this way,
// so that it looks like the companion's windows; the companion starts with
// a QtToolkitSession (ui/qt/qt_toolkit_session.h), which holds one of these
// and adds what the control model's windows need.
class ToolkitSession {
public:
    ToolkitSession(int& argc, char** argv);
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;

    QApplication& application() { return application_; }

private:
    QApplication application_;
};
