#include "ui/qt/label_widget.h"

#include "ui/model/label_layout.h"

#include <QMouseEvent>
#include <QPainter>

LabelWidget::LabelWidget(QWidget* parent) : QLabel(parent)
{
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
}

void LabelWidget::setCaption(const QString& caption)
{
    caption_ = caption;
    // The QLabel text is what assistive technology reads: the caption with
    // its carriage returns as ordinary line breaks.
    QString readable = caption;
    readable.replace(u'\r', u'\n');
    setText(readable);
    update();
}

QStringList LabelWidget::visibleLines() const
{
    const QFontMetrics metrics = fontMetrics();
    return labelLines(caption_, contentsRect().width(),
                      [&metrics](QStringView text) { return metrics.horizontalAdvance(text.toString()); });
}

void LabelWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event); // the border, if any; QLabel's own text drawing is replaced
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    int y = area.top();
    for (const QString& line : visibleLines()) {
        if (y >= area.bottom() + 1)
            break;
        painter.drawText(area.left(), y + metrics.ascent(), line);
        y += metrics.lineSpacing();
    }
}

void LabelWidget::mousePressEvent(QMouseEvent* event)
{
    // Accept the press so that the release, and so the click, comes here.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void LabelWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        emit clicked();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}
