#pragma once

#include "clicks.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>

// What the user does in one write dialog.
enum class WriteAction {
    Cancel,
    ContinueOnA, // Continue with the drive as the dialog opened
    ContinueOnB, // choose "To drive B:", then Continue
    CloseWindow, // the system menu's Close (or Alt+F4)
    PressEscape, // Escape, on the control with the focus
};
Q_DECLARE_METATYPE(WriteAction)

// One write dialog as it opened.
struct WriteDialogOpening {
    QByteArray caption;
    QByteArray diskImage; // the shared state at that moment
    QByteArray diskTitle;
    bool driveA = false;
    bool driveB = false;
    QString focus; // the control with the focus
};

// A message box that came up, and over which window.
struct SeenMessage {
    QString owner;
    QString title;
    QString text;
};

// Plays the user in every write dialog that opens while this lives: the
// show observer notes the opening and queues the next action, which runs
// inside the dialog's modal loop; a message box that the action brings up
// is noted and dismissed from inside its own loop. A dialog beyond the
// script is cancelled (and counts in openings()), and one that stays up
// after its action fails the test and is closed, so a fault cannot hang.
class WriteDialogScript {
public:
    explicit WriteDialogScript(QList<WriteAction> actions);
    ~WriteDialogScript();
    WriteDialogScript(const WriteDialogScript&) = delete;
    WriteDialogScript& operator=(const WriteDialogScript&) = delete;

    // Runs inside each write dialog, once it is up, before the action.
    void setInside(std::function<void()> inside) { inside_ = std::move(inside); }

    const QList<WriteDialogOpening>& openings() const { return openings_; }
    const QList<SeenMessage>& messages() const { return messages_; }

private:
    void later(std::function<void()> call);
    void perform(WriteAction action);
    void dismissMessageBoxes();

    QList<WriteAction> actions_;
    std::function<void()> inside_;
    QList<WriteDialogOpening> openings_;
    QList<SeenMessage> messages_;
    QObject context_;
};
