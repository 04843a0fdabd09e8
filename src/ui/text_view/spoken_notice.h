#pragma once

#include <QLabel>
#include <QString>

// A line that a screen reader speaks as soon as it is said, wherever the
// focus is: what a search found, the text size a zoom reached. To assistive
// technology it is a notification, announced by its "showing" event (the
// way the desktop's screen reader hears notifications; Qt 6.4 has no
// announcement event of its own). The spoken text may say more than the
// shown one: the line of a place found, where the window shows only its
// number. Hiding one, alone or with its window, is read out as if it were
// said again: an owner that would hide it deletes it instead.
class SpokenNotice final : public QLabel {
    Q_OBJECT
public:
    explicit SpokenNotice(QWidget* parent);

    // Shows `shown` and has `spoken` read out (`shown` when empty). Said
    // twice, the same words are read twice.
    void say(const QString& shown, const QString& spoken = {});
    // What a screen reader reads: the last words said.
    QString spoken() const { return spoken_; }
    // Nothing shown, nothing read.
    void quiet();

private:
    QString spoken_;
};

// Makes the notices known to assistive technology as notifications. Once,
// by the companion's toolkit session (QtToolkitSession), before any
// window is built.
void installSpokenNoticeAccessibility();
