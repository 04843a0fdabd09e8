#include "app/application.h"

#include "app/start_folder.h"
#include "cd/ansi_text.h"
#include "cd/terminal_text.h"
#include "state/start_place.h"

#include "ui/main/all_windows.h"
#include "ui/main/frm_main.h"
#include "ui/qt/qt_toolkit_session.h"
#include "ui/session/display_probe.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>

int runApplication(int argc, char** argv)
{
    // Names from outside (a folder, a display's name) reach the terminal
    // in the program's messages and in the toolkit's.
    keepQtMessagesTerminalSafe();
    const DisplayProbe display = probeDisplay(argc, argv);
    if (!display.found) {
        printToTerminal(
            stderr,
            QStringLiteral("orvwin: needs a graphical desktop to show its windows, but %1.").arg(display.problem));
        return noDisplayExitStatus;
    }
    QtToolkitSession session(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvwin"));
    // No display name: on X11 Qt appends it to every title bar that does
    // not already end in it, and each title bar reads exactly its caption.
    QApplication::setApplicationVersion(QStringLiteral(ORVWIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.orvwin"));

    Form::requireSound(allWindows());

    // Qt has taken its own options (-platform...) out of the arguments; what
    // is left is the CD folder, when one is named. It stays bytes: a path.
    const QByteArray namedFolder = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    startPlace() = enterStartFolder(namedFolder);
    if (!startPlace().problem.isEmpty())
        qWarning("orvwin: %s", ansiToDisplay(startPlace().problem).toLocal8Bit().constData());

    frmMain().show();
    const int status = QApplication::exec();
    Form::unloadAll();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return session.leaveWith(status);
}
