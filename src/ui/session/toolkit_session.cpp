#include "ui/session/toolkit_session.h"

#include "ui/session/standard_look.h"

#include <QGuiApplication>

namespace {

// What has to happen before the QApplication is made: whole-number scaling
// only, so that a picture shows at its own pixel size at 96 and at 120 dpi.
int& preparedArgc(int& argc)
{
    // Qt scales the windows by the screen's resolution over 96 dpi, kept
    // to whole factors so that pixels stay whole and the pictures sharp;
    // the logical resolution takes up the rest, and twips convert at it.
    // The factor is rounded down: at 120 dpi none, so twips convert at 12
    // to the pixel as the design expects; at 144 none either (rounded to
    // the nearest, 2 would leave 72 logical dpi, at which the pictures,
    // which keep their pixel size, grow into the labels beside them); at
    // 192 it is 2, at 96 logical dpi. So the logical resolution never
    // falls below the 96 dpi the design's pictures were laid out for.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);
    return argc;
}

} // namespace

ToolkitSession::ToolkitSession(int& argc, char** argv) : application_(preparedArgc(argc), argv)
{
    applyStandardLook(application_);
}

ToolkitSession::~ToolkitSession()
{
    watchdog_.arm(exitStatus_);
}
