#include "diskwriter/window/writer_window_accessible.h"

#include "diskwriter/window/writer_window.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// What a screen reader makes of the window: a dialog, or an alert once it
// shows a failure, whose description is the message. Without it a plain
// top-level widget reads as "filler", and the message is never heard.
class WriterWindowAccessible : public QAccessibleWidget {
public:
    explicit WriterWindowAccessible(WriterWindow* window) : QAccessibleWidget(window, QAccessible::Dialog) {}

    QAccessible::Role role() const override
    {
        const auto* window = static_cast<const WriterWindow*>(widget());
        const std::optional<WriteResult> result = window->result();
        return result && !result->succeeded() ? QAccessible::AlertMessage : QAccessible::Dialog;
    }
};

QAccessibleInterface* writerWindowAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("WriterWindow") && object && object->isWidgetType())
        return new WriterWindowAccessible(static_cast<WriterWindow*>(object));
    return nullptr;
}

} // namespace

void installWriterWindowAccessibility()
{
    QAccessible::installFactory(writerWindowAccessible);
}
