/*
 * Splits a picture box in two: the frame holds the focus and handles the keys, while an inner
 * surface carries the picture, the focus line and the contained controls. The surface covers the
 * inside and so receives the mouse; an event filter turns its clicks into the box's own. Mouse and
 * keyboard both end in the clicked signal. A change of picture or focus has to repaint the
 * surface, not the frame.
 */
#include "ui/qt/picture_box_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {

class PictureSurface : public QWidget {
public:
    PictureSurface(QWidget* parent, const QPixmap& picture) : QWidget(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!picture_.isNull())
            painter.drawPixmap(0, 0, picture_);
        // The focus shows on the surface, which covers the box's inside,
        // as a dotted line in the text colour: plain on any background,
        // whether the focus came by Tab or by a click.
        if (parentWidget()->hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
            // The outline falls one pixel beyond the rectangle's size: on a 100 by 40 surface, 99
            // by 39 keeps the right and bottom lines inside.
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    // The box's own picture_, so setPicture() needs only a repaint. The reference is bound before
    // that member is constructed: the constructor must not read it.
    const QPixmap& picture_;
};

} // namespace

PictureBoxWidget::PictureBoxWidget(QWidget* parent) : QFrame(parent), surface_(new PictureSurface(this, picture_))
{
    surface_->setAutoFillBackground(true);
    surface_->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

void PictureBoxWidget::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    surface_->update();
}

void PictureBoxWidget::setBackColor(const QColor& colour)
{
    QPalette palette = surface_->palette();
    palette.setColor(QPalette::Window, colour);
    surface_->setPalette(palette);
}

void PictureBoxWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    surface_->setGeometry(contentsRect());
}

void PictureBoxWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on the numeric keypad carries KeypadModifier and still counts; with Shift, Ctrl or
        // Alt the key is not a click.
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        event->accept();
        // A key held down clicks once; its repeats are swallowed.
        if (!event->isAutoRepeat())
            emit clicked();
        return;
    default:
        break;
    }
    QFrame::keyPressEvent(event);
}

void PictureBoxWidget::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    surface_->update();
}

void PictureBoxWidget::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    surface_->update();
}

bool PictureBoxWidget::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the surface, outside any control on it, is a click on the
    // picture box.
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (watched == surface_ && (press || release)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (press && mouse->button() == Qt::LeftButton) {
            if (focusPolicy() & Qt::ClickFocus)
                setFocus(Qt::MouseFocusReason);
            return true;
        }
        if (release && mouse->button() == Qt::LeftButton) {
            // Releasing outside the surface cancels the click.
            if (surface_->rect().contains(mouse->position().toPoint()))
                emit clicked();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
