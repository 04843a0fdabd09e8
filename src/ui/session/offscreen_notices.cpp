#include "ui/session/offscreen_notices.h"

#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <iterator>

namespace {

QtMessageHandler previousHandler = nullptr;

// What Qt's platform windows say when the platform lacks a window
// system's service; the offscreen platform lacks them all. Other notices
// of the kind (a document that no application opens) stay.
bool isOffscreenNotice(QtMsgType type, const QString& message)
{
    static const QString notices[] = {
        QStringLiteral("This plugin does not support raise()"),
        QStringLiteral("This plugin does not support propagateSizeHints()"),
        QStringLiteral("This plugin does not support grabbing the keyboard"),
        QStringLiteral("This plugin does not support grabbing the mouse"),
    };
    return type == QtWarningMsg && std::find(std::begin(notices), std::end(notices), message) != std::end(notices);
}

void withoutOffscreenNotices(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!isOffscreenNotice(type, message))
        previousHandler(type, context, message);
}

} // namespace

void dropOffscreenNotices()
{
    if (QGuiApplication::platformName() != u"offscreen" || previousHandler)
        return;
    // Qt returns its default handler when none was installed.
    previousHandler = qInstallMessageHandler(withoutOffscreenNotices);
}
