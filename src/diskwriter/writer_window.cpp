/*
 * Takes one diskette write from its start to its result, with stage_ deciding which calls have an
 * effect. start() prepares the request and takes the drive's lock, waiting where it must for a
 * drive to appear or for another writer to finish. beginWriting() hands the work to a thread,
 * which reports back through queued calls, and writingDone() cleans up after it. Refusals,
 * cancellations and completed runs meet in finish(), which keeps the result and shows Close. Once
 * acquired, the lock is held until writingDone() or cancel() releases it.
 */
#include "diskwriter/writer_window.h"

#include "cd/ansi_text.h"
#include "diskwriter/diskette_image.h"
#include "diskwriter/diskette_writer.h"
#include "diskwriter/failure_messages.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <cstring>

WriterWindow::WriterWindow(CommandLine commandLine, WriterEnvironment environment, QWidget* parent)
    : QWidget(parent),
      commandLine_(std::move(commandLine)),
      environment_(std::move(environment)),
      message_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      startButton_(new QPushButton(QStringLiteral("&Start"), this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)),
      closeButton_(new QPushButton(QStringLiteral("&Close"), this))
{
    if (commandLine_.ok()) {
        setWindowTitle(QStringLiteral("Orvanta - Write diskette %1 to drive %2")
                           .arg(imageDisplayName(commandLine_.image), driveName(commandLine_.drive)));
    } else {
        setWindowTitle(QStringLiteral("Orvanta - Diskette writer"));
    }

    message_->setObjectName(QStringLiteral("message"));
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setMinimumHeight(message_->fontMetrics().lineSpacing() * 4);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setAccessibleName(QStringLiteral("Progress")); // what a screen reader reads out
    // A range of 0 to 1 at value 0 draws an empty bar; the range of 0 to 0 used while waiting
    // draws a busy one.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    startButton_->setObjectName(QStringLiteral("start"));
    cancelButton_->setObjectName(QStringLiteral("cancel"));
    closeButton_->setObjectName(QStringLiteral("close"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(startButton_);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    showButtons(false, true, false);
    connect(startButton_, &QPushButton::clicked, this, &WriterWindow::beginWriting);
    connect(cancelButton_, &QPushButton::clicked, this, &WriterWindow::cancel);
    connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);

    // Only set up here: prepareAndLock() starts the timer when it finds the lock busy.
    pollTimer_.setInterval(environment_.lockPollMilliseconds);
    connect(&pollTimer_, &QTimer::timeout, this, &WriterWindow::pollLock);
}

// The thread uses this window's members, so it must have ended before they are destroyed. The wait
// blocks until the writer has noticed the cancel request and returned.
WriterWindow::~WriterWindow()
{
    if (worker_) {
        cancelRequested_ = true;
        worker_->wait();
        delete worker_;
    }
}

// Without a result yet, the code is that of a cancelled run.
int WriterWindow::exitCode() const
{
    return exitCodeOf(result_ ? result_->outcome : Outcome::Cancelled);
}

void WriterWindow::start()
{
    if (stage_ != Stage::NotStarted)
        return;
    prepareAndLock();
}

// Runs once from start(), and again from lookForDrive() for as long as no drive is found. It ends
// in one of four ways: waiting for a drive, waiting for the lock, writing, or finished with a
// refusal.
void WriterWindow::prepareAndLock()
{
    prepared_ = prepareWrite(commandLine_, environment_);
    if (!prepared_.ok() && prepared_.driveMayAppear && environment_.driveService) {
        // Only the first miss sets this up. On later ones the message still stands, and a second
        // connect would make each change of drives call lookForDrive() twice.
        if (stage_ != Stage::WaitingForDrive) {
            setMessage(QStringLiteral("Waiting for a floppy drive (drive %1). Plug in a USB floppy drive with a "
                                      "blank formatted diskette in it, and %2 will be written to it.")
                           .arg(prepared_.request.driveName, prepared_.request.imageName));
            progress_->setRange(0, 0);
            showButtons(false, true, false);
            connect(environment_.driveService.get(), &DriveService::drivesChanged, this, &WriterWindow::lookForDrive);
            setStage(Stage::WaitingForDrive);
            emit waitingForDrive(message_->text());
        }
        return;
    }
    // The search is over, whether it found a drive or a refusal that waiting cannot mend.
    if (stage_ == Stage::WaitingForDrive)
        disconnect(environment_.driveService.get(), &DriveService::drivesChanged, this, &WriterWindow::lookForDrive);
    if (!prepared_.ok()) {
        finish(*prepared_.refusal);
        return;
    }
    // The lock comes after the preparation, which supplies its key.
    lock_ = std::make_unique<DriveLock>(environment_.effectiveLockFolder(), prepared_.lockKey);
    switch (lock_->tryAcquire(prepared_.request.imageName.toUtf8())) {
    // A drive that was free at the first try is written to at once; only a drive that had to be
    // waited for leads to the question in pollLock().
    case DriveLock::State::Acquired:
        beginWriting();
        return;
    case DriveLock::State::Busy:
        showWaiting(lock_->holderImage());
        pollTimer_.start();
        return;
    // Neither state means that the lock is held, so both end the run without writing.
    case DriveLock::State::Free:
    case DriveLock::State::Failed:
        finish(lockRefused());
        return;
    }
}

// cancel() leaves the signal connected, so a change of drives can still arrive after the wait has
// ended; the stage check drops it.
void WriterWindow::lookForDrive()
{
    if (stage_ == Stage::WaitingForDrive)
        prepareAndLock();
}

// Needs lock_, which prepareAndLock() creates before any call to this.
WriteResult WriterWindow::lockRefused() const
{
    return {Outcome::TargetRefused,
            QStringLiteral("Drive %1 cannot be locked: %2. Remove it, or set XDG_RUNTIME_DIR to a folder of "
                           "your own, and try again. Without the lock, two writers could write to the drive at "
                           "once, so nothing was written.")
                .arg(prepared_.request.driveName, lock_->failure())};
}

// Called again at each busy poll, since the holder may have changed meanwhile; stageChanged is
// then emitted again for the same stage.
void WriterWindow::showWaiting(const QByteArray& holderImage)
{
    const QString holder = holderImage.isEmpty() ? QStringLiteral("another diskette") : QString::fromUtf8(holderImage);
    setMessage(QStringLiteral("Waiting for drive %1 to finish writing %2.\n\n"
                              "%3 will be written when the drive is free.")
                   .arg(prepared_.request.driveName, holder, prepared_.request.imageName));
    progress_->setRange(0, 0); // busy, with no end in sight yet
    showButtons(false, true, false);
    setStage(Stage::Waiting);
}

void WriterWindow::pollLock()
{
    if (stage_ != Stage::Waiting)
        return;
    switch (lock_->tryAcquire(prepared_.request.imageName.toUtf8())) {
    // The lock is already held while the user changes diskettes, so another writer cannot slip in
    // before Start is clicked.
    case DriveLock::State::Acquired:
        pollTimer_.stop();
        setMessage(QStringLiteral("Drive %1 is free now. Take out the diskette just written, insert a "
                                  "blank formatted diskette for %2 and click Start.")
                       .arg(prepared_.request.driveName, prepared_.request.imageName));
        progress_->hide();
        showButtons(true, true, false);
        startButton_->setDefault(true);
        startButton_->setFocus();
        setStage(Stage::Asking);
        return;
    case DriveLock::State::Busy:
        showWaiting(lock_->holderImage());
        return;
    case DriveLock::State::Free:
    case DriveLock::State::Failed:
        pollTimer_.stop();
        finish(lockRefused());
        return;
    }
}

// Reached from prepareAndLock() or the Start button. WaitingForDrive is accepted because the stage
// has not changed yet when a drive that just appeared is locked at once. Waiting is not: a drive
// freed by another writer goes through Asking first.
void WriterWindow::beginWriting()
{
    if (stage_ != Stage::NotStarted && stage_ != Stage::Asking && stage_ != Stage::WaitingForDrive)
        return;
    setMessage(QStringLiteral("Writing %1 to drive %2 (%3). Do not take the diskette out.")
                   .arg(prepared_.request.imageName, prepared_.request.driveName, shownTarget()));
    // Twice the image's size, so 1,474,560 bytes give a range of 2,949,120. Each progress report
    // then sets the range from its own total.
    progress_->setRange(0, int(2 * prepared_.request.image.size()));
    progress_->setValue(0);
    progress_->setFormat(QStringLiteral("%p%"));
    progress_->show();
    showButtons(false, true, false);
    cancelButton_->setFocus();
    setStage(Stage::Writing);

    DriveService* service = environment_.driveService.get();
    // Watching begins before the thread starts, so that a removal early in the writing is noticed
    // too. The flag stays false without a service, or when the service cannot watch.
    watchingRemoval_ = service && service->watch(prepared_.request.targetPath);
    io_ = environment_.createIo();
    // The thread works on io_, prepared_ and cancelRequested_ and leaves its answer in
    // workerResult_, which is read only after the thread has ended.
    worker_ = QThread::create([this, service] {
        DisketteWriter writer(*io_, environment_.mounts, service);
        workerResult_ = writer.run(
            prepared_.request,
            [this](WritePhase phase, qint64 done, qint64 total) {
                // Widgets may be touched only from the GUI thread, so the report is queued to it.
                // The values are copied, as the call runs after this callback has returned.
                QMetaObject::invokeMethod(
                    this, [this, phase, done, total] { showProgress(int(phase), done, total); }, Qt::QueuedConnection);
            },
            cancelRequested_,
            [this](const QString& notice) {
                QMetaObject::invokeMethod(
                    this,
                    [this, notice] {
                        setMessage(notice
                                   + QStringLiteral(" Writing %1 now. Do not take the diskette out.")
                                         .arg(prepared_.request.imageName));
                    },
                    Qt::QueuedConnection);
            });
    });
    // The signal comes from the worker thread and is queued behind the reports already posted to
    // this window, so those are handled first.
    connect(worker_, &QThread::finished, this, &WriterWindow::writingDone);
    worker_->start();
}

void WriterWindow::showProgress(int phase, qint64 done, qint64 total)
{
    // A report that arrives outside the writing stage must not change the bar that shows the
    // result.
    if (stage_ != Stage::Writing)
        return;
    progress_->setRange(0, int(total));
    progress_->setValue(int(done));
    const bool verifying = phase == int(WritePhase::Verifying);
    progress_->setFormat(verifying ? QStringLiteral("Verifying: %p%") : QStringLiteral("Writing: %p%"));
    // Once Cancel was clicked, "Cancelling..." stays up instead of being replaced by the next
    // verifying report.
    if (verifying && !cancelRequested_) {
        setMessage(QStringLiteral("Verifying %1 on drive %2 (%3): reading every byte back.")
                       .arg(prepared_.request.imageName, prepared_.request.driveName, shownTarget()));
    }
}

void WriterWindow::writingDone()
{
    // finished is emitted shortly before the thread has really ended, and deleting a QThread that
    // still runs aborts the program.
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    // The target I/O goes before the lock, so that the next writer cannot get the drive while this
    // one still has it in use.
    io_.reset();
    // Free the drive for the next writer at once, while the user reads
    // the result.
    lock_->release();
    // A removed drive replaces whatever the worker reported, so the user reads about the
    // unplugging and not about the I/O error it caused.
    if (std::optional<WriteResult> removed = removedWhileWriting())
        workerResult_ = *removed;
    finish(workerResult_);
}

std::optional<WriteResult> WriterWindow::removedWhileWriting() const
{
    // watchingRemoval_ is true only if there is a service, so the pointer needs no check of its
    // own here.
    if (!watchingRemoval_ || environment_.driveService->stillAttached(prepared_.request.targetPath))
        return std::nullopt;
    const DriveNames names =
        DriveNames::of(prepared_.request.driveName, prepared_.request.targetPath, prepared_.request.targetDescription);
    return WriteResult{Outcome::NoDiskette,
                       QStringLiteral("%1 was removed while %2 was being written to it. The diskette may be "
                                      "incomplete: plug the drive in again and write it anew.")
                           .arg(names.atStart, prepared_.request.imageName)};
}

// Before the writing this finishes at once. During the writing it only asks the thread to stop,
// and the result follows through writingDone().
void WriterWindow::cancel()
{
    switch (stage_) {
    case Stage::Writing:
        cancelRequested_ = true;
        // Disabled so that the request is made once; showButtons() enables it again.
        cancelButton_->setEnabled(false);
        setMessage(QStringLiteral("Cancelling..."));
        return;
    // No lock exists yet in this stage, because prepareAndLock() creates it only after a drive was
    // found.
    case Stage::WaitingForDrive:
        finish({Outcome::Cancelled, QStringLiteral("Cancelled while waiting for a floppy drive for drive %1. "
                                                   "Nothing was written.")
                                        .arg(prepared_.request.driveName)});
        return;
    case Stage::Waiting:
    case Stage::Asking:
    case Stage::NotStarted:
        pollTimer_.stop();
        // In Asking the lock is held and must be given back; before start() there is none.
        if (lock_)
            lock_->release();
        // The stage still tells how far the run had come, and picks the message before finish()
        // overwrites it.
        if (stage_ == Stage::NotStarted) {
            finish({Outcome::Cancelled, QStringLiteral("Cancelled before anything was written.")});
        } else if (stage_ == Stage::Waiting) {
            finish({Outcome::Cancelled, QStringLiteral("Cancelled while waiting for drive %1. Nothing was written.")
                                            .arg(prepared_.request.driveName)});
        } else {
            finish({Outcome::Cancelled,
                    QStringLiteral("Cancelled. Nothing was written to drive %1.").arg(prepared_.request.driveName)});
        }
        return;
    case Stage::Finished:
        return;
    }
}

// The one way into Finished. The result is stored first, because exitCode() and the listeners of
// both signals read it.
void WriterWindow::finish(const WriteResult& result)
{
    result_ = result;
    setMessage(result.message);
    // Success fills the bar; a write that failed or was stopped keeps the last figures it had
    // reached.
    if (result.succeeded()) {
        progress_->setRange(0, 1);
        progress_->setValue(1);
        progress_->setFormat(QStringLiteral("Verified"));
    } else if (stage_ != Stage::Writing) {
        // Refused or cancelled before writing: there is no progress to show.
        progress_->hide();
    }
    showButtons(false, false, true);
    closeButton_->setDefault(true);
    closeButton_->setFocus();
    setStage(Stage::Finished);
    emit finished(exitCode(), result.message);
    // Closing waits for the event loop, so that the listeners and the caller return first; that
    // caller can be closeEvent() itself, by way of cancel().
    if (commandLine_.closeWhenDone || closeWhenStopped_)
        QTimer::singleShot(0, this, &QWidget::close);
}

void WriterWindow::closeEvent(QCloseEvent* event)
{
    switch (stage_) {
    case Stage::Writing:
        // The thread must stop before the window goes: it closes once the
        // writing has stopped at the next chunk.
        closeWhenStopped_ = true;
        // In this stage cancel() returns at once with the thread still running, so the event is
        // refused and finish() closes the window later.
        cancel();
        event->ignore();
        return;
    case Stage::NotStarted:
    case Stage::WaitingForDrive:
    case Stage::Waiting:
    case Stage::Asking:
        // Nothing is being written, so cancel() finishes the run here and the window can go right
        // away.
        cancel();
        break;
    case Stage::Finished:
        break;
    }
    event->accept();
}

QString WriterWindow::shownTarget() const
{
    // The drive as a person knows it, where the disk service knows it.
    return prepared_.request.targetDescription.isEmpty() ? ansiToDisplay(prepared_.request.targetPath)
                                                         : prepared_.request.targetDescription;
}

void WriterWindow::setMessage(const QString& text)
{
    message_->setText(text);
    // A shown window keeps its size by itself: it grows here to show every
    // line of a longer message (the usage is seven lines at 96 dpi). Before
    // it is shown, showing it sizes it to its contents.
    if (!isVisible())
        return;
    // The new text's height counts only once the layout has been worked out again.
    layout()->activate();
    const int needed = heightForWidth(width());
    // The window only grows here; a shorter message leaves its height as it is.
    if (needed > height())
        resize(width(), needed);
}

// Callers set the message, bar and buttons first, so that a listener to stageChanged finds the
// window already showing the new stage.
void WriterWindow::setStage(Stage stage)
{
    stage_ = stage;
    emit stageChanged(stage);
}

void WriterWindow::showButtons(bool startButton, bool cancelButton, bool closeButton)
{
    startButton_->setVisible(startButton);
    cancelButton_->setVisible(cancelButton);
    // Undoes the greying from cancel(), whether or not the button is shown.
    cancelButton_->setEnabled(true);
    closeButton_->setVisible(closeButton);
}
