#include "ui/qt/screen_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

int placedStart(int start, int length, int areaStart, int areaLength)
{
    const int pastEnd = start + length - (areaStart + areaLength);
    if (pastEnd > 0)
        start -= pastEnd;
    return std::max(start, areaStart);
}

// Watches the window's first exposures until its frame is known, then
// moves the framed window inside its screen if it crosses an edge.
class ScreenKeeper final : public QObject {
public:
    ScreenKeeper(QWidget* widget, QWindow* window) : QObject(window), widget_(widget), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed() && widget_) {
            const QRect frame = widget_->frameGeometry();
            const QRect inside = placedInside(frame, availableAreaAt(frame.topLeft()));
            if (inside != frame)
                widget_->move(inside.topLeft());
            // Without a frame there may be no window manager yet: look
            // again at the next exposure.
            if (window_->frameMargins() != QMargins())
                deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> widget_;
    QWindow* window_;
};

} // namespace

QRect placedInside(const QRect& rect, const QRect& area)
{
    if (area.isEmpty())
        return rect; // no screen to keep it on
    return QRect(QPoint(placedStart(rect.x(), rect.width(), area.x(), area.width()),
                        placedStart(rect.y(), rect.height(), area.y(), area.height())),
                 rect.size());
}

QRect availableAreaAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void keepOnScreen(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    handle->installEventFilter(new ScreenKeeper(window, handle));
}
