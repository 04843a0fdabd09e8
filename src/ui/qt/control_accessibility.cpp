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

// What a screen reader leaves out when it reads a dialog's or a panel's
// texts: the texts inside frames that have a title. Qt reports a label in a
// titled frame as labelled by the frame, and a screen reader reads only
// the labels that label nothing, so the frame's title and its labels are
// what a dialog or panel must add: the frame titles with their shown
// labels, in reading order. A label whose click does something is an item
// to press, not text to read.
QList<const QWidget*> inReadingOrder(QList<const QWidget*> widgets)
{
    std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) {
        return a->property(OrderProperty).toInt() < b->property(OrderProperty).toInt();
    });
    return widgets;
}

QString textsInTitledFrames(const QWidget* container)
{
    QList<const QWidget*> frames;
    for (const QGroupBox* frame : container->findChildren<QGroupBox*>())
        if (frame->isVisibleTo(container) && !frame->title().trimmed().isEmpty())
            frames.append(frame);
    QStringList texts;
    for (const QWidget* frame : inReadingOrder(frames)) {
        texts.append(static_cast<const QGroupBox*>(frame)->title().trimmed());
        QList<const QWidget*> labels;
        for (const QLabel* label : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->isVisibleTo(frame) && !label->property(ClickProperty).toBool()
                && !label->text().trimmed().isEmpty())
                labels.append(label);
        for (const QWidget* label : inReadingOrder(labels))
            texts.append(static_cast<const QLabel*>(label)->text().trimmed());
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
        // A dialog or a panel is described by the texts of its titled
        // frames, which a screen reader reads then with the rest when the
        // dialog opens or the panel takes the focus.
        if (kind == QAccessible::Description && widget()->accessibleDescription().isEmpty()
            && (role() == QAccessible::Dialog || role() == QAccessible::Pane))
            return textsInTitledFrames(widget());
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
