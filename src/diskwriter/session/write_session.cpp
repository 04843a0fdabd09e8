#include "diskwriter/session/write_session.h"

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/drives/drive_record_file.h"
#include "diskwriter/handover/keeper_link.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/messages/front_end_messages.h"
#include "diskwriter/session/diskette_image.h"
#include "diskwriter/session/write_job.h"

namespace {

using Stage = WriteSession::Stage;
using Choice = WriteSession::Choice;

// What each stage lets the user answer.
struct StageChoices {
    Stage stage;
    QList<Choice> choices;
};

const QList<StageChoices>& stageChoices()
{
    // clang-format off
    static const QList<StageChoices> table = {
        {Stage::NotStarted,      {Choice::Cancel}},
        {Stage::FindingDrive,    {Choice::Cancel}},
        {Stage::WaitingForDrive, {Choice::Cancel}},
        {Stage::Waiting,         {Choice::Cancel}},
        {Stage::Asking,          {Choice::Start, Choice::Cancel}},
        {Stage::NotSwapped,      {Choice::Start, Choice::WriteAnyway, Choice::Cancel}},
        {Stage::Writing,         {Choice::Cancel}},
        {Stage::Authorising,     {Choice::Cancel}},
        {Stage::Finished,        {}},
    };
    // clang-format on
    return table;
}

} // namespace

WriteSession::WriteSession(CommandLine commandLine, WriterEnvironment environment, QObject* parent)
    : QObject(parent),
      commandLine_(std::move(commandLine)),
      environment_(std::move(environment)),
      personToAsk_(!commandLine_.closeWhenDone)
{
    if (commandLine_.ok()) {
        // Known before the checks, for a front end's title.
        prepared_.request.imageName = imageDisplayName(commandLine_.image);
        prepared_.request.driveName = driveName(commandLine_.drive);
    }
    pollTimer_.setInterval(environment_.lockPollMilliseconds);
    connect(&pollTimer_, &QTimer::timeout, this, &WriteSession::pollLock);
}

WriteSession::WriteSession(PreparedWrite prepared, CommandLine options, WriterEnvironment environment, QObject* parent)
    : QObject(parent),
      commandLine_(std::move(options)),
      environment_(std::move(environment)),
      prepared_(std::move(prepared)),
      preparedAlready_(true)
{
    pollTimer_.setInterval(environment_.lockPollMilliseconds);
    connect(&pollTimer_, &QTimer::timeout, this, &WriteSession::pollLock);
}

WriteSession::~WriteSession()
{
    // The job cancels and waits for its writing as it goes.
    delete job_;
}

QString WriteSession::captionOf(Choice choice)
{
    switch (choice) {
    case Choice::Start:
        return caption_messages::start();
    case Choice::WriteAnyway:
        return caption_messages::writeAnyway();
    case Choice::Cancel:
        return caption_messages::cancel();
    }
    return {};
}

QList<WriteSession::Choice> WriteSession::choicesOf(Stage stage)
{
    for (const StageChoices& row : stageChoices()) {
        if (row.stage == stage)
            return row.choices;
    }
    return {};
}

QList<WriteSession::Choice> WriteSession::choices() const
{
    if (keeperWrites_)
        return stage_ == Stage::Finished ? QList<Choice>() : keeperChoices_;
    QList<Choice> offered = choicesOf(stage_);
    if (cancelRequested_)
        offered.removeAll(Choice::Cancel);
    return offered;
}

int WriteSession::exitCode() const
{
    return exitCodeOf(result_ ? result_->outcome : Outcome::Cancelled);
}

void WriteSession::start()
{
    if (stage_ != Stage::NotStarted)
        return;
    if (preparedAlready_) {
        lockAndBegin();
        return;
    }
    if (!environment_.driveService) {
        prepareAndLock(std::nullopt);
        return;
    }
    setMessage(stage_messages::findingDrive(prepared_.request));
    setStage(Stage::FindingDrive);
    askForDrives();
}

void WriteSession::askForDrives()
{
    // The answer may take long (a service being started, or one that does
    // not answer at all): the session goes on showing its stage, and
    // Cancel acts at once.
    environment_.driveService->listFloppyDrives(this, [this](const DriveService::DriveList& drives) {
        if (stage_ == Stage::FindingDrive || stage_ == Stage::WaitingForDrive)
            prepareAndLock(drives);
    });
}

void WriteSession::choose(Choice choice)
{
    if (!offers(choice))
        return;
    if (keeperWrites_) {
        // The keeper's session answers, and says what came of it.
        keeper_->choose(int(choice));
        return;
    }
    switch (choice) {
    case Choice::Start:
        // Looks at the diskette again: it may still be the one not swapped.
        beginWriting();
        return;
    case Choice::WriteAnyway:
        beginWriting(false);
        return;
    case Choice::Cancel:
        cancel();
        return;
    }
}

void WriteSession::prepareAndLock(const DriveService::DriveList& serviceDrives)
{
    prepared_ = prepareWrite(commandLine_, environment_, serviceDrives);
    if (!prepared_.ok() && prepared_.driveMayAppear && environment_.driveService) {
        if (stage_ != Stage::WaitingForDrive) {
            connect(environment_.driveService.get(), &DriveService::drivesChanged, this, &WriteSession::lookForDrive);
            setMessage(stage_messages::waitingForDrive(prepared_.request));
            setStage(Stage::WaitingForDrive);
        }
        return;
    }
    if (stage_ == Stage::WaitingForDrive)
        disconnect(environment_.driveService.get(), &DriveService::drivesChanged, this, &WriteSession::lookForDrive);
    if (!prepared_.ok()) {
        finish(*prepared_.refusal);
        return;
    }
    if (handToKeeper())
        return;
    lockAndBegin();
}

void WriteSession::lockAndBegin()
{
    if (environment_.lockFolder.isEmpty()) {
        const LockFolderChoice chosen = DriveLock::defaultFolderChoice();
        lockFolder_ = chosen.folder;
        // Said at once, and with the result.
        if (!chosen.passedOver.isEmpty()) {
            lockNotice_ = lockFolderPassedOver(chosen.passedOver, chosen.folder);
            setMessage(lockNotice_);
        }
    } else {
        lockFolder_ = environment_.lockFolder;
    }
    lock_ = std::make_unique<DriveLock>(lockFolder_, prepared_.lockKey);
    switch (lock_->tryAcquire(prepared_.request.imageName.toUtf8())) {
    case DriveLock::State::Acquired:
        beginWriting();
        return;
    case DriveLock::State::Busy:
        waitFor(lock_->holderImage());
        pollTimer_.start();
        return;
    case DriveLock::State::Free:
    case DriveLock::State::Failed:
        finish(lockRefused(prepared_.request, lock_->refusal()));
        return;
    }
}

void WriteSession::lookForDrive()
{
    if (stage_ == Stage::WaitingForDrive)
        askForDrives();
}

void WriteSession::waitFor(const QByteArray& holderImage)
{
    setMessage(stage_messages::waitingForHolder(prepared_.request, holderImage));
    if (stage_ != Stage::Waiting)
        setStage(Stage::Waiting);
}

void WriteSession::pollLock()
{
    if (stage_ != Stage::Waiting)
        return;
    switch (lock_->tryAcquire(prepared_.request.imageName.toUtf8())) {
    case DriveLock::State::Acquired:
        // The drive stays locked while the user is asked, so that no third
        // writer takes it in the meantime.
        pollTimer_.stop();
        if (!personToAsk_) {
            // Nobody can swap the diskette or click Start: write, and let
            // the look at the diskette refuse one that still holds what
            // the other writer just wrote.
            beginWriting();
            return;
        }
        setMessage(stage_messages::askingForDiskette(prepared_.request, answerWay()));
        setStage(Stage::Asking);
        return;
    case DriveLock::State::Busy:
        waitFor(lock_->holderImage());
        return;
    case DriveLock::State::Free:
    case DriveLock::State::Failed:
        pollTimer_.stop();
        finish(lockRefused(prepared_.request, lock_->refusal()));
        return;
    }
}

void WriteSession::beginWriting(bool lookFirst)
{
    // What the drive was last given, read afresh each time: the writer
    // that held the drive before records it just before it lets go.
    const OrRefusal<std::optional<DriveRecord>> read = DriveRecordFile(lockFolder_, prepared_.lockKey).read();
    if (!read.ok()) {
        releaseAndFinish(recordRefused(prepared_.request, read.refusal()));
        return;
    }
    const std::optional<DriveRecord>& last = *read;
    prepared_.request.unlessStillHolding.reset();
    prepared_.request.recordReadAt = environment_.now();
    if (lookFirst && !commandLine_.overwrite && last && last->isRecentAt(environment_.now())
        && last->isOfAnotherImage(prepared_.request.imageName))
        prepared_.request.unlessStillHolding = last;

    // What Writing says, and its figures, come once the writing has begun:
    // the job opens the drive and looks at the diskette first, and may find
    // that it must not write at all. Until then the stage says what it
    // said before.
    progress_.reset();
    notice_.clear();
    writingMessage_ = stage_messages::writing(prepared_.request);
    setStage(Stage::Writing);

    job_ = new WriteJob(prepared_.request, environment_.createIo(), environment_.mounts,
                        environment_.driveService.get(), this);
    connect(job_, &WriteJob::progressed, this, &WriteSession::showProgress);
    connect(job_, &WriteJob::noticed, this, &WriteSession::showNotice);
    connect(job_, &WriteJob::authorising, this, &WriteSession::showAuthorising);
    connect(job_, &WriteJob::finished, this, &WriteSession::writingDone);
    job_->setQuestionClosed(environment_.questionClosed);
    job_->start();
}

void WriteSession::showProgress(WritePhase phase, qint64 done, qint64 total)
{
    if (stage_ != Stage::Writing)
        return;
    // The first figures: the drive is open, and the writing begins.
    const bool writingBegins = !progress_;
    const bool verifyingBegins =
        phase == WritePhase::Verifying && (writingBegins || progress_->phase != WritePhase::Verifying);
    progress_ = Progress{phase, done, total};
    if (verifyingBegins && !cancelRequested_)
        setMessage(stage_messages::verifying(prepared_.request));
    else if (writingBegins && !cancelRequested_)
        setMessage(writingMessage_);
    emit progressChanged(*progress_);
}

void WriteSession::showNotice(const QString& notice)
{
    // Said with what Writing says, once the writing has begun.
    notice_ = notice;
    writingMessage_ = stage_messages::writingAfter(notice, prepared_.request);
    if (stage_ == Stage::Writing && progress_ && !cancelRequested_)
        setMessage(writingMessage_);
}

void WriteSession::showAuthorising(bool waiting)
{
    if (cancelRequested_)
        return;
    if (waiting && stage_ == Stage::Writing) {
        setMessage(stage_messages::authorising(prepared_.request));
        setStage(Stage::Authorising);
    } else if (!waiting && stage_ == Stage::Authorising) {
        // Before the writing has begun, "Nothing has been written yet"
        // stays true until the figures come.
        if (progress_)
            setMessage(writingMessage_);
        setStage(Stage::Writing);
    }
}

void WriteSession::writingDone()
{
    WriteResult result = job_->result();
    // Not deleted here: its signal is still being sent.
    job_->deleteLater();
    job_ = nullptr;
    // A notice that the writing never came to show (the diskette was
    // unmounted, and then not written) is said with what ends the run: the
    // user must know that it is no longer mounted.
    const auto withUnsaidNotice = [&](const QString& message) {
        return progress_ || notice_.isEmpty() ? message : notice_ + QLatin1Char(' ') + message;
    };
    if (result.stillHoldsRecorded) {
        if (cancelRequested_) {
            result = cancelledWhenAsked(prepared_.request);
        } else if (personToAsk_) {
            // The drive stays locked while the user is asked, as after
            // waiting. Said again after a Start that found it still in.
            setMessage(withUnsaidNotice(stage_messages::notSwapped(prepared_.request,
                                                                   *prepared_.request.unlessStillHolding, answerWay())),
                       Repeat::EvenIfSame);
            setStage(Stage::NotSwapped);
            return;
        }
    }
    result.message = withUnsaidNotice(result.message);
    if (result.succeeded())
        recordWrite();
    // Free the drive for the next writer at once, while the user reads the
    // result.
    releaseAndFinish(result);
}

void WriteSession::recordWrite()
{
    // Before the lock goes, so that the next writer finds it. Best effort:
    // without a record, the next writer for the drive only does not look.
    const DriveRecord record =
        DriveRecord::of(prepared_.request.imageName, prepared_.request.image, environment_.now());
    (void)DriveRecordFile(lockFolder_, prepared_.lockKey).write(record);
}

void WriteSession::releaseAndFinish(const WriteResult& result)
{
    pollTimer_.stop();
    if (lock_)
        lock_->release();
    finish(result);
}

void WriteSession::cancel()
{
    if (keeper_ && !keeperWrites_)
        dropKeeper(); // not yet taken: nothing of it goes on
    switch (stage_) {
    case Stage::Writing:
    case Stage::Authorising:
        cancelRequested_ = true;
        job_->cancel();
        setMessage(stage_messages::cancelling());
        emit choicesChanged();
        return;
    case Stage::FindingDrive:
        finish(cancelledWhileFindingDrive(prepared_.request));
        return;
    case Stage::WaitingForDrive:
        finish(cancelledWhileWaitingForDrive(prepared_.request));
        return;
    case Stage::NotStarted:
    case Stage::Waiting:
    case Stage::Asking:
    case Stage::NotSwapped:
        releaseAndFinish(stage_ == Stage::NotStarted ? cancelledBeforeStart()
                         : stage_ == Stage::Waiting  ? cancelledWhileWaiting(prepared_.request)
                                                     : cancelledWhenAsked(prepared_.request));
        return;
    case Stage::Finished:
        return;
    }
}

void WriteSession::finish(const WriteResult& result)
{
    result_ = result;
    if (!lockNotice_.isEmpty())
        result_->message = lockNotice_ + QLatin1Char(' ') + result.message;
    setMessage(result_->message);
    setStage(Stage::Finished);
    emit finished(*result_);
}

void WriteSession::setMessage(const QString& message, Repeat repeat)
{
    if (message == message_ && repeat == Repeat::OnlyIfChanged)
        return;
    message_ = message;
    emit messageChanged(message);
}

void WriteSession::setStage(Stage stage)
{
    stage_ = stage;
    emit stageChanged(stage);
    emit choicesChanged();
}

AnswerWay WriteSession::answerWay() const
{
    return answersTyped_ ? AnswerWay::Typed : AnswerWay::Clicked;
}

bool WriteSession::handToKeeper()
{
    const QByteArray socketPath = environment_.keeperSocketOf(prepared_.request.targetPath);
    if (socketPath.isEmpty())
        return false;
    std::unique_ptr<KeeperLink> link = KeeperLink::connectTo(socketPath);
    if (!link)
        return false;
    // Deleted later: the link's own signals may be what ends it.
    keeper_ = std::unique_ptr<KeeperLink, void (*)(KeeperLink*)>(link.release(),
                                                                 [](KeeperLink* gone) { gone->deleteLater(); });
    connect(keeper_.get(), &KeeperLink::accepted, this, [this] { keeperWrites_ = true; });
    connect(keeper_.get(), &KeeperLink::declined, this, &WriteSession::keeperDeclined);
    connect(keeper_.get(), &KeeperLink::stateChanged, this, &WriteSession::showKeeperState);
    connect(keeper_.get(), &KeeperLink::progressed, this, &WriteSession::showKeeperProgress);
    connect(keeper_.get(), &KeeperLink::finished, this, &WriteSession::keeperFinished);
    connect(keeper_.get(), &KeeperLink::lost, this, &WriteSession::keeperLost);
    KeeperRequest request;
    request.devicePath = prepared_.request.targetPath;
    request.imageName = prepared_.request.imageName;
    request.driveName = prepared_.request.driveName;
    request.image = prepared_.request.image;
    request.overwrite = commandLine_.overwrite;
    request.personToAsk = personToAsk_;
    request.typedAnswers = answersTyped_;
    keeper_->ask(request);
    return true;
}

void WriteSession::dropKeeper()
{
    if (keeper_)
        keeper_->disconnect(this);
    keeper_.reset();
}

void WriteSession::keeperDeclined()
{
    dropKeeper();
    if (stage_ != Stage::Finished)
        lockAndBegin();
}

void WriteSession::showKeeperState(int stage, const QString& message, const QList<int>& choices)
{
    const auto all = {Choice::Start, Choice::WriteAnyway, Choice::Cancel};
    QList<Choice> offered;
    for (const Choice choice : all) {
        if (choices.contains(int(choice)))
            offered.append(choice);
    }
    // The keeper's end comes as its result (keeperFinished).
    const auto shown = Stage(stage);
    if (shown == Stage::Finished || shown == Stage::NotStarted || stage < 0 || stage > int(Stage::Finished))
        return;
    // A stage that says nothing new keeps what the one before said.
    if (!message.isEmpty())
        setMessage(message);
    const bool choicesChange = offered != keeperChoices_;
    keeperChoices_ = offered;
    if (shown != stage_)
        setStage(shown);
    else if (choicesChange)
        emit choicesChanged();
}

void WriteSession::showKeeperProgress(int phase, qint64 done, qint64 total)
{
    if (stage_ != Stage::Writing && stage_ != Stage::Authorising)
        return;
    progress_ =
        Progress{phase == int(WritePhase::Verifying) ? WritePhase::Verifying : WritePhase::Writing, done, total};
    emit progressChanged(*progress_);
}

void WriteSession::keeperFinished(int outcome, const QString& message)
{
    dropKeeper();
    const auto ended = outcome >= 0 && outcome <= int(Outcome::NotAllowed) ? Outcome(outcome) : Outcome::WriteError;
    finish({ended, message});
}

void WriteSession::keeperLost()
{
    const bool wrote = keeperWrites_;
    dropKeeper();
    if (stage_ == Stage::Finished)
        return;
    if (!wrote) {
        // Gone before it took the request: the run is this session's.
        lockAndBegin();
        return;
    }
    finish(keeper_messages::keeperLost(prepared_.request, progress_.has_value()));
}
