#include "ui/qt/toolkit_session.h"

#include "ui/qt/standard_look.h"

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
    installToolkit(&toolkit_);
}

ToolkitSession::~ToolkitSession()
{
    installToolkit(nullptr);
}
