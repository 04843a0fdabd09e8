#include "ui/qt/qt_toolkit_session.h"

#include "ui/qt/control_accessibility.h"
#include "ui/text_view/spoken_notice.h"
#include "ui/text_view/text_view_accessible.h"

QtToolkitSession::QtToolkitSession(int& argc, char** argv) : session_(argc, argv)
{
    // How the windows and the document view present themselves to screen
    // readers, for every window of the session.
    installControlAccessibility();
    installTextViewAccessibility();
    installSpokenNoticeAccessibility();
    installToolkit(&toolkit_);
}

QtToolkitSession::~QtToolkitSession()
{
    installToolkit(nullptr);
}
