#include "ui/qt/fixed_size.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr Qt::WindowStates sizedByTheCompositor = Qt::WindowMaximized | Qt::WindowFullScreen;

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class FixedSizeKeeper final : public QObject {
public:
    explicit FixedSizeKeeper(QWidget* window) : QObject(window), window_(window)
    {
        window_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
                watchHandle();
            else if (event->type() == QEvent::WindowStateChange && (window_->windowState() & sizedByTheCompositor))
                QTimer::singleShot(0, this, [this] { askNormal(); });
        } else if (watched == watched_ && event->type() == QEvent::WindowStateChange && event->spontaneous()) {
            // The platform's own word: on Wayland, the state of the
            // configure that Qt has just acknowledged, before anything is
            // drawn for it.
            configured(watched_->windowStates());
        }
        return false;
    }

private:
    void watchHandle()
    {
        QWindow* handle = window_->windowHandle();
        if (!handle || handle == watched_)
            return;
        if (watched_)
            watched_->removeEventFilter(this);
        watched_ = handle;
        watched_->installEventFilter(this);
    }

    // A configure in the maximized or full-screen state must be answered
    // by a surface of exactly the configured size, or the compositor ends
    // the connection with a protocol error. Qt has acknowledged it already
    // but keeps the window at its fixed size (its minimum and maximum,
    // which the compositor was told and has ignored), and a compositor
    // that has not seen that surface yet may never configure it normal
    // again. So nothing is drawn, and so nothing committed, for that
    // state: the window takes a new surface in the normal state, where it
    // was, and the old one goes with the state it cannot take.
    void configured(Qt::WindowStates states)
    {
        if (!onWayland() || !(states & sizedByTheCompositor) || renewing_)
            return;
        renewing_ = true;
        window_->setUpdatesEnabled(false);
        // Not from inside Qt's handling of the configure, which the
        // window's surface is still part of.
        QTimer::singleShot(0, this, [this] { renewSurface(); });
    }

    void renewSurface()
    {
        const bool active = window_->isActiveWindow();
        const QPoint position = window_->pos();
        window_->hide();
        window_->setWindowState(window_->windowState() & ~sizedByTheCompositor);
        if (QWindow* handle = window_->windowHandle())
            handle->setWindowStates(handle->windowStates() & ~sizedByTheCompositor);
        window_->move(position);
        window_->setUpdatesEnabled(true);
        renewing_ = false;
        window_->show();
        if (active)
            window_->activateWindow();
    }

    void askNormal()
    {
        const Qt::WindowStates states = window_->windowState();
        if (states & sizedByTheCompositor)
            window_->setWindowState(states & ~sizedByTheCompositor);
        // QWindow's state is what was last asked for; once the widget is
        // normal again it may still hold the maximize (a request from Qt's
        // own title bar).
        if (QWindow* handle = window_->windowHandle())
            if (handle->windowStates() & sizedByTheCompositor)
                handle->setWindowStates(handle->windowStates() & ~sizedByTheCompositor);
    }

    QWidget* window_;
    QWindow* watched_ = nullptr;
    bool renewing_ = false;
};

} // namespace

void keepFixedSize(QWidget* window)
{
    new FixedSizeKeeper(window);
}
