/*
 * Joins a write session to a terminal: the session's signals become messages and progress in a
 * TerminalReport, and typed lines or process signals become choices made on the session. The
 * constructor makes the connections, so they are in place before start() runs the session. New
 * choices lead to ask(), which watches standard input until a usable answer, the end of the input,
 * an interrupt, other choices or the result ends the watch. input_ is null whenever nothing is
 * being asked.
 */
#include "diskwriter/terminal/terminal_front_end.h"

#include "diskwriter/messages/front_end_messages.h"

#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

using Choice = WriteSession::Choice;
using Stage = WriteSession::Stage;

QString plainCaption(Choice choice)
{
    // Captions mark a keyboard mnemonic with '&', as Qt buttons do; a terminal would print it as
    // it stands, so "&Start" becomes "Start".
    return WriteSession::captionOf(choice).remove(QLatin1Char('&'));
}

} // namespace

TerminalFrontEnd::TerminalFrontEnd(WriteSession& session, bool interactive, bool progressInPlace, QObject* parent)
    : QObject(parent), session_(session), interactive_(interactive), report_(stderr, progressInPlace)
{
    // Only someone at the terminal can swap a diskette, and they answer by
    // typing.
    session_.setPersonToAsk(interactive_);
    session_.setAnswersTyped(true);
    connect(&session_, &WriteSession::messageChanged, this, &TerminalFrontEnd::showMessage);
    connect(&session_, &WriteSession::progressChanged, this, &TerminalFrontEnd::showProgress);
    connect(&session_, &WriteSession::stageChanged, this, &TerminalFrontEnd::stageChanged);
    connect(&session_, &WriteSession::choicesChanged, this, &TerminalFrontEnd::choicesChanged);
    connect(&session_, &WriteSession::finished, this, &TerminalFrontEnd::finished);
    // The slot takes no signal number: whichever signal came, it is handled the same way.
    connect(&interrupts_, &InterruptWatch::interrupted, this, &TerminalFrontEnd::interrupted);
}

TerminalFrontEnd::~TerminalFrontEnd() = default;

void TerminalFrontEnd::start()
{
    session_.start();
}

void TerminalFrontEnd::showMessage(const QString& message)
{
    // The result comes once, as the last line (finished()).
    if (!session_.result() && !message.isEmpty())
        report_.message(stderr, terminal_messages::line(message));
}

void TerminalFrontEnd::showProgress(const WriteSession::Progress& progress)
{
    // `done` counts over both phases, each the image's size.
    const qint64 phaseTotal = progress.total / 2;
    // For a 1474560-byte image the total is 2949120; a `done` of 2211840 while verifying becomes
    // 737280, which is 50 percent of its phase.
    const qint64 done = progress.phase == WritePhase::Verifying ? progress.done - phaseTotal : progress.done;
    const qint64 clamped = qBound(qint64(0), done, phaseTotal);
    // A total of 0 leaves a phase of 0 bytes, which counts as complete instead of being divided
    // by.
    const int percent = phaseTotal > 0 ? int(clamped * 100 / phaseTotal) : 100;
    report_.progress(progress.phase,
                     terminal_messages::progressLine(progress.phase, session_.request().imageName,
                                                     session_.request().driveName, clamped, phaseTotal),
                     percent);
}

void TerminalFrontEnd::stopReading()
{
    // Maybe from the notifier's own signal: it goes once that returned.
    if (input_)
        input_->deleteLater();
    input_ = nullptr;
}

void TerminalFrontEnd::stageChanged(Stage stage)
{
    if (stage == Stage::WaitingForDrive || stage == Stage::Waiting)
        report_.message(stderr, terminal_messages::line(terminal_messages::pressCtrlCToCancel()));
}

void TerminalFrontEnd::choicesChanged()
{
    // Asked once for each set of answers the session offers.
    const QList<Choice> offered = answers();
    // std::equal, not QList's ==, which hands memcmp the null data of two
    // empty lists.
    if (std::equal(offered.cbegin(), offered.cend(), asked_.cbegin(), asked_.cend()))
        return;
    stopReading();
    // An empty set is stored too, so that the same answers offered again after it differ from
    // asked_ and are asked anew.
    asked_ = offered;
    if (!offered.isEmpty())
        ask();
}

// A typed number is a position in this list, so ask() and answer() both take it from here, in the
// session's own order.
QList<Choice> TerminalFrontEnd::answers() const
{
    QList<Choice> offered = session_.choices();
    offered.removeAll(Choice::Cancel); // Ctrl-C, always
    return offered;
}

void TerminalFrontEnd::ask()
{
    const QList<Choice> offered = answers();
    if (!interactive_) {
        report_.message(stderr, terminal_messages::line(terminal_messages::nobodyToAnswer()));
        // Once the session has finished telling of its new stage.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The call runs later from the event loop, and by then the session may have moved
                // on to a stage without Cancel.
                if (session_.offers(Choice::Cancel))
                    session_.choose(Choice::Cancel);
            },
            Qt::QueuedConnection);
        return;
    }
    QStringList captions;
    for (const Choice choice : offered)
        captions.append(plainCaption(choice));
    report_.message(stderr, terminal_messages::line(terminal_messages::askFor(captions)));
    typed_.clear();
    // When answer() asks again, the notifier of the first question is still there; it goes before
    // a new one takes its place.
    stopReading();
    input_ = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(input_, &QSocketNotifier::activated, this, &TerminalFrontEnd::readAnswer);
}

void TerminalFrontEnd::readAnswer()
{
    char buffer[256];
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count <= 0) {
        // The end of the input (Ctrl-D) answers nothing: Cancel.
        stopReading();
        session_.choose(Choice::Cancel);
        return;
    }
    // A read may bring only part of a line, so the bytes gather here until a newline comes. What
    // follows that newline is dropped.
    typed_.append(buffer, count);
    const qsizetype end = typed_.indexOf('\n');
    if (end >= 0)
        answer(typed_.left(end).trimmed());
}

void TerminalFrontEnd::answer(const QByteArray& line)
{
    const QList<Choice> offered = answers();
    bool isNumber = false;
    const int number = line.toInt(&isNumber);
    // Numbers count from 1: with two answers offered, "2" takes offered.at(1), while "0", "3" or
    // "x" gets the question again.
    if (line.isEmpty() || (isNumber && number >= 1 && number <= offered.size())) {
        const Choice chosen = line.isEmpty() ? offered.first() : offered.at(number - 1);
        // Stopped before choose(): should that bring new choices at once, ask() sets up a notifier
        // that a later stopReading() would remove.
        stopReading();
        session_.choose(chosen);
        return;
    }
    typed_.clear();
    // Called directly, because the offered set is unchanged and choicesChanged() would return
    // early.
    ask();
}

void TerminalFrontEnd::interrupted()
{
    if (session_.offers(Choice::Cancel)) {
        stopReading();
        session_.choose(Choice::Cancel);
        return;
    }
    // Cancel is no longer on offer here. The flag is not reset, so repeated signals print this
    // line once.
    if (session_.stage() == Stage::Writing && !toldStillCancelling_) {
        toldStillCancelling_ = true;
        report_.message(stderr, terminal_messages::line(terminal_messages::stillCancelling()));
    }
}

void TerminalFrontEnd::finished(const WriteResult& result)
{
    stopReading();
    report_.message(result.succeeded() ? stdout : stderr, terminal_messages::line(result.message));
    emit done(session_.exitCode());
}
