#pragma once

#include "ui/model/window_definition.h"
#include "ui/model/window_host.h"

#include <QByteArray>

#include <memory>

// What the control model asks of the toolkit that shows its windows. The
// adapter implements it; every program that shows the windows installs
// one at start-up, before the first window is shown, so that the model and the window
// classes never depend on a toolkit themselves.

// An event loop that runs while a modal window is open.
class ModalLoop {
public:
    virtual ~ModalLoop() = default;
    // Processes events until quit() is called.
    virtual void run() = 0;
    virtual void quit() = 0;
};

class Toolkit {
public:
    virtual ~Toolkit() = default;

    // A hidden window with all its controls and menus, reporting to
    // `events`.
    virtual WindowHost* buildWindow(const WindowDefinition& definition, WindowEvents& events) = 0;
    virtual std::unique_ptr<ModalLoop> newModalLoop() = 0;

    // See desktop.h.
    virtual bool openWithDefaultApplication(const QByteArray& nativePath) = 0;
    virtual void showWarning(const QByteArray& caption, const QByteArray& text) = 0;
};

// The toolkit in use; installing null removes it. The caller keeps
// ownership and keeps it alive while windows exist.
void installToolkit(Toolkit* toolkit);
// Ends the program with the reason when none is installed.
Toolkit& toolkit();
