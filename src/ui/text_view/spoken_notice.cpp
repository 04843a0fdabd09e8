#include "ui/text_view/spoken_notice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class SpokenNoticeAccessible final : public QAccessibleWidget {
public:
    explicit SpokenNoticeAccessible(SpokenNotice* notice) : QAccessibleWidget(notice, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return static_cast<const SpokenNotice*>(widget())->spoken();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* spokenNoticeFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("SpokenNotice") && object && object->isWidgetType())
        return new SpokenNoticeAccessible(static_cast<SpokenNotice*>(object));
    return nullptr;
}

} // namespace

SpokenNotice::SpokenNotice(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Hidden until it first has something to say, so that its window's
    // showing does not announce an empty notification; its room is kept.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    setVisible(false);
}

void SpokenNotice::say(const QString& shown, const QString& spoken)
{
    setText(shown);
    spoken_ = spoken.isEmpty() ? shown : spoken;
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    if (spoken_.isEmpty())
        return;
    // A notification is read when it shows: the first time by showing it,
    // then told so afresh for each message, while it stays where it is
    // (hiding it would be read out too).
    if (isHidden()) {
        show();
        return;
    }
    QAccessibleEvent shownEvent(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shownEvent);
}

void SpokenNotice::quiet()
{
    clear();
    spoken_.clear();
}

void installSpokenNoticeAccessibility()
{
    QAccessible::installFactory(spokenNoticeFactory);
}
