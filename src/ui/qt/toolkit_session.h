#pragma once

#include "ui/qt/qt_toolkit.h"

#include <QApplication>

// Qt for a program that shows the windows, for as long as it lives: the
// toolkit prepared before the application is made, the standard look
// applied, the accessibility of the windows and the document view
// installed, and the Qt toolkit installed for the control model. Every
// program that shows the windows, benchmarks and tools included, starts
// this way, so that
// geometry and fonts are everywhere the program's own.
class ToolkitSession {
public:
    ToolkitSession(int& argc, char** argv);
    ~ToolkitSession();
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;

    QApplication& application() { return application_; }

private:
    QApplication application_;
    QtToolkit toolkit_;
};
