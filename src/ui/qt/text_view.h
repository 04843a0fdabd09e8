#pragma once

#include "ui/qt/glyph_table.h"
#include "ui/qt/text_line_index.h"

#include <QAbstractScrollArea>
#include <QString>

#include <algorithm>
#include <optional>

// A read-only plain-text box that does not wrap: the text box of the
// control model when it is Locked with a horizontal scroll bar.
//
// It holds the text in one piece and draws only the lines, and the part of
// each line, that are in view, so a document of many megabytes opens at
// once and scrolls smoothly however long its lines are. One line of the
// text is one line on screen, whether it ends with CR LF, LF or CR; tabs
// reach the next stop every eight average character widths. The user
// scrolls with the bars, the wheel and the keys, selects with the mouse
// (double-click: a word) or Ctrl+A, and copies with Ctrl+C or the context
// menu; the copy holds the text exactly as given, line ends included.
class TextView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // Replaces the text and shows it from its first line.
    void setText(QString text);
    const QString& text() const { return text_; }

    qsizetype lineCount() const { return lines_.lineCount(); }
    // The text of one line, without its line end.
    QStringView line(qsizetype index) const;
    // The first line in view.
    qsizetype firstVisibleLine() const;

    QString selectedText() const;
    // The selection as positions in the text, start before end; equal when
    // nothing is selected.
    qsizetype selectionStart() const { return std::min(anchor_, cursor_); }
    qsizetype selectionEnd() const { return std::max(anchor_, cursor_); }
    void select(qsizetype from, qsizetype to);
    void selectAll();
    void copy() const;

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

private:
    void measure();
    void updateScrollBars();
    int lineHeight() const { return lineHeight_; }
    int visibleLines() const;
    TextUnits scrollX() const; // the text's position at the view's left edge
    qsizetype positionAt(const QPoint& point);
    void scrollToReach(const QPoint& point);
    void paintLine(QPainter& painter, qsizetype line, int top);
    void drawRun(QPainter& painter, qsizetype from, qsizetype to, TextUnits x, int baseline, const QColor& colour);
    void publishSelection() const;

    QString text_;
    std::optional<GlyphTable> glyphs_; // for the current font
    TextLineIndex lines_;
    int lineHeight_ = 1;
    double ascent_ = 0;
    qsizetype anchor_ = 0; // the selection runs from anchor_ to cursor_
    qsizetype cursor_ = 0;
    bool selecting_ = false;
};
