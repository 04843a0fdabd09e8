#pragma once

#include "diskwriter/session/command_line.h"
#include "diskwriter/session/write_session.h"
#include "diskwriter/session/writer_environment.h"

#include <QList>
#include <QPair>
#include <QWidget>

#include <optional>

class MessageArea;
class QLabel;
class QProgressBar;
class QPushButton;

// The writer's window: it shows a write session (see write_session.h) and
// passes the user's buttons to it. Its title names the image and the drive;
// it shows the session's message, a progress bar and the buttons of the
// choices the session offers, and ends with the result and a Close button.
// It stays open until the user closes it (or, with --close-when-done,
// closes itself). Closing it before the end counts as Cancel; while
// writing, it closes once the writing has stopped. Once it has finished,
// Escape closes it, as Close does.
class WriterWindow : public QWidget {
    Q_OBJECT
public:
    using Stage = WriteSession::Stage;

    WriterWindow(CommandLine commandLine, WriterEnvironment environment, QWidget* parent = nullptr);
    ~WriterWindow() override;

    // Starts the session. Call once, after show().
    void start() { session_.start(); }

    WriteSession& session() { return session_; }
    Stage stage() const { return session_.stage(); }
    std::optional<WriteResult> result() const { return session_.result(); }
    int exitCode() const { return session_.exitCode(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* buttonFor(WriteSession::Choice choice) const;
    void showStage();
    void showChoices();
    void showProgress();
    void showMessage(const QString& text);
    void fitToShown();
    void fitToScreen();
    void finished();

    WriteSession session_;
    bool closeWhenDone_ = false;
    bool closeWhenStopped_ = false;

    QLabel* message_;
    MessageArea* messageArea_; // holds the message, and scrolls it where the screen is too small
    QProgressBar* progress_;
    QList<QPair<WriteSession::Choice, QPushButton*>> choiceButtons_; // one for each choice there is
    QPushButton* closeButton_;
};
