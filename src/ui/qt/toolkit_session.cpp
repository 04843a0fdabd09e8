#include "ui/qt/toolkit_session.h"

#include "ui/qt/control_accessibility.h"
#include "ui/qt/spoken_notice.h"
#include "ui/qt/standard_look.h"
#include "ui/qt/text_view_accessible.h"

namespace {

int& preparedArgc(int& argc)
{
    QtToolkit::prepare();
    return argc;
}

} // namespace

ToolkitSession::ToolkitSession(int& argc, char** argv) : application_(preparedArgc(argc), argv)
{
    applyStandardLook(application_);
    // How the windows and the document view present themselves to screen
    // readers, for every window of the session.
    installControlAccessibility();
    installTextViewAccessibility();
    installSpokenNoticeAccessibility();
    installToolkit(&toolkit_);
}

ToolkitSession::~ToolkitSession()
{
    installToolkit(nullptr);
}
