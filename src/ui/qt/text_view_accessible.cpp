/*
 * Presents a TextView to assistive technology as a read-only, multi-line text. Once the factory is
 * installed, Qt calls it for objects that need an accessible interface, and the adapter it returns
 * reads and changes the view's own selection, keeping no state of its own.
 */
#include "ui/qt/text_view_accessible.h"

#include "ui/qt/text_view.h"

#include <QAccessibleWidget>

#include <climits>

namespace {

// Qt's text interface counts in int while the view uses qsizetype: an offset of 3,000,000,000
// becomes 2,147,483,647. Offsets are expected not to be negative.
int clampedOffset(qsizetype offset)
{
    return int(std::min<qsizetype>(offset, INT_MAX));
}

class TextViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextViewAccessible(TextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast picks the right base class before the pointer becomes void*; with two bases
        // their addresses can differ.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        // The value is the whole text; name, description and the rest come from the base class.
        if (kind == QAccessible::Value)
            return view()->text();
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        // The view has at most one selection, so any other index, or an empty selection, reports 0
        // to 0.
        if (index == 0 && selectionCount() == 1) {
            *start = clampedOffset(view()->selectionStart());
            *end = clampedOffset(view()->selectionEnd());
        }
    }
    int selectionCount() const override { return view()->selectionStart() != view()->selectionEnd() ? 1 : 0; }
    void addSelection(int start, int end) override { view()->select(start, end); }
    // Collapses to the selection's end, the offset cursorPosition() reports, so that offset stays
    // the same.
    void removeSelection(int) override { view()->select(view()->selectionEnd(), view()->selectionEnd()); }
    void setSelection(int, int start, int end) override { view()->select(start, end); }
    int cursorPosition() const override { return clampedOffset(view()->selectionEnd()); }
    void setCursorPosition(int position) override { view()->select(position, position); }
    QString text(int start, int end) const override { return view()->text(start, end); }
    int characterCount() const override { return clampedOffset(view()->characterCount()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    // Holds because the factory makes this adapter only for objects whose class name matched
    // TextView.
    TextView* view() const { return static_cast<TextView*>(widget()); }
};

QAccessibleInterface* textViewFactory(const QString& className, QObject* object)
{
    // The name must match the class's meta-object name: after a rename the view would silently
    // lose this adapter. Null leaves the object to other factories.
    if (className == QLatin1String("TextView") && object && object->isWidgetType())
        return new TextViewAccessible(static_cast<TextView*>(object));
    return nullptr;
}

} // namespace

void installTextViewAccessibility()
{
    // The initializer runs on the first call only, so every view's constructor can call this.
    static const bool installed = [] {
        QAccessible::installFactory(textViewFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
