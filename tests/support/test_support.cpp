#include "test_support.h"

#include "ui/model/twips.h"
#include "ui/session/offscreen_notices.h"

#include <QScreen>

namespace testing {

int runTests(QObject& test, int argc, char** argv)
{
    // Qt Test installs its message handler as it starts: the filter goes
    // in front of it.
    QTest::qInit(&test, argc, argv);
    dropOffscreenNotices();
    const int failures = QTest::qRun();
    QTest::qCleanup();
    return failures;
}

QWidget* windowOf(std::string_view formName)
{
    const QString name = QString::fromLatin1(formName.data(), qsizetype(formName.size()));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    return nullptr;
}

void closeAllWindows()
{
    Form::unloadAll();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

double screenDpi()
{
    return QGuiApplication::primaryScreen()->logicalDotsPerInch();
}

QRect pixelsOf(const QRect& twips)
{
    const TwipsScale scale(screenDpi());
    return QRect(scale.toPixels(twips.left()), scale.toPixels(twips.top()), scale.toPixels(twips.width()),
                 scale.toPixels(twips.height()));
}

QString containerOf(const QWidget* widget)
{
    // A picture box's controls lie on its surface, which has no name.
    for (const QWidget* parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent->objectName() == u"clientArea")
            return parent->window()->objectName();
        if (!parent->objectName().isEmpty())
            return parent->objectName();
    }
    return {};
}

} // namespace testing
