/*
 * Wraps the message label in a scroll area that reports the label's own size to the layout until
 * the room set with setRoom() runs out, then caps the height and lets the text scroll.
 */
#include "diskwriter/window/message_area.h"

#include <QLabel>
#include <QScrollBar>

MessageArea::MessageArea(QLabel* message, QWidget* parent) : QScrollArea(parent), message_(message)
{
    setObjectName(QStringLiteral("messageArea"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(message_);
    // The window's own background behind the text, as before it scrolled.
    viewport()->setAutoFillBackground(false);
    message_->setAutoFillBackground(false);
}

void MessageArea::setRoom(int height)
{
    if (height == room_)
        return;
    room_ = height;
    // The layout keeps the old size hints until it is told that they changed.
    updateGeometry();
}

int MessageArea::heightForWidth(int width) const
{
    const int needed = message_->heightForWidth(width);
    // With room for 100, a need of 80 gives 80 and a need of 300 gives 100, or the label's minimum
    // height if that is more.
    if (room_ < 0 || needed <= room_)
        return needed;
    // Scrolling: the text wraps beside the scroll bar.
    return qMax(room_, message_->minimumHeight());
}

QSize MessageArea::sizeHint() const
{
    const QSize label = message_->sizeHint();
    return {label.width(), heightForWidth(label.width())};
}

QSize MessageArea::minimumSizeHint() const
{
    return {message_->minimumSizeHint().width(), message_->minimumHeight()};
}
