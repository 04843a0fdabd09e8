#pragma once

#include "ui/text_view/ansi_search.h"
#include "ui/text_view/caret_blink.h"
#include "ui/text_view/frozen_bytes.h"
#include "ui/text_view/glyph_table.h"
#include "ui/text_view/text_line_index.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

class QAction;
class QKeyEvent;
class QKeySequence;
class SpokenNotice;
class TextFindDialog;

// A read-only plain-text box that does not wrap: the text box of the
// control model when it is Locked with a horizontal scroll bar.
//
// It keeps the document's Windows-1252 bytes as they are, one character a
// byte, and decodes only what it draws or hands out: the lines, and the
// part of each line, that are in view, and copied text when it is pasted. So a
// document of many megabytes opens at once, takes little more memory than
// its bytes, and scrolls smoothly however long its lines are. One line of
// the text is one line on screen, whether it ends with CR LF, LF or CR;
// tabs reach the next stop every eight average character widths. The user
// scrolls with the bars, the wheel and the keys, selects with the mouse
// (double-click: a word) or Ctrl+A, copies with Ctrl+C or the context
// menu (the copy holds the text exactly as given, line ends included), and
// finds text with Ctrl+F, F3 and Shift+F3, and zooms with Ctrl++, Ctrl+-,
// Ctrl+0 and Ctrl+wheel. Its window may add commands of its own to the
// context menu, each with a shortcut (addCommand).
class TextView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // Replaces the text, Windows-1252 bytes, and shows it from its first
    // line. The lines are counted at once; their widths are measured in
    // steps between events, so that the first page shows without waiting
    // for a long document's last line.
    void setText(QByteArray text);
    const QByteArray& bytes() const { return text_.shared(); }
    // The whole text, decoded.
    QString text() const;
    // Characters [from, to) of the text, decoded.
    QString text(qsizetype from, qsizetype to) const;
    qsizetype characterCount() const { return text_.size(); }
    // Whether every line has been measured, so the horizontal scroll bar
    // reaches the end of the widest one.
    bool isMeasured() const { return lines_.measured(); }

    qsizetype lineCount() const { return lines_.lineCount(); }
    // The text of one line, without its line end.
    QString line(qsizetype index) const;
    // The line that holds the character at `position` (or the break after it).
    qsizetype lineOf(qsizetype position) const { return lines_.lineOf(position); }
    qsizetype lineStart(qsizetype line) const { return lines_.lineStart(line); }
    // Where the line's text ends, before its break.
    qsizetype lineEnd(qsizetype line) const { return lines_.lineEnd(line); }
    // Where the next line starts: after the line's break, or the text's end.
    qsizetype nextLineStart(qsizetype line) const
    {
        return line + 1 < lineCount() ? lines_.lineStart(line + 1) : text_.size();
    }
    // The first line in view.
    qsizetype firstVisibleLine() const;

    QString selectedText() const;
    // The selection as positions in the text, start before end; equal when
    // nothing is selected.
    qsizetype selectionStart() const { return std::min(anchor_, cursor_); }
    qsizetype selectionEnd() const { return std::max(anchor_, cursor_); }
    // The caret: the end of the selection that moves.
    qsizetype cursorPosition() const { return cursor_; }
    // Whether the caret is drawn at this moment: where the box has the
    // focus in the active window, blinking as the desktop sets it.
    bool isCaretOn() const { return caretBlink_.isOn(); }
    void select(qsizetype from, qsizetype to);
    void selectAll();
    void copy() const;

    // Where a screen reader shows or points at a character: the box of the
    // character at `position` in the view's own coordinates (empty when
    // its line is out of view), the character under `point` (-1 when none
    // is there), and [from, to) scrolled into view.
    QRect characterBox(qsizetype position);
    qsizetype characterUnder(const QPoint& point);
    void showRange(qsizetype from, qsizetype to);

    // Finding text, without regard to case: the next place after the
    // selection where `needle` stands (or, backwards, the last one before
    // it) is selected and scrolled into view. At an end of the document the
    // search goes on from the other end, up to where it began.
    FindResult find(const QString& needle, bool backwards);
    // The find dialog, opened (Ctrl+F) or brought to the front.
    void showFindDialog();
    // F3 and Shift+F3: the dialog's text again, or the dialog if it has none.
    void findAgain(bool backwards);
    TextFindDialog* findDialog() const { return findDialog_; }

    // A command of the window the view lies in: listed in the context menu
    // after the view's own entries, with its shortcut beside it, and run by
    // that shortcut while the window is active.
    QAction* addCommand(const QString& caption, const QKeySequence& shortcut, std::function<void()> run);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void measure();
    void measureSome();
    void updateScrollBars();
    enum class Placement {
        Found,
        Nearest
    };
    void scrollIntoView(qsizetype from, qsizetype to, Placement placement);
    int lineHeight() const { return lineHeight_; }
    int visibleLines() const;
    TextUnits scrollX() const; // the text's position at the view's left edge
    // How far the view is scrolled to the right, in pixels.
    qint64 horizontalOffset() const;
    void setHorizontalOffset(double pixels);
    qsizetype positionAt(const QPoint& point);
    void scrollToReach(const QPoint& point);
    void paintLine(QPainter& painter, qsizetype line, int top);
    void paintCaret(QPainter& painter);
    // The caret's rectangle in the viewport; empty when it is out of view.
    QRect caretRect();
    // The caret blinks where the box has the focus in the active window.
    void showCaretWithTheFocus();
    // The selection from `anchor` to the caret at `cursor`, told to
    // assistive technology.
    void setSelection(qsizetype anchor, qsizetype cursor);
    // The caret to `position`, in view; `extend`: the selection with it.
    void moveCaret(qsizetype position, bool extend);
    // The caret's position one character on (direction 1) or back (-1).
    qsizetype caretStep(qsizetype position, int direction) const;
    // Where the caret goes on `line`, at the column it was last put in.
    qsizetype caretOnLine(qsizetype line);
    void rememberCaretX();
    // The text `steps` points larger than the box's own font (smaller,
    // below 0, down to a readable size): Ctrl++, Ctrl+-, Ctrl+0 and
    // Ctrl+wheel. The size reached is shown and spoken.
    void zoom(int steps);
    // 1 for a zoom-in key, -1 for a zoom-out key, 0 for any other.
    static int zoomStepOf(const QKeyEvent* event);
    int smallestZoomSteps() const;
    void sayTextSize(bool atLimit);
    // A short notice in the box's top right corner for a moment (none
    // where `shown` is empty), and `spoken` read out by a screen reader.
    void showNotice(const QString& shown, const QString& spoken);
    void dropNotice();
    void drawRun(QPainter& painter, qsizetype from, qsizetype to, TextUnits x, int baseline, const QColor& colour);
    void publishSelection() const;
    QString foundLine() const;

    FrozenBytes text_;                 // read only: shared with the clipboard, viewed by lines_
    std::optional<GlyphTable> glyphs_; // for the current font
    TextLineIndex lines_;
    int lineHeight_ = 1;
    int pixelsPerHorizontalStep_ = 1; // more than 1 for lines wider than a scroll bar counts
    double ascent_ = 0;
    qsizetype anchor_ = 0; // the selection runs from anchor_ to cursor_
    qsizetype cursor_ = 0;
    int zoomSteps_ = 0;
    int wheelZoom_ = 0;   // wheel turns not yet a whole step
    QFont unzoomedFont_;  // the box's own font, while zoomed
    TextUnits goalX_ = 0; // where up and down take the caret on a line
    bool selecting_ = false;
    CaretBlink caretBlink_;
    QTimer measuring_;                     // the next step of measuring, between events
    TextFindDialog* findDialog_ = nullptr; // a child of the view, made when first asked for
    QList<QAction*> commands_;             // the window's commands, children of the view
    SpokenNotice* notice_ = nullptr;       // the text size reached, the line Ctrl+Home reached, for a moment
    QTimer noticeShown_;                   // when the notice goes out of sight
    QTimer noticeKept_;                    // when it goes
};
