#pragma once

#include "diskwriter/session/write_session.h"
#include "diskwriter/terminal/interrupt_watch.h"
#include "diskwriter/terminal/terminal_report.h"

#include <QObject>

#include <memory>

class QSocketNotifier;

// The writer in a terminal: it shows what a write session says on
// standard error, its progress as one line (see TerminalReport), and its
// result as the last line, on standard output when the image was written
// and verified. Ctrl-C (SIGINT), SIGTERM and SIGHUP are Cancel; once
// Cancel was chosen, more of them change nothing, so the writing still
// stops where it is safe and frees the drive's lock.
//
// A question of the session (insert the next diskette and Start) is asked
// on the terminal where standard input is one: Enter for the first choice,
// a number for any other, Ctrl-C or the end of the input for Cancel.
// Where standard input is not a terminal, no one can answer: the session
// is told so and asks nothing it can do without (write_session.h); should
// a question still come, the writer says so and cancels rather than guess.
class TerminalFrontEnd : public QObject {
    Q_OBJECT
public:
    // `interactive`: standard input is a terminal. `progressInPlace`:
    // standard error is one.
    TerminalFrontEnd(WriteSession& session, bool interactive, bool progressInPlace, QObject* parent = nullptr);
    ~TerminalFrontEnd() override;

    // Starts the session.
    void start();

signals:
    // The session finished; the program ends with this status.
    void done(int exitCode);

private:
    void showMessage(const QString& message);
    void showProgress(const WriteSession::Progress& progress);
    void stageChanged(WriteSession::Stage stage);
    void choicesChanged();
    void finished(const WriteResult& result);
    void interrupted();
    void ask();
    void stopReading();
    void readAnswer();
    void answer(const QByteArray& line);
    QList<WriteSession::Choice> answers() const;

    WriteSession& session_;
    const bool interactive_;
    TerminalReport report_;
    InterruptWatch interrupts_;
    QSocketNotifier* input_ = nullptr;  // while a question waits for its answer
    QByteArray typed_;                  // what came of the answer so far
    QList<WriteSession::Choice> asked_; // the answers the last question offered
    bool toldStillCancelling_ = false;
};
