/*
 * Looks up a widget or menu action by form name and object name, then clicks it, triggers it or
 * reads its text. The lookup sees shown top-level windows only, so the form must be up first. A
 * failed lookup is recorded with QTest::qFail, which does not stop the calling test function: the
 * helper returns and the caller runs on.
 */
#include "clicks.h"

#include "test_support.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/picture_box_widget.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>

namespace testing {

void clickControl(const char* formName, const char* controlName)
{
    QWidget* control = widgetOf<QWidget>(formName, controlName);
    if (!control) {
        QTest::qFail(qPrintable(QStringLiteral("no control %1 to click").arg(QLatin1String(controlName))), __FILE__,
                     __LINE__);
        return;
    }
    if (auto* picture = qobject_cast<PictureBoxWidget*>(control))
        control = picture->surface();
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(3, 3));
}

void clickThroughWindow(const char* formName, const char* controlName)
{
    QWidget* window = windowOf(formName);
    QWidget* control = widgetOf<QWidget>(formName, controlName);
    // The window handle is null until the native window exists, and the click below needs it.
    if (!window || !control || !window->windowHandle()) {
        QTest::qFail(qPrintable(QStringLiteral("no control %1 to click").arg(QLatin1String(controlName))), __FILE__,
                     __LINE__);
        return;
    }
    // The centre is mapped into window coordinates. As the event enters at the QWindow, Qt also
    // holds it back while a modal dialog blocks that window.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, control->mapTo(window, control->rect().center()));
}

void chooseMenuItem(const char* formName, const char* itemName)
{
    QWidget* window = windowOf(formName);
    auto* item = window ? window->findChild<QAction*>(QLatin1String(itemName)) : nullptr;
    if (!item) {
        QTest::qFail(qPrintable(QStringLiteral("no menu item %1 to choose").arg(QLatin1String(itemName))), __FILE__,
                     __LINE__);
        return;
    }
    // Fires the action directly; the menu itself is never opened.
    item->trigger();
}

QString textOf(QWidget* widget)
{
    if (auto* label = qobject_cast<LabelWidget*>(widget))
        return label->caption();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* frame = qobject_cast<QGroupBox*>(widget))
        return frame->title();
    // The widget must not be null: the casts above let null through, this call does not.
    return widget->windowTitle();
}

} // namespace testing
