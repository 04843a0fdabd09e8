#include "ui/qt/control_accessibility.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QLabel>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>

namespace {

constexpr char RoleProperty[] = "orvwinAccessibleRole";
constexpr char ClickProperty[] = "orvwinOffersClick";

class PresentedWidget final : public QAccessibleWidget {
public:
    PresentedWidget(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text kind) const override
    {
        // A label is named by its text, as Qt's own label reading does.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (const auto* label = qobject_cast<const QLabel*>(widget()))
                return label->text();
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
