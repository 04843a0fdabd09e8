#pragma once

#include <QScrollArea>

class QLabel;

// The writer's message, as tall as its lines need and as the screen has
// room for: a message that names hundreds of drives scrolls inside it, so
// that the window, with its Close button, never grows past the screen.
// It lays out as the label would (its width, and its height for a width),
// up to the height it is given room for.
class MessageArea final : public QScrollArea {
    Q_OBJECT
public:
    MessageArea(QLabel* message, QWidget* parent);

    // The most height the message may take; no limit below 0.
    void setRoom(int height);
    int room() const { return room_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QLabel* message_;
    int room_ = -1;
};
