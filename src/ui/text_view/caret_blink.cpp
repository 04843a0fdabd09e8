#include "ui/text_view/caret_blink.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTimerEvent>

CaretBlink::CaretBlink(QObject* parent) : QObject(parent)
{
    // A user who changes the setting sees the new one at once.
    connect(QGuiApplication::styleHints(), &QStyleHints::cursorFlashTimeChanged, this, [this] {
        if (shown_)
            restart();
    });
}

void CaretBlink::setShown(bool shown)
{
    if (shown == shown_)
        return;
    shown_ = shown;
    if (shown_) {
        restart();
    } else {
        timer_.stop();
        setOn(false);
    }
}

void CaretBlink::restart()
{
    if (!shown_)
        return;
    // The flash time is a whole cycle, on and off.
    const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    if (half > 0)
        timer_.start(half, this);
    else
        timer_.stop();
    setOn(true);
}

void CaretBlink::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_.timerId())
        return QObject::timerEvent(event);
    setOn(!on_);
}

void CaretBlink::setOn(bool on)
{
    if (on == on_)
        return;
    on_ = on;
    emit toggled();
}
