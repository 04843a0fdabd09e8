#include "ui/qt/fixed_size.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// How long a compositor may take to answer a maximize request before the
// window takes its fixed size again.
constexpr int AnswerTimeoutMs = 2000;

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class FixedSizeKeeper final : public QObject {
public:
    FixedSizeKeeper(QWidget* window, QLayout* layout) : QObject(window), window_(window), layout_(layout)
    {
        window_->installEventFilter(this);
        timeout_.setSingleShot(true);
        timeout_.setInterval(AnswerTimeoutMs);
        QObject::connect(&timeout_, &QTimer::timeout, this, [this] { fixAgain(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::WinIdChange:
        case QEvent::Show:
            watchHandle();
            break;
        case QEvent::WindowStateChange:
            if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
                // Granted: ask to be normal again. The fixed size returns
                // when the window is back at it.
                timeout_.stop();
                QTimer::singleShot(0, this, [this] { askNormal(); });
            }
            break;
        case QEvent::Resize:
            if (lifted_ && window_->size() == fixedSize_
                && !(window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
                fixAgain();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watchHandle()
    {
        QWindow* handle = window_->windowHandle();
        if (!handle || handle == watched_)
            return;
        watched_ = handle;
        QObject::connect(handle, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
            if (state == Qt::WindowMaximized || state == Qt::WindowFullScreen)
                requested();
        });
    }

    // A maximize has been asked of the window system (QWindow's state
    // changes as soon as it is asked; the widget's once it is granted).
    void requested()
    {
        if (!onWayland() || lifted_)
            return;
        // The compositor's answer, if it grants the request, must be
        // obeyed: the window may take any size until it is normal again.
        fixedSize_ = window_->size();
        lifted_ = true;
        layout_->setSizeConstraint(QLayout::SetNoConstraint);
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        timeout_.start();
    }

    void askNormal()
    {
        const Qt::WindowStates states = window_->windowState();
        if (states & (Qt::WindowMaximized | Qt::WindowFullScreen))
            window_->setWindowState(states & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        if (lifted_)
            timeout_.start();
    }

    void fixAgain()
    {
        timeout_.stop();
        if (!lifted_)
            return;
        if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            askNormal(); // still maximized: ask again, keep obeying meanwhile
            return;
        }
        lifted_ = false;
        // The request was refused or has been undone: QWindow may still
        // believe it asked for maximized.
        if (QWindow* handle = window_->windowHandle())
            if (handle->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))
                handle->setWindowStates(handle->windowStates() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        layout_->setSizeConstraint(QLayout::SetFixedSize);
        layout_->activate();
    }

    QWidget* window_;
    QLayout* layout_;
    QWindow* watched_ = nullptr;
    QTimer timeout_;
    QSize fixedSize_;
    bool lifted_ = false;
};

} // namespace

void keepFixedSize(QWidget* window, QLayout* layout)
{
    new FixedSizeKeeper(window, layout);
}
