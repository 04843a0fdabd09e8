#include "ui/text_view/text_view_accessible.h"

#include "ui/text_view/text_view.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace {

// The most characters one request hands out. A screen reader reads by
// lines and ranges; a request for the whole text (Qt passes the AT-SPI
// "to the end", -1, on as the text's length) would otherwise send a
// document of up to 128 MiB as one D-Bus message, more than the bus
// carries, and the bus would cut the program off. A mebi-character is at
// most 3 MiB as UTF-8.
constexpr qsizetype MaxCharactersHandedOut = qsizetype(1) << 20;
// How far around an offset words and sentences are looked for: a line of
// many megabytes is not decoded whole for one word.
constexpr qsizetype BoundarySearchReach = 4096;

int clampedOffset(qsizetype offset)
{
    return int(std::min<qsizetype>(offset, INT_MAX));
}

struct Span {
    qsizetype start = -1;
    qsizetype end = -1;
};

class TextViewAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextViewAccessible(TextView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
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
        if (kind == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = clampedOffset(view()->selectionStart());
            *end = clampedOffset(view()->selectionEnd());
        }
    }
    int selectionCount() const override { return view()->selectionStart() != view()->selectionEnd() ? 1 : 0; }
    void addSelection(int start, int end) override { view()->select(start, end); }
    void removeSelection(int) override { view()->select(view()->selectionEnd(), view()->selectionEnd()); }
    void setSelection(int, int start, int end) override { view()->select(start, end); }
    int cursorPosition() const override { return clampedOffset(view()->cursorPosition()); }
    void setCursorPosition(int position) override { view()->select(position, position); }
    QString text(int start, int end) const override
    {
        const qsizetype from = std::clamp<qsizetype>(start, 0, view()->characterCount());
        const qsizetype to = std::clamp<qsizetype>(end, from, view()->characterCount());
        return view()->text(from, std::min(to, from + MaxCharactersHandedOut));
    }
    int characterCount() const override { return clampedOffset(view()->characterCount()); }
    // On the screen, as assistive technology asks.
    QRect characterRect(int offset) const override
    {
        const QRect box = view()->characterBox(offset);
        return box.isEmpty() ? QRect() : QRect(view()->mapToGlobal(box.topLeft()), box.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const qsizetype at = view()->characterUnder(view()->mapFromGlobal(point));
        return at < 0 ? -1 : clampedOffset(at);
    }
    void scrollToSubstring(int start, int end) override { view()->showRange(start, end); }
    QString attributes(int offset, int* start, int* end) const override
    {
        const qsizetype size = view()->characterCount();
        if (offset == -1)
            offset = clampedOffset(size);
        if (offset < 0 || offset > size) {
            *start = *end = -1;
            return {};
        }
        // The text has one font and one colour: its one run is all of it.
        // (A screen reader takes a run that ends where it starts as
        // ending before its last character.)
        *start = 0;
        *end = clampedOffset(size);
        const QFont font = view()->font();
        const QColor text = view()->palette().color(QPalette::Text);
        const QColor background = view()->palette().color(QPalette::Base);
        return QStringLiteral("font-family:\"%1\";font-size:%2pt;font-weight:%3;font-style:%4;"
                              "color:rgb(%5,%6,%7);background-color:rgb(%8,%9,%10);")
            .arg(font.family())
            .arg(font.pointSizeF())
            .arg(font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"))
            .arg(font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"))
            .arg(text.red())
            .arg(text.green())
            .arg(text.blue())
            .arg(background.red())
            .arg(background.green())
            .arg(background.blue());
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return handOut(itemAt(normalised(offset), type), start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        const Span at = itemAt(normalised(offset), type);
        if (at.start <= 0)
            return handOut({}, start, end);
        return handOut(itemAt(at.start - 1, type), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        const Span at = itemAt(normalised(offset), type);
        if (at.start < 0 || at.end >= view()->characterCount())
            return handOut({}, start, end);
        return handOut(itemAt(at.end, type), start, end);
    }

private:
    TextView* view() const { return static_cast<TextView*>(widget()); }

    // -1 stands for the text's length.
    qsizetype normalised(int offset) const { return offset == -1 ? view()->characterCount() : offset; }

    QString handOut(Span span, int* start, int* end) const
    {
        span.end = std::min(span.end, span.start + MaxCharactersHandedOut);
        *start = clampedOffset(span.start);
        *end = clampedOffset(span.end);
        if (span.start < 0)
            return {};
        return text(*start, *end);
    }

    // The item of the kind `type` that holds `offset`, found in the
    // document itself rather than in a decoded copy of all of it.
    Span itemAt(qsizetype offset, QAccessible::TextBoundaryType type) const
    {
        const TextView& text = *view();
        const qsizetype size = text.characterCount();
        if (offset < 0 || offset > size || size == 0)
            return {};
        switch (type) {
        case QAccessible::CharBoundary:
            if (offset == size)
                return {offset, offset};
            return {offset, offset + 1};
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary: {
            // A line with its break: one line of the text is one line and
            // one paragraph on screen.
            const qsizetype line = text.lineOf(offset);
            return {text.lineStart(line), text.nextLineStart(line)};
        }
        case QAccessible::WordBoundary:
            return boundaryItem(offset, QTextBoundaryFinder::Word);
        case QAccessible::SentenceBoundary:
            return boundaryItem(offset, QTextBoundaryFinder::Sentence);
        case QAccessible::NoBoundary:
            return {0, size};
        }
        return {};
    }

    // As Qt finds words and sentences, within the line around `offset`.
    Span boundaryItem(qsizetype offset, QTextBoundaryFinder::BoundaryType type) const
    {
        const TextView& text = *view();
        const qsizetype line = text.lineOf(offset);
        const qsizetype from = std::max(text.lineStart(line), offset - BoundarySearchReach);
        const qsizetype to = std::min(text.nextLineStart(line), offset + BoundarySearchReach);
        const QString part = text.text(from, to);
        if (offset - from >= part.size())
            return {offset, offset};
        QTextBoundaryFinder boundary(type, part);
        boundary.setPosition(int(offset - from));
        constexpr auto itemEdge = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
        while (!(boundary.isAtBoundary() && (boundary.boundaryReasons() & itemEdge)) && boundary.position() > 0)
            if (boundary.toPreviousBoundary() < 0)
                boundary.setPosition(0);
        const qsizetype start = boundary.position();
        while (boundary.toNextBoundary() >= 0 && boundary.position() < part.size())
            if (boundary.boundaryReasons() & itemEdge)
                break;
        const qsizetype end = boundary.position() < 0 ? part.size() : boundary.position();
        return {from + start, from + end};
    }
};

QAccessibleInterface* textViewFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("TextView") && object && object->isWidgetType())
        return new TextViewAccessible(static_cast<TextView*>(object));
    return nullptr;
}

} // namespace

void installTextViewAccessibility()
{
    QAccessible::installFactory(textViewFactory);
}
