#include "ui/qt/picture_box_widget.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

class PictureSurface : public QWidget {
public:
    PictureSurface(QWidget* parent, const QPixmap& picture) : QWidget(parent), picture_(picture) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture_.isNull())
            return;
        QPainter painter(this);
        painter.drawPixmap(0, 0, picture_);
    }

private:
    const QPixmap& picture_;
};

} // namespace

PictureBoxWidget::PictureBoxWidget(QWidget* parent)
    : QFrame(parent), surface_(new PictureSurface(this, picture_))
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
            if (surface_->rect().contains(mouse->position().toPoint()))
                emit clicked();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
