/*
 * Draws and scrolls unwrapped text, and turns mouse and key input into a selection. All geometry
 * goes through the line index and the glyph table: measure() builds both for the current font, and
 * setText() rebuilds the index for new text. The vertical bar counts lines and the horizontal one
 * pixels, and painting and hit-testing both start from their values. Anchor and cursor are offsets
 * into the text, so scrolling and font changes leave the selection alone.
 */
#include "ui/qt/text_view.h"

#include "ui/qt/text_view_accessible.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Room between the box's edge and the text, in pixels.
constexpr int Margin = 2;
constexpr int TabColumns = 8;

// Tests one UTF-16 unit, so a character stored as a surrogate pair is no word character and ends a
// double-clicked word.
bool isWordCharacter(QChar character)
{
    return character.isLetterOrNumber() || character == u'_';
}
} // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    installTextViewAccessibility();
    // Takes focus by click as well as by Tab; without focus the scrolling and copying keys would
    // not arrive.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent() paints only highlights and glyphs, so the viewport has to fill its own
    // background first.
    viewport()->setAutoFillBackground(true);
    // Creates the glyph table, which is empty until now and which setText() and painting use
    // without checking.
    measure();
}

TextView::~TextView() = default;

void TextView::setText(QString text)
{
    // The index keeps a view of this string, so it must be rebuilt before anything reads a line
    // again.
    text_ = std::move(text);
    anchor_ = cursor_ = 0;
    lines_.build(text_, *glyphs_);
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    // Needed even after the bars are reset: a bar that already stood at 0 reports no change and so
    // causes no repaint.
    viewport()->update();
}

// The result points into the held text and is valid only until the next setText(). An index out of
// range gives an empty view.
QStringView TextView::line(qsizetype index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    const qsizetype start = lines_.lineStart(index);
    return QStringView(text_).mid(start, lines_.lineEnd(index) - start);
}

qsizetype TextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

QString TextView::selectedText() const
{
    // The anchor may lie after the cursor when the user dragged backwards: anchor 7 and cursor 3
    // give from 3 and a length of 4.
    const auto [from, to] = std::minmax(anchor_, cursor_);
    return text_.mid(from, to - from);
}

// Clamps both ends to the text, so select(-3, 50) on ten characters selects 0 to 10. The order of
// the ends is kept, and nothing is published to the clipboard; callers that want that call
// publishSelection() afterwards.
void TextView::select(qsizetype from, qsizetype to)
{
    anchor_ = std::clamp<qsizetype>(from, 0, text_.size());
    cursor_ = std::clamp<qsizetype>(to, 0, text_.size());
    viewport()->update();
}

void TextView::selectAll()
{
    select(0, text_.size());
    publishSelection();
}

void TextView::copy() const
{
    // With nothing selected the clipboard keeps what it holds.
    if (anchor_ != cursor_)
        QGuiApplication::clipboard()->setText(selectedText());
}

// Offers the selection for middle-button pasting where the platform has such a clipboard, as X11
// does. Called once a selection is complete rather than on every mouse move, since each call
// copies the selected text.
void TextView::publishSelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && anchor_ != cursor_)
        clipboard->setText(selectedText(), QClipboard::Selection);
}

// Renews everything that depends on the font. The glyph table comes first because the index
// measures with it, and the scroll bars last because they need the widest line and the line
// height.
void TextView::measure()
{
    const QFontMetricsF metrics(font());
    glyphs_.emplace(QRawFont::fromFont(font()), metrics.averageCharWidth(), TabColumns);
    // Rounded up so that lines do not overlap, 17.25 giving 18, and at least 1 because other
    // methods divide by it.
    lineHeight_ = std::max(1, int(std::ceil(metrics.lineSpacing())));
    ascent_ = metrics.ascent();
    lines_.build(text_, *glyphs_);
    updateScrollBars();
}

// Counts whole lines only: a height of 105 with lines of 20 gives 5. The lower bound of 1 keeps
// the page step usable in a very low viewport.
int TextView::visibleLines() const
{
    return std::max(1, viewport()->height() / lineHeight());
}

TextUnits TextView::scrollX() const
{
    return TextUnits(horizontalScrollBar()->value() - Margin) * UnitsPerPixel;
}

void TextView::updateScrollBars()
{
    QScrollBar* vertical = verticalScrollBar();
    const int lines = int(std::min<qsizetype>(lineCount(), INT_MAX));
    vertical->setRange(0, std::max(0, lines - visibleLines()));
    vertical->setPageStep(visibleLines());
    vertical->setSingleStep(1);

    QScrollBar* horizontal = horizontalScrollBar();
    // The extra space's width leaves room for the highlight of a selected line break after the
    // widest line.
    const double contentWidth = toPixels(lines_.widest() + glyphs_->width(u' ')) + 2 * Margin;
    const int width = viewport()->width();
    // Clamped while still a double, because converting a value beyond int's range would be
    // undefined.
    horizontal->setRange(0, int(std::clamp(std::ceil(contentWidth) - width, 0.0, double(INT_MAX))));
    horizontal->setPageStep(std::max(1, width));
    // About two characters a step: a tab stop of 60 pixels gives 7.5, cut to 7, and so a step of
    // 14.
    horizontal->setSingleStep(std::max(1, int(toPixels(glyphs_->tabStop()) / TabColumns) * 2));
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measure();
}

// The vertical distance is in lines, not pixels, so the viewport's contents can't simply be
// shifted by it. A full repaint costs only what is in view.
void TextView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const qsizetype first = firstVisibleLine();
    // Starts at the line under the top of the dirty area: with lines of 20 pixels, a top of 45
    // starts two lines below the first.
    for (qsizetype line = first + dirty.top() / lineHeight(); line < lineCount(); ++line) {
        const int top = int(line - first) * lineHeight();
        if (top > dirty.bottom())
            break;
        paintLine(painter, line, top);
    }
}

void TextView::paintLine(QPainter& painter, qsizetype line, int top)
{
    const TextUnits viewLeft = scrollX();
    const TextUnits viewRight = viewLeft + TextUnits(viewport()->width()) * UnitsPerPixel;
    const qsizetype start = lines_.lineStart(line);
    const qsizetype end = lines_.lineEnd(line);
    const auto [selectFrom, selectTo] = std::minmax(anchor_, cursor_);

    // The selection's background: from its first to its last character on
    // this line, and a space's width more where it takes in the line end.
    const qsizetype highlightFrom = std::max(selectFrom, start);
    const qsizetype highlightTo = std::min(selectTo, end);
    // In "ab\ncd" a selection from 1 to 3 takes in the break of the first line, which ends at 2,
    // but nothing of the second. An empty line inside the selection shows only this space-wide
    // mark. The last line has no break to mark.
    const bool takesBreak = selectTo > end && selectFrom <= end && line + 1 < lineCount();
    if (highlightFrom < highlightTo || takesBreak) {
        const TextUnits left = lines_.xOf(line, highlightFrom, *glyphs_);
        TextUnits right = highlightFrom < highlightTo ? lines_.xOf(line, highlightTo, *glyphs_) : left;
        if (takesBreak)
            right += glyphs_->width(u' ');
        // Clipping to the view keeps the rectangle small however long the line is.
        const double clippedLeft = toPixels(std::max(left, viewLeft) - viewLeft);
        const double clippedRight = toPixels(std::min(right, viewRight) - viewLeft);
        if (clippedRight > clippedLeft)
            painter.fillRect(QRectF(clippedLeft, top, clippedRight - clippedLeft, lineHeight()),
                             palette().color(QPalette::Highlight));
    }

    // The characters in view, in runs of one colour between tabs.
    TextUnits x = 0;
    // The first character may begin left of the view; x is its true left edge, so its visible part
    // is drawn in the right place.
    qsizetype position = lines_.characterAt(line, viewLeft, *glyphs_, &x);
    const int baseline = top + int(std::round(ascent_));
    const QColor normal = palette().color(QPalette::Text);
    const QColor selected = palette().color(QPalette::HighlightedText);
    while (position < end && x < viewRight) {
        // Tabs draw no glyph. Stops are counted from the start of the line, which is why x stays
        // relative to it until drawRun() is called.
        if (text_[position] == u'\t') {
            x = glyphs_->nextTabStop(x);
            ++position;
            continue;
        }
        const bool inSelection = position >= selectFrom && position < selectTo;
        qsizetype runEnd = position;
        TextUnits runRight = x;
        // The first character meets every condition here, so each run has at least one character
        // and the outer loop advances. With 2 to 4 selected, "abcdef" is drawn as "ab", "cd" and
        // "ef".
        while (runEnd < end && runRight < viewRight && text_[runEnd] != u'\t'
               && (runEnd >= selectFrom && runEnd < selectTo) == inSelection) {
            runRight += glyphs_->width(text_[runEnd].unicode());
            ++runEnd;
        }
        drawRun(painter, position, runEnd, x - viewLeft, baseline, inSelection ? selected : normal);
        position = runEnd;
        x = runRight;
    }
}

// Places one glyph for each UTF-16 unit at x, measured from the view's left edge. It advances by
// the same widths as paintLine(), so runs join without gaps.
void TextView::drawRun(QPainter& painter, qsizetype from, qsizetype to, TextUnits x, int baseline,
                       const QColor& colour)
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(to - from);
    positions.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const char16_t unit = text_[i].unicode();
        glyphs.append(glyphs_->glyph(unit));
        positions.append(QPointF(toPixels(x), baseline));
        x += glyphs_->width(unit);
    }
    QGlyphRun run;
    // Glyph indexes mean something only in the font they were looked up in, so the table's own
    // font is used.
    run.setRawFont(glyphs_->font());
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.setPen(colour);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

qsizetype TextView::positionAt(const QPoint& point)
{
    // Rounding down matters above the view: y of -5 gives line -1 relative to the first, where
    // integer division would give 0. The clamp then keeps to existing lines, and needs at least
    // one.
    const qsizetype line = std::clamp<qsizetype>(firstVisibleLine() + std::floor(double(point.y()) / lineHeight()), 0,
                                                 lineCount() - 1);
    return lines_.boundaryAt(line, scrollX() + TextUnits(point.x()) * UnitsPerPixel, *glyphs_);
}

// Moves one step per call and axis, so a pointer beyond a corner scrolls both ways. The bars
// themselves stop at their limits.
void TextView::scrollToReach(const QPoint& point)
{
    // Dragging past an edge scrolls the text towards the pointer.
    const QRect area = viewport()->rect();
    if (point.y() < area.top())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.y() > area.bottom())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (point.x() < area.left())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (point.x() > area.right())
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    cursor_ = positionAt(event->position().toPoint());
    // With Shift the old anchor stays, and the click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = cursor_;
    selecting_ = true;
    viewport()->update();
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // Scrolls first, so that the position is then read from the lines as they now stand.
    scrollToReach(event->position().toPoint());
    cursor_ = positionAt(event->position().toPoint());
    viewport()->update();
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    // The release that ends a double-click comes here with no drag under way, because
    // mouseDoubleClickEvent() starts none, and so leaves the selected word alone.
    if (event->button() != Qt::LeftButton || !selecting_)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    selecting_ = false;
    publishSelection();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseDoubleClickEvent(event);
    const qsizetype at = positionAt(event->position().toPoint());
    const qsizetype line = lines_.lineOf(at);
    const qsizetype start = lines_.lineStart(line);
    const qsizetype end = lines_.lineEnd(line);
    qsizetype from = at;
    qsizetype to = at;
    // Widens both ways from the clicked boundary, within the line. At 5 in "say foo_1 now" this
    // gives 4 to 9, "foo_1"; between two non-word characters the selection is empty.
    while (from > start && isWordCharacter(text_[from - 1]))
        --from;
    while (to < end && isWordCharacter(text_[to]))
        ++to;
    select(from, to);
    publishSelection();
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    QScrollBar* horizontal = horizontalScrollBar();
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Up:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Down:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_PageUp:
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
        break;
    case Qt::Key_PageDown:
        vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
        break;
    case Qt::Key_Left:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Right:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    // Home and End move sideways, or to the first or last lines with Ctrl.
    case Qt::Key_Home:
        (control ? vertical : horizontal)->triggerAction(QAbstractSlider::SliderToMinimum);
        break;
    case Qt::Key_End:
        (control ? vertical : horizontal)->triggerAction(QAbstractSlider::SliderToMaximum);
        break;
    default:
        // Tab, Alt and the rest belong to the window.
        return QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &TextView::copy);
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(tr("Select &All"), this, &TextView::selectAll);
    // Blocks until the menu is dismissed, so the menu can live on the stack.
    menu.exec(event->globalPos());
}
