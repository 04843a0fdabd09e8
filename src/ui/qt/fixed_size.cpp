#include "ui/qt/fixed_size.h"

#include "ui/qt/wayland_size_hints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

constexpr Qt::WindowStates sizedByTheWindowSystem = Qt::WindowMaximized | Qt::WindowFullScreen;

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class FixedSizeKeeper final : public QObject {
public:
    FixedSizeKeeper(QWidget* window, QLayout* layout) : QObject(window), window_(window), wayland_(onWayland())
    {
        // Elsewhere the window system's answer is bounded by the size Qt
        // keeps the window at; on Wayland it must be obeyed as it comes.
        layout->setSizeConstraint(wayland_ ? QLayout::SetMinimumSize : QLayout::SetFixedSize);
        window_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_) {
            if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
                watchHandle();
            else if (event->type() == QEvent::WindowStateChange && (window_->windowState() & sizedByTheWindowSystem))
                QTimer::singleShot(0, this, [this] { askNormal(); });
        } else if (watched == watched_ && event->type() == QEvent::Expose) {
            // Once the compositor knows the window (its toplevel), and
            // after Qt has told it the window's minimum and no maximum.
            tell();
        }
        return false;
    }

private:
    void watchHandle()
    {
        QWindow* handle = window_->windowHandle();
        if (!wayland_ || !handle || handle == watched_)
            return;
        watched_ = handle;
        watched_->installEventFilter(this);
        // Qt tells its hints anew whenever the minimum changes.
        QObject::connect(handle, &QWindow::minimumWidthChanged, this, [this] { tell(); });
        QObject::connect(handle, &QWindow::minimumHeightChanged, this, [this] { tell(); });
    }

    void tell()
    {
        if (watched_)
            tellFixedSize(watched_, window_->minimumSize());
    }

    void askNormal()
    {
        const Qt::WindowStates states = window_->windowState();
        if (states & sizedByTheWindowSystem)
            window_->setWindowState(states & ~sizedByTheWindowSystem);
        // QWindow's state is what was last asked for; once the widget is
        // normal again it may still hold the maximize (a request from Qt's
        // own title bar).
        if (QWindow* handle = window_->windowHandle())
            if (handle->windowStates() & sizedByTheWindowSystem)
                handle->setWindowStates(handle->windowStates() & ~sizedByTheWindowSystem);
    }

    QWidget* window_;
    QWindow* watched_ = nullptr;
    bool wayland_;
};

} // namespace

void keepFixedSize(QWidget* window, QLayout* layout)
{
    new FixedSizeKeeper(window, layout);
}
