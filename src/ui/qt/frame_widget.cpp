/*
 * Draws a group box by hand: an etched border, then the title on a patch of window colour that
 * interrupts the top edge.
 */
#include "ui/qt/frame_widget.h"

#include <QPainter>

FrameWidget::FrameWidget(QWidget* parent) : QGroupBox(parent)
{
}

void FrameWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int edge = metrics.height() / 2;
    // An etched line: dark, with a light line beside it.
    const QRect border = rect().adjusted(0, edge, -1, -1);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen makes drawRect cover one pixel more each way, hence the trimmed size.
    painter.drawRect(border.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(border.adjusted(1, 1, 0, 0));

    const QString caption = title();
    if (caption.isEmpty())
        return;
    const int left = metrics.averageCharWidth();
    const QRect text(left, 0, metrics.horizontalAdvance(caption), metrics.height());
    // Must follow the border, or its lines would cross the caption.
    painter.fillRect(text, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
}
