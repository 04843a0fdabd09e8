#include "app/application.h"

#include "app/start_folder.h"

#include "ui/main/all_windows.h"
#include "ui/main/frm_main.h"
#include "ui/qt/toolkit_session.h"

int runApplication(int argc, char** argv)
{
    enterInstallationCdWhenStartedElsewhere();
    ToolkitSession session(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvwin"));
    // No display name: on X11 Qt appends it to every title bar that does
    // not already end in it, and each title bar reads exactly its caption.
    QApplication::setApplicationVersion(QStringLiteral(ORVWIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.orvwin"));

    Form::requireSound(allWindows());
    frmMain().show();
    const int status = QApplication::exec();
    Form::unloadAll();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
