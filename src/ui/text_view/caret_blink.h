#pragma once

#include <QBasicTimer>
#include <QObject>

// When a text caret is drawn: it blinks as the desktop sets it, on for half
// of the desktop's cursor flash time and off for the other half, as Qt's
// own text boxes do, and follows the setting when it changes. A flash time
// under 2 ms (0 on a desktop set not to blink) keeps it on, steady. Only a
// shown caret blinks: one in a box with the focus, in the active window.
// Whoever draws the caret repaints it on toggled().
class CaretBlink final : public QObject {
    Q_OBJECT
public:
    explicit CaretBlink(QObject* parent = nullptr);

    // Whether there is a caret to see; a caret that comes to be shown
    // starts its cycle on, one that is no longer shown is off.
    void setShown(bool shown);
    bool isShown() const { return shown_; }
    // Whether the caret is drawn at this moment.
    bool isOn() const { return on_; }
    // The cycle from its start, on: the caret moved or the selection
    // changed, and the user sees at once where it is now.
    void restart();

signals:
    // isOn() has changed.
    void toggled();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void setOn(bool on);

    QBasicTimer timer_;
    bool shown_ = false;
    bool on_ = false;
};
