#include "diskwriter/session/write_session.h"

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/drives/drive_record_file.h"
#include "diskwriter/handover/keeper_link.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/messages/front_end_messages.h"
#include "diskwriter/session/diskette_image.h"
#include "diskwriter/session/session_transitions.h"
#include "diskwriter/session/write_job.h"

#include <array>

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

// What Cancel ends a run with in each stage before the writing.
struct StageCancelled {
    Stage stage;
    WriteResult (*result)(const WriteRequest& request);
};

// clang-format off
constexpr std::array<StageCancelled, 6> stageCancelled = {{
    {Stage::NotStarted,      [](const WriteRequest&) { return cancelledBeforeStart(); }},
    {Stage::FindingDrive,    cancelledWhileFindingDrive},
    {Stage::WaitingForDrive, cancelledWhileWaitingForDrive},
    {Stage::Waiting,         cancelledWhileWaiting},
    {Stage::Asking,          cancelledWhenAsked},
    {Stage::NotSwapped,      cancelledWhenAsked},
}};
// clang-format on

WriteResult cancelledIn(Stage stage, const WriteRequest& request)
{
    for (const StageCancelled& row : stageCancelled) {
        if (row.stage == stage)
            return row.result(request);
    }
    return cancelledBeforeStart();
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
    apply(SessionEvent::AskForDrives);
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
        if (apply(SessionEvent::DriveMayAppear))
            connect(environment_.driveService.get(), &DriveService::drivesChanged, this, &WriteSession::lookForDrive);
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
            apply(SessionEvent::LockFolderPassedOver);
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
    // Connected on entering WaitingForDrive; a Cancel there leaves it so.
    if (stage_ == Stage::WaitingForDrive)
        askForDrives();
}

void WriteSession::waitFor(const QByteArray& holderImage)
{
    apply(SessionEvent::DriveHeld, [&](Stage) { holderImage_ = holderImage; });
}

void WriteSession::pollLock()
{
    // A timeout already on its way when the waiting ended.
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
        apply(SessionEvent::DriveFreed);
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
        release();
        finish(recordRefused(prepared_.request, read.refusal()));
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
    // that it must not write at all.
    if (!apply(SessionEvent::WritingOpens, [this](Stage) {
            progress_.reset();
            notice_.clear();
        }))
        return;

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
    // The first figures: the drive is open, and the writing begins.
    const bool writingBegins = !progress_;
    const bool verifyingBegins =
        phase == WritePhase::Verifying && (writingBegins || progress_->phase != WritePhase::Verifying);
    const SessionEvent event = verifyingBegins ? SessionEvent::VerifyingBegins
                               : writingBegins ? SessionEvent::WritingBegins
                                               : SessionEvent::MoreFigures;
    if (apply(event, [&](Stage) { progress_ = Progress{phase, done, total}; }))
        emit progressChanged(*progress_);
}

void WriteSession::showNotice(const QString& notice)
{
    // Said with what Writing says, once the writing has begun.
    apply(SessionEvent::Noticed, [&](Stage) { notice_ = notice; });
}

void WriteSession::showAuthorising(bool waiting)
{
    // "Cancelling..." stays until the writing has stopped.
    if (cancelRequested_)
        return;
    apply(waiting ? SessionEvent::AuthorisingBegins : SessionEvent::AuthorisingEnds);
}

void WriteSession::writingDone()
{
    WriteResult result = job_->result();
    // Not deleted here: its signal is still being sent.
    job_->deleteLater();
    job_ = nullptr;
    if (result.stillHoldsRecorded) {
        if (cancelRequested_) {
            result = cancelledWhenAsked(prepared_.request);
        } else if (personToAsk_) {
            // The drive stays locked while the user is asked, as after
            // waiting.
            apply(SessionEvent::StillHeld);
            return;
        }
    }
    result.message = withUnsaidNotice(result.message);
    if (result.succeeded())
        recordWrite();
    // Free the drive for the next writer at once, while the user reads the
    // result.
    release();
    finish(result);
}

QString WriteSession::withUnsaidNotice(const QString& message) const
{
    return progress_ || notice_.isEmpty() ? message : notice_ + QLatin1Char(' ') + message;
}

void WriteSession::recordWrite()
{
    // Before the lock goes, so that the next writer finds it. Best effort:
    // without a record, the next writer for the drive only does not look.
    const DriveRecord record =
        DriveRecord::of(prepared_.request.imageName, prepared_.request.image, environment_.now());
    (void)DriveRecordFile(lockFolder_, prepared_.lockKey).write(record);
}

void WriteSession::release()
{
    pollTimer_.stop();
    if (lock_)
        lock_->release();
}

void WriteSession::cancel()
{
    if (keeper_ && !keeperWrites_)
        dropKeeper(); // not yet taken: nothing of it goes on
    const Stage from = stage_;
    apply(SessionEvent::Cancel, [&](Stage to) {
        if (to == Stage::Finished) {
            release();
            settle(cancelledIn(from, prepared_.request));
            return;
        }
        // The writing stops after the current chunk, and then ends the run.
        cancelRequested_ = true;
        job_->cancel();
    });
}

void WriteSession::finish(const WriteResult& result)
{
    apply(SessionEvent::Ended, [&](Stage) { settle(result); });
}

void WriteSession::settle(const WriteResult& result)
{
    result_ = result;
    if (!lockNotice_.isEmpty())
        result_->message = lockNotice_ + QLatin1Char(' ') + result.message;
}

bool WriteSession::apply(SessionEvent event, const std::function<void(Stage to)>& facts)
{
    using session_transitions::Target;
    const session_transitions::Transition* row = session_transitions::find(stage_, event);
    if (!row)
        return false;
    const QList<Choice> offeredBefore = choices();
    const Stage to = row->to.kind == Target::Kind::To             ? row->to.stage
                     : row->to.kind == Target::Kind::KeepersStage ? keeperStage_
                                                                  : stage_;
    if (facts)
        facts(to);
    // Once Cancel was chosen while writing, "Cancelling..." stays until the
    // run ends.
    const bool cancelling = cancelRequested_ && row->words != SessionWords::Cancelling && to != Stage::Finished;
    const QString said = cancelling ? message_ : sentence(row->words);
    if (said != message_ || row->words == SessionWords::NotSwapped) {
        message_ = said;
        emit messageChanged(message_);
    }
    if (to != stage_) {
        stage_ = to;
        emit stageChanged(stage_);
        emit choicesChanged();
    } else if (choices() != offeredBefore) {
        emit choicesChanged();
    }
    if (stage_ == Stage::Finished)
        emit finished(*result_);
    return true;
}

QString WriteSession::sentence(SessionWords words) const
{
    const WriteRequest& request = prepared_.request;
    switch (words) {
    case SessionWords::Kept:
        return message_;
    case SessionWords::FindingDrive:
        return stage_messages::findingDrive(request);
    case SessionWords::WaitingForDrive:
        return stage_messages::waitingForDrive(request);
    case SessionWords::LockFolderPassedOver:
        return lockNotice_;
    case SessionWords::WaitingForHolder:
        return stage_messages::waitingForHolder(request, holderImage_);
    case SessionWords::AskingForDiskette:
        return stage_messages::askingForDiskette(request, answerWay());
    case SessionWords::NotSwapped:
        return withUnsaidNotice(stage_messages::notSwapped(request, *request.unlessStillHolding, answerWay()));
    case SessionWords::Writing:
        return notice_.isEmpty() ? stage_messages::writing(request) : stage_messages::writingAfter(notice_, request);
    case SessionWords::WritingOnceBegun:
        return progress_ ? sentence(SessionWords::Writing) : message_;
    case SessionWords::Verifying:
        return stage_messages::verifying(request);
    case SessionWords::Authorising:
        return stage_messages::authorising(request);
    case SessionWords::Cancelling:
        return stage_messages::cancelling();
    case SessionWords::Result:
        return result_->message;
    case SessionWords::Keepers:
        return keeperMessage_.isEmpty() ? message_ : keeperMessage_;
    }
    return message_;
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
    // The keeper's end comes as its result (keeperFinished).
    const auto shown = Stage(stage);
    if (shown == Stage::Finished || shown == Stage::NotStarted || stage < 0 || stage > int(Stage::Finished))
        return;
    const auto all = {Choice::Start, Choice::WriteAnyway, Choice::Cancel};
    QList<Choice> offered;
    for (const Choice choice : all) {
        if (choices.contains(int(choice)))
            offered.append(choice);
    }
    keeperStage_ = shown; // where the table's row leads
    apply(SessionEvent::KeeperShows, [&](Stage) {
        keeperMessage_ = message;
        keeperChoices_ = offered;
    });
}

void WriteSession::showKeeperProgress(int phase, qint64 done, qint64 total)
{
    const WritePhase shown = phase == int(WritePhase::Verifying) ? WritePhase::Verifying : WritePhase::Writing;
    if (apply(SessionEvent::KeeperFigures, [&](Stage) { progress_ = Progress{shown, done, total}; }))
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
