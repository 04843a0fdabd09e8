/*
 * Paints a picture from the widget's top-left corner or stretched over its whole rectangle; a null
 * picture paints nothing, and the mouse acts on whatever lies beneath.
 */
#include "ui/qt/image_widget.h"

#include <QPainter>

ImageWidget::ImageWidget(QWidget* parent, const QPixmap& picture, bool stretch)
    : QWidget(parent), picture_(picture), stretch_(stretch)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImageWidget::paintEvent(QPaintEvent*)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    if (stretch_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), picture_);
    } else {
        painter.drawPixmap(0, 0, picture_);
    }
}
