#include "ui/text_view/text_view.h"

#include "cd/ansi_text.h"
#include "ui/text_view/ansi_characters.h"
#include "ui/text_view/ansi_mime_data.h"
#include "ui/text_view/ansi_search.h"
#include "ui/text_view/spoken_notice.h"
#include "ui/text_view/text_find_dialog.h"

#include <QAccessible>
#include <QAction>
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
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Room between the box's edge and the text, in pixels.
constexpr int Margin = 2;
constexpr int TabColumns = 8;
// How much of the text one step of measuring takes on, between events: a
// few milliseconds' work. The first step runs at once, so a text of up to
// this size is measured before it is first shown.
constexpr qsizetype MeasuringStep = 4 * 1024 * 1024;
// How far Ctrl++ and Ctrl+- zoom, in points from the box's own font: up
// to 40 points larger, and smaller only down to a size still read with
// ease (or the box's own size, where that is smaller already).
constexpr int MaxZoomSteps = 40;
constexpr double SmallestReadablePoints = 8;
// How long the text size reached stays shown in the box's corner, and how
// long after that the notice stays for a screen reader that reads it late.
constexpr int NoticeShownMs = 1500;
constexpr int NoticeKeptMs = 15000;
// How much of a line reached by Ctrl+Home or Ctrl+End is read out.
constexpr qsizetype SpokenLineReach = 400;
// The most steps the horizontal scroll bar counts: well inside an int.
constexpr double MaxScrollSteps = 1 << 30;

bool isWordCharacter(char byte)
{
    const QChar character = ansiCharacter(byte);
    return character.isLetterOrNumber() || character == u'_';
}
} // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    measuring_.setSingleShot(true);
    measuring_.setInterval(0);
    connect(&measuring_, &QTimer::timeout, this, &TextView::measureSome);
    noticeShown_.setSingleShot(true);
    noticeShown_.setInterval(NoticeShownMs);
    connect(&noticeShown_, &QTimer::timeout, this, [this] {
        if (notice_)
            notice_->resize(0, 0); // out of sight, still to be read
    });
    noticeKept_.setSingleShot(true);
    noticeKept_.setInterval(NoticeKeptMs);
    connect(&noticeKept_, &QTimer::timeout, this, &TextView::dropNotice);
    // A blink repaints the caret alone: a line of text takes a page of
    // glyphs to draw, the caret a few pixels.
    connect(&caretBlink_, &CaretBlink::toggled, this, [this] {
        const QRect caret = caretRect();
        if (!caret.isEmpty())
            viewport()->update(caret.adjusted(-1, 0, 1, 0));
    });
    measure();
}

TextView::~TextView() = default;

void TextView::setText(QByteArray text)
{
    text_ = FrozenBytes(std::move(text));
    lines_.build(text_.view());
    setSelection(0, 0);
    goalX_ = 0;
    measureSome();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

QString TextView::text() const
{
    return ansiToDisplay(text_.view());
}

QString TextView::text(qsizetype from, qsizetype to) const
{
    from = std::clamp<qsizetype>(from, 0, text_.size());
    to = std::clamp<qsizetype>(to, from, text_.size());
    return ansiToDisplay(text_.view().sliced(from, to - from));
}

QString TextView::line(qsizetype index) const
{
    if (index < 0 || index >= lineCount())
        return {};
    return text(lines_.lineStart(index), lines_.lineEnd(index));
}

qsizetype TextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

QString TextView::selectedText() const
{
    return text(selectionStart(), selectionEnd());
}

void TextView::select(qsizetype from, qsizetype to)
{
    setSelection(from, to);
}

void TextView::setSelection(qsizetype anchor, qsizetype cursor)
{
    anchor = std::clamp<qsizetype>(anchor, 0, text_.size());
    cursor = std::clamp<qsizetype>(cursor, 0, text_.size());
    const qsizetype oldStart = selectionStart();
    const qsizetype oldEnd = selectionEnd();
    const qsizetype oldCursor = cursor_;
    anchor_ = anchor;
    cursor_ = cursor;
    // Shown at once where it went, whether it moved or not.
    caretBlink_.restart();
    viewport()->update();
    // A screen reader follows the caret (it reads the line the caret comes
    // to) and the selection (it reads what is selected, a found place).
    if (cursor_ != oldCursor) {
        QAccessibleTextCursorEvent moved(this, int(std::min<qsizetype>(cursor_, INT_MAX)));
        QAccessible::updateAccessibility(&moved);
    }
    if (selectionStart() != oldStart || selectionEnd() != oldEnd) {
        QAccessibleTextSelectionEvent selected(this, int(std::min<qsizetype>(selectionStart(), INT_MAX)),
                                               int(std::min<qsizetype>(selectionEnd(), INT_MAX)));
        QAccessible::updateAccessibility(&selected);
    }
}

void TextView::moveCaret(qsizetype position, bool extend)
{
    setSelection(extend ? anchor_ : position, position);
    scrollIntoView(cursor_, cursor_, Placement::Nearest);
    if (extend)
        publishSelection();
}

qsizetype TextView::caretStep(qsizetype position, int direction) const
{
    // CR LF is one line end: the caret never stands between the two.
    const qsizetype line = lines_.lineOf(position);
    if (direction < 0) {
        if (position == lines_.lineStart(line))
            return line > 0 ? lines_.lineEnd(line - 1) : position;
        return position - 1;
    }
    if (position >= lines_.lineEnd(line))
        return line + 1 < lineCount() ? lines_.lineStart(line + 1) : position;
    return position + 1;
}

qsizetype TextView::caretOnLine(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    return lines_.boundaryAt(line, goalX_, *glyphs_);
}

void TextView::selectAll()
{
    select(0, text_.size());
    publishSelection();
}

void TextView::copy() const
{
    if (anchor_ != cursor_)
        QGuiApplication::clipboard()->setMimeData(new AnsiMimeData(text_.shared(), selectionStart(), selectionEnd()));
}

void TextView::publishSelection() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && anchor_ != cursor_)
        clipboard->setMimeData(new AnsiMimeData(text_.shared(), selectionStart(), selectionEnd()),
                               QClipboard::Selection);
}

void TextView::measure()
{
    const QFontMetricsF metrics(font());
    glyphs_.emplace(QRawFont::fromFont(font()), metrics.averageCharWidth(), TabColumns);
    lineHeight_ = std::max(1, int(std::ceil(metrics.lineSpacing())));
    ascent_ = metrics.ascent();
    lines_.restartMeasuring();
    measureSome();
}

void TextView::measureSome()
{
    if (!lines_.measureSome(*glyphs_, MeasuringStep))
        measuring_.start();
    else
        measuring_.stop();
    updateScrollBars();
}

int TextView::visibleLines() const
{
    return std::max(1, viewport()->height() / lineHeight());
}

TextUnits TextView::scrollX() const
{
    return TextUnits(horizontalOffset() - Margin) * UnitsPerPixel;
}

qint64 TextView::horizontalOffset() const
{
    return qint64(horizontalScrollBar()->value()) * pixelsPerHorizontalStep_;
}

void TextView::setHorizontalOffset(double pixels)
{
    QScrollBar* horizontal = horizontalScrollBar();
    const double steps = std::round(pixels / double(pixelsPerHorizontalStep_));
    horizontal->setValue(int(std::clamp(steps, 0.0, double(horizontal->maximum()))));
}

void TextView::updateScrollBars()
{
    QScrollBar* vertical = verticalScrollBar();
    const int lines = int(std::min<qsizetype>(lineCount(), INT_MAX));
    vertical->setRange(0, std::max(0, lines - visibleLines()));
    vertical->setPageStep(visibleLines());
    vertical->setSingleStep(1);

    // A scroll bar counts in int: a line wider than 2^31 pixels (60 MiB of
    // tabs) is scrolled in steps of several pixels, so that its end is
    // still reached. What is shown stays where it was.
    QScrollBar* horizontal = horizontalScrollBar();
    const qint64 shown = horizontalOffset();
    const double contentWidth = toPixels(lines_.widest() + glyphs_->width(' ')) + 2 * Margin;
    const int width = viewport()->width();
    const double range = std::max(0.0, std::ceil(contentWidth) - width);
    pixelsPerHorizontalStep_ = std::max(1, int(std::ceil(range / MaxScrollSteps)));
    const int unit = pixelsPerHorizontalStep_;
    horizontal->setRange(0, int(std::ceil(range / unit)));
    horizontal->setPageStep(std::max(1, width / unit));
    horizontal->setSingleStep(std::max(1, int(toPixels(glyphs_->tabStop()) / TabColumns) * 2 / unit));
    horizontal->setValue(int(std::min<qint64>((shown + unit / 2) / unit, horizontal->maximum())));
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
    else if (event->type() == QEvent::ActivationChange)
        showCaretWithTheFocus();
}

void TextView::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const qsizetype first = firstVisibleLine();
    for (qsizetype line = first + dirty.top() / lineHeight(); line < lineCount(); ++line) {
        const int top = int(line - first) * lineHeight();
        if (top > dirty.bottom())
            break;
        paintLine(painter, line, top);
    }
    paintCaret(painter);
}

void TextView::paintCaret(QPainter& painter)
{
    if (caretBlink_.isOn())
        painter.fillRect(caretRect(), palette().color(QPalette::Text));
}

QRect TextView::caretRect()
{
    // A line one pixel wide before the character the caret stands at.
    const qsizetype line = lines_.lineOf(cursor_);
    const qsizetype first = firstVisibleLine();
    if (line < first || line >= first + visibleLines() + 1)
        return {};
    const double x = toPixels(lines_.xOf(line, cursor_, *glyphs_) - scrollX());
    if (x < -1 || x > viewport()->width())
        return {};
    return QRect(int(std::floor(x)), int(line - first) * lineHeight(), 1, lineHeight());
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
    const bool takesBreak = selectTo > end && selectFrom <= end && line + 1 < lineCount();
    if (highlightFrom < highlightTo || takesBreak) {
        const TextUnits left = lines_.xOf(line, highlightFrom, *glyphs_);
        TextUnits right = highlightFrom < highlightTo ? lines_.xOf(line, highlightTo, *glyphs_) : left;
        if (takesBreak)
            right += glyphs_->width(' ');
        const double clippedLeft = toPixels(std::max(left, viewLeft) - viewLeft);
        const double clippedRight = toPixels(std::min(right, viewRight) - viewLeft);
        if (clippedRight > clippedLeft)
            painter.fillRect(QRectF(clippedLeft, top, clippedRight - clippedLeft, lineHeight()),
                             palette().color(QPalette::Highlight));
    }

    // The characters in view, in runs of one colour between tabs.
    TextUnits x = 0;
    qsizetype position = lines_.characterAt(line, viewLeft, *glyphs_, &x);
    const int baseline = top + int(std::round(ascent_));
    const QColor normal = palette().color(QPalette::Text);
    const QColor selected = palette().color(QPalette::HighlightedText);
    while (position < end && x < viewRight) {
        if (text_[position] == '\t') {
            x = glyphs_->nextTabStop(x);
            ++position;
            continue;
        }
        const bool inSelection = position >= selectFrom && position < selectTo;
        qsizetype runEnd = position;
        TextUnits runRight = x;
        while (runEnd < end && runRight < viewRight && text_[runEnd] != '\t'
               && (runEnd >= selectFrom && runEnd < selectTo) == inSelection) {
            runRight += glyphs_->width(text_[runEnd]);
            ++runEnd;
        }
        drawRun(painter, position, runEnd, x - viewLeft, baseline, inSelection ? selected : normal);
        position = runEnd;
        x = runRight;
    }
}

void TextView::drawRun(QPainter& painter, qsizetype from, qsizetype to, TextUnits x, int baseline, const QColor& colour)
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(to - from);
    positions.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const char byte = text_[i];
        glyphs.append(glyphs_->glyph(byte));
        positions.append(QPointF(toPixels(x), baseline));
        x += glyphs_->width(byte);
    }
    QGlyphRun run;
    run.setRawFont(glyphs_->font());
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.setPen(colour);
    painter.drawGlyphRun(QPointF(0, 0), run);
}

qsizetype TextView::positionAt(const QPoint& point)
{
    const qsizetype line =
        std::clamp<qsizetype>(firstVisibleLine() + std::floor(double(point.y()) / lineHeight()), 0, lineCount() - 1);
    return lines_.boundaryAt(line, scrollX() + TextUnits(point.x()) * UnitsPerPixel, *glyphs_);
}

QRect TextView::characterBox(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, text_.size());
    const qsizetype line = lines_.lineOf(position);
    const qsizetype first = firstVisibleLine();
    if (line < first || line > first + visibleLines())
        return {};
    const TextUnits left = lines_.xOf(line, position, *glyphs_);
    const TextUnits right =
        position < lines_.lineEnd(line) ? glyphs_->advance(text_[position], left) : left + glyphs_->width(' ');
    const int x = int(std::floor(toPixels(left - scrollX())));
    const int width = std::max(1, int(std::ceil(toPixels(right - left))));
    return viewport()->geometry().intersected(
        QRect(viewport()->mapTo(this, QPoint(x, int(line - first) * lineHeight())), QSize(width, lineHeight())));
}

qsizetype TextView::characterUnder(const QPoint& point)
{
    const QPoint inView = viewport()->mapFrom(this, point);
    if (!viewport()->rect().contains(inView))
        return -1;
    const qsizetype line = firstVisibleLine() + inView.y() / lineHeight();
    if (line >= lineCount())
        return -1;
    const qsizetype at = lines_.characterAt(line, scrollX() + TextUnits(inView.x()) * UnitsPerPixel, *glyphs_);
    return at < lines_.lineEnd(line) ? at : -1;
}

void TextView::showRange(qsizetype from, qsizetype to)
{
    from = std::clamp<qsizetype>(from, 0, text_.size());
    scrollIntoView(from, std::clamp<qsizetype>(to, from, text_.size()), Placement::Nearest);
}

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
    const qsizetype at = positionAt(event->position().toPoint());
    setSelection(event->modifiers() & Qt::ShiftModifier ? anchor_ : at, at);
    rememberCaretX();
    selecting_ = true;
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!selecting_ || !(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    scrollToReach(event->position().toPoint());
    setSelection(anchor_, positionAt(event->position().toPoint()));
    rememberCaretX();
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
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
    if (event == QKeySequence::Find) {
        showFindDialog();
        return;
    }
    if (event == QKeySequence::FindNext || event == QKeySequence::FindPrevious) {
        findAgain(event == QKeySequence::FindPrevious);
        return;
    }
    // Ctrl++ however the keyboard types it (Ctrl+Shift+= on a US one, the
    // keypad's plus, Ctrl+= without Shift), Ctrl+- (the keypad's too) and
    // Ctrl+0; Shift and the keypad make no difference.
    if (const int step = zoomStepOf(event); step != 0) {
        zoom(step > 0 ? zoomSteps_ + 1 : zoomSteps_ - 1);
        return;
    }
    if (event->modifiers() & Qt::ControlModifier && !(event->modifiers() & Qt::AltModifier)
        && event->key() == Qt::Key_0) {
        zoom(0);
        return;
    }
    // The caret moves as in a read-only text field; Shift extends the
    // selection to it. Left and right keep no column; up and down, pages
    // and Home or End keep the one the caret was last put in.
    const bool control = event->modifiers() & Qt::ControlModifier;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const qsizetype line = lines_.lineOf(cursor_);
    const int page = std::max(1, visibleLines() - 1);
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int direction = event->key() == Qt::Key_Left ? -1 : 1;
        if (!extend && anchor_ != cursor_)
            moveCaret(direction < 0 ? selectionStart() : selectionEnd(), false);
        else
            moveCaret(caretStep(cursor_, direction), extend);
        rememberCaretX();
        break;
    }
    case Qt::Key_Up:
        moveCaret(line > 0 ? caretOnLine(line - 1) : 0, extend);
        break;
    case Qt::Key_Down:
        moveCaret(line + 1 < lineCount() ? caretOnLine(line + 1) : text_.size(), extend);
        break;
    case Qt::Key_PageUp:
        verticalScrollBar()->setValue(int(std::max<qsizetype>(0, firstVisibleLine() - page)));
        moveCaret(caretOnLine(line - page), extend);
        break;
    case Qt::Key_PageDown:
        verticalScrollBar()->setValue(
            int(std::min<qsizetype>(verticalScrollBar()->maximum(), firstVisibleLine() + page)));
        moveCaret(caretOnLine(line + page), extend);
        break;
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        if (control)
            moveCaret(home ? 0 : text_.size(), extend);
        else
            moveCaret(home ? lines_.lineStart(line) : lines_.lineEnd(line), extend);
        rememberCaretX();
        // At the start or the end of the document a screen reader speaks
        // only the character there: the line reached is read out whole.
        // (As far as it would be read out at once: a line of megabytes is
        // not decoded whole for it.)
        if (control && !extend) {
            const qsizetype reached = lines_.lineOf(cursor_);
            const qsizetype start = lines_.lineStart(reached);
            showNotice({}, text(start, std::min(lines_.lineEnd(reached), start + SpokenLineReach)));
        }
        break;
    }
    default:
        // Tab, Alt and the rest belong to the window.
        return QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return QAbstractScrollArea::wheelEvent(event);
    // A notch of the wheel (120) a step; a touchpad's smaller deltas add up.
    wheelZoom_ += event->angleDelta().y();
    const int steps = wheelZoom_ / 120;
    wheelZoom_ -= steps * 120;
    if (steps != 0)
        zoom(zoomSteps_ + steps);
    event->accept();
}

int TextView::zoomStepOf(const QKeyEvent* event)
{
    if (event->matches(QKeySequence::ZoomIn))
        return 1;
    if (event->matches(QKeySequence::ZoomOut))
        return -1;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers != Qt::ControlModifier)
        return 0;
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return 1;
    case Qt::Key_Minus:
        return -1;
    default:
        return 0;
    }
}

int TextView::smallestZoomSteps() const
{
    // In points, or in pixels where the box's font is set in pixels.
    const QFont& own = zoomSteps_ == 0 ? font() : unzoomedFont_;
    if (own.pointSizeF() > 0) {
        const double lowest = std::min(own.pointSizeF(), SmallestReadablePoints);
        return -int(std::floor(own.pointSizeF() - lowest));
    }
    // A step is 4/3 of a pixel there (a point at 96 dpi).
    const double lowest = std::min(double(own.pixelSize()), SmallestReadablePoints * logicalDpiY() / 72.0);
    return -int(std::floor((own.pixelSize() - lowest) * 3 / 4));
}

void TextView::zoom(int steps)
{
    const int smallest = smallestZoomSteps();
    const bool atLimit = steps < smallest || steps > MaxZoomSteps;
    steps = std::clamp(steps, smallest, MaxZoomSteps);
    if (steps != zoomSteps_) {
        if (zoomSteps_ == 0)
            unzoomedFont_ = font();
        zoomSteps_ = steps;
        // A point a step, as Qt's own text boxes zoom; the lines keep their
        // place, the first in view stays first.
        QFont zoomed = unzoomedFont_;
        if (unzoomedFont_.pointSizeF() > 0)
            zoomed.setPointSizeF(unzoomedFont_.pointSizeF() + steps);
        else
            zoomed.setPixelSize(std::max(1, unzoomedFont_.pixelSize() + steps * 4 / 3));
        const qsizetype first = firstVisibleLine();
        setFont(zoomed);
        verticalScrollBar()->setValue(int(std::min<qsizetype>(first, verticalScrollBar()->maximum())));
    }
    sayTextSize(atLimit);
}

void TextView::sayTextSize(bool atLimit)
{
    // Shown a moment in the corner, and spoken, also when a key asks for
    // more than the limit: the size reached, so that a reader who cannot
    // see it knows where it stands.
    const QFont& shown = font();
    const QString size = shown.pointSizeF() > 0 ? tr("Text size %1 points").arg(shown.pointSizeF())
                                                : tr("Text size %1 pixels").arg(shown.pixelSize());
    QString said = size;
    if (atLimit)
        said = zoomSteps_ > 0 ? tr("%1, the largest").arg(size) : tr("%1, the smallest").arg(size);
    showNotice(said, said);
}

void TextView::showNotice(const QString& shown, const QString& spoken)
{
    if (!notice_) {
        notice_ = new SpokenNotice(viewport());
        notice_->setObjectName(QStringLiteral("viewNotice"));
        notice_->setWordWrap(false);
        notice_->setAutoFillBackground(true);
        notice_->setBackgroundRole(QPalette::ToolTipBase);
        notice_->setForegroundRole(QPalette::ToolTipText);
        notice_->setFrameShape(QFrame::Box);
        notice_->setMargin(4);
        // In the box's own font, whatever size the text has now.
        notice_->setFont(zoomSteps_ == 0 ? font() : unzoomedFont_);
    }
    notice_->say(shown, spoken);
    if (shown.isEmpty()) {
        notice_->resize(0, 0); // heard only
    } else {
        notice_->adjustSize();
        notice_->move(std::max(0, viewport()->width() - notice_->width() - Margin), Margin);
        notice_->raise();
    }
    noticeShown_.start();
    noticeKept_.start();
}

void TextView::dropNotice()
{
    // Gone rather than hidden: a screen reader reads a notification that
    // hides (with the view's window, say) as if it came again.
    noticeShown_.stop();
    noticeKept_.stop();
    delete notice_;
    notice_ = nullptr;
}

void TextView::rememberCaretX()
{
    goalX_ = lines_.xOf(lines_.lineOf(cursor_), cursor_, *glyphs_);
}

void TextView::hideEvent(QHideEvent* event)
{
    dropNotice();
    QAbstractScrollArea::hideEvent(event);
}

void TextView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    showCaretWithTheFocus();
}

void TextView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    showCaretWithTheFocus();
}

void TextView::showCaretWithTheFocus()
{
    caretBlink_.setShown(hasFocus() && isActiveWindow());
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &TextView::copy);
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(tr("Select &All"), this, &TextView::selectAll);
    if (!commands_.isEmpty()) {
        menu.addSeparator();
        menu.addActions(commands_);
    }
    menu.exec(event->globalPos());
}

QAction* TextView::addCommand(const QString& caption, const QKeySequence& shortcut, std::function<void()> run)
{
    auto* action = new QAction(caption, this);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    // Added to the view, the action's shortcut works without its menu.
    addAction(action);
    commands_.append(action);
    return action;
}

FindResult TextView::find(const QString& needle, bool backwards)
{
    const AnsiSearch search(needle);
    if (!search.canMatch())
        return FindResult::NotFound;
    const QByteArrayView haystack = text_.view();
    const qsizetype length = search.length();
    // On from the selection: past it going forwards, before it going back.
    // With nothing selected out of view, on from the first line in view.
    qsizetype after = selectionEnd();
    qsizetype before = selectionStart();
    const qsizetype caretLine = lines_.lineOf(cursor_);
    if (anchor_ == cursor_ && (caretLine < firstVisibleLine() || caretLine >= firstVisibleLine() + visibleLines()))
        after = before = lines_.lineStart(firstVisibleLine());
    // Then from the other end of the document up to where this one began.
    qsizetype found = -1;
    bool wrapped = false;
    if (backwards) {
        found = search.findBackward(haystack, 0, before);
        if (found < 0) {
            found = search.findBackward(haystack, std::max<qsizetype>(0, before - length + 1), text_.size());
            wrapped = true;
        }
    } else {
        found = search.findForward(haystack, after, text_.size());
        if (found < 0) {
            found = search.findForward(haystack, 0, std::min(text_.size(), after + length - 1));
            wrapped = true;
        }
    }
    if (found < 0)
        return FindResult::NotFound;
    select(found, found + length);
    publishSelection();
    scrollIntoView(found, found + length, Placement::Found);
    return wrapped ? FindResult::FoundAfterWrapping : FindResult::Found;
}

void TextView::scrollIntoView(qsizetype from, qsizetype to, Placement placement)
{
    const qsizetype line = lines_.lineOf(from);
    QScrollBar* vertical = verticalScrollBar();
    const qsizetype first = firstVisibleLine();
    if (line < first || line >= first + visibleLines()) {
        // A found place a third of the way down, among the lines around
        // it; the caret only as far as it takes.
        qsizetype wanted = line - visibleLines() / 3;
        if (placement == Placement::Nearest)
            wanted = line < first ? line : line - visibleLines() + 1;
        vertical->setValue(int(std::clamp<qsizetype>(wanted, 0, vertical->maximum())));
    }

    // Horizontally, the whole match where it fits, else its start.
    QScrollBar* horizontal = horizontalScrollBar();
    const double left = toPixels(lines_.xOf(line, from, *glyphs_)) + Margin;
    const double right = toPixels(lines_.xOf(line, std::min(to, lines_.lineEnd(line)), *glyphs_)) + Margin;
    // (The match is found on one line: the needle has no line break.)
    const int width = viewport()->width();
    const double shown = double(horizontalOffset());
    if (left < shown || right > shown + width) {
        // A quarter of the width in from the left edge.
        const double wanted = std::max(0.0, std::floor(left - width / 4.0));
        // The widest line may lie further on than measured yet.
        if (wanted > double(horizontal->maximum()) * pixelsPerHorizontalStep_)
            lines_.measureSome(*glyphs_, text_.size());
        updateScrollBars();
        setHorizontalOffset(wanted);
    }
}

void TextView::showFindDialog()
{
    if (!findDialog_) {
        findDialog_ = new TextFindDialog(this);
        connect(findDialog_, &TextFindDialog::findRequested, this, [this](const QString& needle, bool backwards) {
            const FindResult result = find(needle, backwards);
            TextFindDialog::Place found;
            if (result != FindResult::NotFound)
                found = {lines_.lineOf(selectionStart()) + 1, foundLine()};
            findDialog_->showResult(result, needle, backwards, found);
        });
    }
    findDialog_->open();
}

QString TextView::foundLine() const
{
    // The line of the selection, as far as a screen reader would read it
    // out at once.
    constexpr qsizetype Reach = 200;
    const qsizetype line = lines_.lineOf(selectionStart());
    const qsizetype from = std::max(lines_.lineStart(line), selectionStart() - Reach);
    const qsizetype to = std::min(lines_.lineEnd(line), selectionEnd() + Reach);
    return text(from, to);
}

void TextView::findAgain(bool backwards)
{
    if (!findDialog_ || findDialog_->needle().isEmpty())
        return showFindDialog();
    findDialog_->findFrom(backwards);
}
