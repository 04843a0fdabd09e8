#include "diskwriter/window/writer_window.h"

#include "diskwriter/messages/front_end_messages.h"
#include "diskwriter/window/message_area.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Stage = WriteSession::Stage;
using Choice = WriteSession::Choice;

// What the progress bar shows in a stage.
enum class Bar {
    Empty,   // not started: an empty bar
    Busy,    // waiting, with no end in sight
    Hidden,  // nothing to show
    Figures, // how far writing and verifying are; busy until the writing has begun
    Result,  // at the end: "Verified", the figures where writing began, else nothing
};

// Which button takes the focus on entering a stage.
enum class Focus {
    Unchanged,
    FirstChoice, // the first of the stage's choices
    Close,
};

// How the window shows each stage: the bar, the button that takes the
// focus, and whether Return presses it. The stage's choices have a button
// each; Close is there only at the end.
struct StageLook {
    Stage stage;
    Bar bar;
    Focus focus;
    bool returnPresses;
};

// clang-format off
constexpr StageLook stageLooks[] = {
    {Stage::NotStarted,      Bar::Empty,   Focus::Unchanged,   false},
    {Stage::FindingDrive,    Bar::Busy,    Focus::Unchanged,   false},
    {Stage::WaitingForDrive, Bar::Busy,    Focus::Unchanged,   false},
    {Stage::Waiting,         Bar::Busy,    Focus::Unchanged,   false},
    {Stage::Asking,          Bar::Hidden,  Focus::FirstChoice, true},
    {Stage::NotSwapped,      Bar::Hidden,  Focus::FirstChoice, true}, // Start, which looks again
    {Stage::Writing,         Bar::Figures, Focus::FirstChoice, false}, // Cancel, never by Return
    {Stage::Authorising,     Bar::Busy,    Focus::Unchanged,   false}, // the password dialog has the focus
    {Stage::Finished,        Bar::Result,  Focus::Close,       true},
};

// A button for each choice, in this order, named for scripts and
// accessibility tools.
struct ChoiceButton {
    Choice choice;
    const char* name;
};
constexpr ChoiceButton choiceButtons[] = {
    {Choice::Start,       "start"},
    {Choice::WriteAnyway, "writeAnyway"},
    {Choice::Cancel,      "cancel"},
};
// clang-format on

const StageLook& lookOf(Stage stage)
{
    for (const StageLook& look : stageLooks) {
        if (look.stage == stage)
            return look;
    }
    return stageLooks[0];
}

} // namespace

WriterWindow::WriterWindow(CommandLine commandLine, WriterEnvironment environment, QWidget* parent)
    : QWidget(parent),
      session_(commandLine, std::move(environment)),
      closeWhenDone_(commandLine.closeWhenDone),
      message_(new QLabel(this)),
      messageArea_(new MessageArea(message_, this)),
      progress_(new QProgressBar(this)),
      closeButton_(new QPushButton(window_messages::closeCaption(), this))
{
    if (commandLine.ok()) {
        setWindowTitle(window_messages::title(session_.request().imageName, session_.request().driveName));
    } else {
        setWindowTitle(window_messages::titleWithoutRun());
    }

    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setMinimumHeight(message_->fontMetrics().lineSpacing() * 4);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(window_messages::progressName()); // what a screen reader reads out
    closeButton_->setObjectName(QStringLiteral("close"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const ChoiceButton& row : choiceButtons) {
        auto* button = new QPushButton(WriteSession::captionOf(row.choice), this);
        button->setObjectName(QString::fromLatin1(row.name));
        connect(button, &QPushButton::clicked, this, [this, choice = row.choice] { session_.choose(choice); });
        buttons->addWidget(button);
        choiceButtons_.append({row.choice, button});
    }
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageArea_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    connect(&session_, &WriteSession::stageChanged, this, &WriterWindow::showStage);
    connect(&session_, &WriteSession::messageChanged, this, &WriterWindow::showMessage);
    connect(&session_, &WriteSession::choicesChanged, this, &WriterWindow::showChoices);
    connect(&session_, &WriteSession::progressChanged, this, &WriterWindow::showProgress);
    connect(&session_, &WriteSession::finished, this, &WriterWindow::finished);
    showStage();
}

WriterWindow::~WriterWindow() = default;

void WriterWindow::showStage()
{
    const Stage stage = session_.stage();
    const QList<Choice> offered = WriteSession::choicesOf(stage);
    for (const auto& [choice, button] : choiceButtons_)
        button->setVisible(offered.contains(choice));
    closeButton_->setVisible(stage == Stage::Finished);
    showChoices();
    showProgress();
    fitToShown();

    const StageLook& look = lookOf(stage);
    QPushButton* focus = nullptr;
    if (look.focus == Focus::FirstChoice && !offered.isEmpty()) {
        focus = buttonFor(offered.first());
    } else if (look.focus == Focus::Close) {
        // The result is read out with the button that takes the focus for
        // it.
        closeButton_->setAccessibleDescription(session_.message());
        focus = closeButton_;
    }
    if (focus) {
        if (look.returnPresses)
            focus->setDefault(true);
        focus->setFocus();
    }
}

void WriterWindow::showChoices()
{
    // A choice the stage offers but no longer takes (Cancel while the
    // writing stops) stays in its place, greyed.
    for (const auto& [choice, button] : choiceButtons_)
        button->setEnabled(session_.offers(choice));
}

QPushButton* WriterWindow::buttonFor(Choice choice) const
{
    for (const auto& [offered, button] : choiceButtons_) {
        if (offered == choice)
            return button;
    }
    return nullptr;
}

void WriterWindow::showProgress()
{
    const std::optional<WriteSession::Progress> figures = session_.progress();
    Bar bar = lookOf(session_.stage()).bar;
    if (bar == Bar::Result) {
        const std::optional<WriteResult> result = session_.result();
        if (result && result->succeeded()) {
            progress_->setRange(0, 1);
            progress_->setValue(1);
            progress_->setFormat(window_messages::verifiedFormat());
            progress_->show();
            return;
        }
        // Refused or cancelled before writing: there is no progress to show.
        bar = figures ? Bar::Figures : Bar::Hidden;
    }
    switch (bar) {
    case Bar::Empty:
        progress_->setRange(0, 1);
        progress_->setValue(0);
        progress_->show();
        return;
    case Bar::Busy:
        progress_->setRange(0, 0);
        progress_->show();
        return;
    case Bar::Hidden:
    case Bar::Result:
        progress_->hide();
        return;
    case Bar::Figures:
        // Until the writing has begun (the drive is opened, the diskette
        // looked at), there are no figures: busy.
        if (!figures) {
            progress_->setRange(0, 0);
            progress_->show();
            return;
        }
        progress_->setRange(0, int(figures->total));
        progress_->setValue(int(figures->done));
        progress_->setFormat(window_messages::progressFormat(figures->phase));
        progress_->show();
        return;
    }
}

void WriterWindow::showMessage(const QString& text)
{
    message_->setText(text);
    // A screen reader reads the window's description when the window
    // appears, and again when it changes (setting it sends the change).
    setAccessibleDescription(text);
    // A shown window keeps its size by itself: it grows here to show every
    // line of a longer message (the usage is seven lines at 96 dpi). Before
    // it is shown, showing it sizes it to its contents.
    fitToScreen();
    if (!isVisible())
        return;
    layout()->activate();
    const int needed = heightForWidth(width());
    if (needed > height())
        resize(width(), needed);
    // Grown at its bottom edge, the window is moved up to stay on the
    // screen.
    if (const QScreen* shown = screen()) {
        const int overflow = frameGeometry().bottom() - shown->availableGeometry().bottom();
        if (overflow > 0)
            move(x(), qMax(shown->availableGeometry().top(), y() - overflow));
    }
}

// The message may take the screen's height but for the window's frame and
// its other rows; a longer one scrolls, so that Close stays in reach.
void WriterWindow::fitToScreen()
{
    const QScreen* shown = screen();
    if (!shown)
        return;
    const int frame = isVisible() ? frameGeometry().height() - height()
                                  : style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const int windowWidth = isVisible() ? width() : sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    const int others =
        heightForWidth(windowWidth) - messageArea_->heightForWidth(windowWidth - margins.left() - margins.right());
    messageArea_->setRoom(qMax(0, shown->availableGeometry().height() - frame - others));
}

void WriterWindow::fitToShown()
{
    // The rows of a stage come and go (the bar, the buttons): the window
    // takes the height of what it shows now, so that it keeps no room for
    // a row that is hidden. Before it is shown, showing it sizes it.
    fitToScreen();
    if (!isVisible())
        return;
    layout()->activate();
    resize(width(), heightForWidth(width()));
}

void WriterWindow::finished()
{
    // The window is an alert now: announced as one where the platform
    // has such an event.
    if (const std::optional<WriteResult> result = session_.result(); result && !result->succeeded()) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    if (closeWhenDone_ || closeWhenStopped_)
        QTimer::singleShot(0, this, &QWidget::close);
}

void WriterWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape closes a dialog: here the result's, once there is one. Before
    // that it does nothing, so that a key pressed by habit never cancels a
    // diskette on its way.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && session_.stage() == Stage::Finished) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WriterWindow::closeEvent(QCloseEvent* event)
{
    switch (session_.stage()) {
    case Stage::Writing:
    case Stage::Authorising:
        // The writing must stop before the window goes: it closes once the
        // writing has stopped at the next chunk, or given up waiting for
        // the disk service at once.
        closeWhenStopped_ = true;
        session_.choose(Choice::Cancel);
        event->ignore();
        return;
    case Stage::NotStarted:
    case Stage::FindingDrive:
    case Stage::WaitingForDrive:
    case Stage::Waiting:
    case Stage::Asking:
    case Stage::NotSwapped:
        session_.choose(Choice::Cancel);
        break;
    case Stage::Finished:
        break;
    }
    event->accept();
}
