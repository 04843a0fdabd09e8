#include "ui/qt/control_accessibility.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QGroupBox>
#include <QLabel>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace {

constexpr char RoleProperty[] = "orvwinAccessibleRole";
constexpr char ClickProperty[] = "orvwinOffersClick";
constexpr char OrderProperty[] = "orvwinReadingOrder";

// The texts that a dialog or a panel shows, in reading order: the captions
// of its shown labels and the titles of its frames, however deep in frames
// and panels they lie. A label whose click does something is an item to
// press, not text to read.
QString shownTexts(const QWidget* container)
{
    QList<const QWidget*> parts;
    for (const QWidget* child : container->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(container) || child->property(ClickProperty).toBool())
            continue;
        const auto* label = qobject_cast<const QLabel*>(child);
        const auto* frame = qobject_cast<const QGroupBox*>(child);
        if ((label && !label->text().trimmed().isEmpty()) || (frame && !frame->title().trimmed().isEmpty()))
            parts.append(child);
    }
    std::stable_sort(parts.begin(), parts.end(), [](const QWidget* a, const QWidget* b) {
        return a->property(OrderProperty).toInt() < b->property(OrderProperty).toInt();
    });
    QStringList texts;
    for (const QWidget* part : parts) {
        if (const auto* label = qobject_cast<const QLabel*>(part))
            texts.append(label->text().trimmed());
        else
            texts.append(static_cast<const QGroupBox*>(part)->title().trimmed());
    }
    return texts.join(u'\n');
}

class PresentedWidget final : public QAccessibleWidget {
public:
    PresentedWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        // A label is named by its text, as Qt's own label reading does.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                return label->text();
        // A dialog and a panel are described by the texts they show, so
        // that a screen reader reads them when the dialog opens or the
        // panel takes the focus, texts inside frames included.
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()
            && (role() == QAccessible::Dialog || role() == QAccessible::Pane))
            return shownTexts(widget());
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (offersClick())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& action) override
    {
        if (action == pressAction() && offersClick()) {
            QMetaObject::invokeMethod(widget(), "clicked");
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    bool offersClick() const { return widget()->property(ClickProperty).toBool(); }
};

QAccessibleInterface* presentedFactory(const QString& className, QObject* object)
{
    Q_UNUSED(className);
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new PresentedWidget(static_cast<QWidget*>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void installControlAccessibility()
{
    QAccessible::installFactory(presentedFactory);
}

void presentAs(QWidget* widget, QAccessible::Role role)
{
    widget->setProperty(RoleProperty, int(role));
}

void offerClick(QWidget* widget)
{
    widget->setProperty(ClickProperty, true);
}

void setReadingOrder(QWidget* widget, int order)
{
    widget->setProperty(OrderProperty, order);
}
