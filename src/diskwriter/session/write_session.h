#pragma once

#include "diskwriter/engine/diskette_writer.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/session/command_line.h"
#include "diskwriter/session/write_preparation.h"
#include "diskwriter/session/writer_environment.h"
#include "diskwriter/terms/write_outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class DriveLock;
class KeeperLink;
class WriteJob;
enum class SessionEvent : int; // session_transitions.h
enum class SessionWords : int; // session_transitions.h

// One run of the writer, with no window: it checks, locks the drive, writes
// at once when the drive is free and verifies, and ends with an outcome and
// the sentence for the user. A front end (the window, or any other) shows
// what the session says and answers its questions; the session never
// assumes one.
//
// When another writer holds the drive, the session waits for it; once the
// drive is free it asks for the diskette for its own image, since the one
// in the drive is the one just written, and writes when told to Start.
// A writer for a drive that another writer filled with another image
// less than half an hour ago first looks at the diskette (drive_record.h):
// while it still holds that image's first track, the session asks for it
// to be swapped (NotSwapped), and reads again on Start. With nobody to ask
// (setPersonToAsk()), it does not wait for a Start after waiting, and
// refuses a diskette not swapped, unless told to overwrite.
//
// With the system's disk service, a session first asks it for the floppy
// drives, without waiting for the answer; one that finds none waits for one
// to be plugged in; one pulled out while it writes is reported as removed,
// whatever the writing made of it. While the service waits for polkit to
// ask the user for a password, the session says so (Authorising), and
// Cancel there leaves the diskette as it was.
//
// The writing runs on another thread (write_job.h), so that the front end
// stays responsive while a slow drive works; Cancel is looked at between
// chunks, and between the sectors of a chunk that a bad diskette makes the
// writer retry one sector at a time. The signals come in the session's own
// thread.
//
// Each stage offers its own choices (choicesOf()); the front end offers the
// user exactly those and passes the answer to choose(). Which event leads
// from which stage to which, and what the front ends are told on the way,
// is one table (session_transitions.h); what a stage says is in message(),
// made from the run's facts, and may change within a stage (a notice,
// "Cancelling...").
// Writing says that it writes, and shows figures, only once the writing has
// begun: while the drive is opened and the diskette looked at, the message
// stays what the stage before said, so that a refusal or the question of
// NotSwapped never follows a "Writing" that wrote nothing.
//
// A block device that the user may not open, whose keeper (drive_keeper.h)
// is there, is written by that keeper: the session hands it the checked
// image and from then on shows the keeper's session as its own (its
// stages, messages, choices, progress and result), and passes the user's
// answers to it. A keeper that declines leaves the run to this session,
// as if there were none.
class WriteSession : public QObject {
    Q_OBJECT
public:
    enum class Stage {
        NotStarted,
        FindingDrive,    // the disk service is asked which floppy drives there are
        WaitingForDrive, // no floppy drive yet: the disk service tells when one comes
        Waiting,         // another writer holds the drive
        Asking,          // the drive is free: insert the diskette for this image and Start
        NotSwapped,      // the drive still holds what was just written for another image
        Writing,         // opening the drive, then writing and verifying, on the worker thread
        Authorising,     // while writing: the disk service waits for polkit, which asks for a password
        Finished,        // result() is set
    };
    Q_ENUM(Stage)

    // What the user can answer. A front end offers each with its caption.
    enum class Choice {
        Start,
        WriteAnyway, // over the diskette that was not swapped
        Cancel,
    };
    Q_ENUM(Choice)
    // "&Start": the & marks the letter a window underlines for Alt.
    static QString captionOf(Choice choice);

    // How far writing and verifying are; `done` counts up to `total` over
    // both phases.
    struct Progress {
        WritePhase phase = WritePhase::Writing;
        qint64 done = 0;
        qint64 total = 0;
    };

    WriteSession(CommandLine commandLine, WriterEnvironment environment, QObject* parent = nullptr);
    // A session whose image and drive are settled already (a keeper's,
    // for a later writer): start() locks the drive and goes on from there.
    // Of `options`, only --overwrite counts.
    WriteSession(PreparedWrite prepared, CommandLine options, WriterEnvironment environment, QObject* parent = nullptr);
    // Stops a writing that is still under way, and waits for it.
    ~WriteSession() override;

    // Checks, locks the drive and writes or waits. Once; later calls do
    // nothing.
    void start();
    // The user's answer; one the stage does not offer now is ignored.
    void choose(Choice choice);

    // Whether a person answers the session's questions. Without one (a
    // window that closes itself when done, a terminal whose input is not
    // one), the session writes as soon as another writer frees the drive,
    // and a drive that still holds the diskette just written for another
    // image is not written, unless the command line says --overwrite: the
    // session ends with DeviceBusy and says why. By default, a person
    // answers unless the command line says --close-when-done. Set it
    // before start().
    void setPersonToAsk(bool personToAsk) { personToAsk_ = personToAsk; }
    // Whether the person answers by typing (a terminal) rather than by
    // clicking: what the questions tell them to do. Set it before start().
    void setAnswersTyped(bool typed) { answersTyped_ = typed; }

    // What a stage offers, in the order a front end lists it; an empty list
    // asks nothing.
    static QList<Choice> choicesOf(Stage stage);
    // What the current stage offers now: Cancel is no longer offered once
    // it was chosen while writing.
    QList<Choice> choices() const;
    bool offers(Choice choice) const { return choices().contains(choice); }

    Stage stage() const { return stage_; }
    QString message() const { return message_; }
    // Set once the writing has begun: after the drive was opened and the
    // diskette looked at, so never for a run that wrote nothing.
    std::optional<Progress> progress() const { return progress_; }
    // The end of the run, once the stage is Finished.
    std::optional<WriteResult> result() const { return result_; }
    // The program's exit status: the outcome, or Cancelled before the run
    // ended.
    int exitCode() const;
    // The drive and image as the user knows them (empty while the command
    // line cannot be used).
    const WriteRequest& request() const { return prepared_.request; }

signals:
    // After the stage changed; message() and choices() are already its own.
    void stageChanged(WriteSession::Stage stage);
    void messageChanged(const QString& message);
    void choicesChanged();
    void progressChanged(const WriteSession::Progress& progress);
    // Once, on entering Finished.
    void finished(const WriteResult& result);

private:
    // The one way the session moves: looks `event` up in the table
    // (session_transitions.h) and ignores it where the current stage has
    // no row for it. Otherwise `facts` sets what the row's target stage
    // needs, and the front ends hear, in this order, the message, the
    // stage and its choices (or the choices alone, when only they changed),
    // and the result on entering Finished. Whether the event had a row.
    bool apply(SessionEvent event, const std::function<void(Stage to)>& facts = {});
    // What the front ends are told, from the facts of the run.
    QString sentence(SessionWords words) const;
    // A sentence that ends or interrupts the run before the writing began,
    // with the notice that the writing never came to show (a diskette
    // unmounted): the user must know that it is no longer mounted.
    QString withUnsaidNotice(const QString& message) const;

    void askForDrives();
    void prepareAndLock(const DriveService::DriveList& serviceDrives);
    void lockAndBegin();
    bool handToKeeper();
    void dropKeeper();
    void keeperDeclined();
    void showKeeperState(int stage, const QString& message, const QList<int>& choices);
    void showKeeperProgress(int phase, qint64 done, qint64 total);
    void keeperFinished(int outcome, const QString& message);
    void keeperLost();
    AnswerWay answerWay() const;
    void lookForDrive();
    void pollLock();
    void waitFor(const QByteArray& holderImage);
    void beginWriting(bool lookFirst = true);
    void recordWrite();
    void release();
    void cancel();
    void showProgress(WritePhase phase, qint64 done, qint64 total);
    void showNotice(const QString& notice);
    void showAuthorising(bool waiting);
    void writingDone();
    void finish(const WriteResult& result);
    void settle(const WriteResult& result);

    CommandLine commandLine_;
    WriterEnvironment environment_;
    PreparedWrite prepared_;
    QByteArray lockFolder_;
    std::unique_ptr<DriveLock> lock_;
    QTimer pollTimer_;
    WriteJob* job_ = nullptr; // while writing; a child, so that it goes with the session
    bool cancelRequested_ = false;
    bool personToAsk_ = true;
    bool answersTyped_ = false;
    bool preparedAlready_ = false;
    // While a keeper is asked, and then writes: the link to it, and what
    // its session shows now.
    std::unique_ptr<KeeperLink, void (*)(KeeperLink*)> keeper_{nullptr, nullptr};
    bool keeperWrites_ = false;
    Stage keeperStage_ = Stage::NotStarted;
    QString keeperMessage_;
    QList<Choice> keeperChoices_;

    // The facts that what the session says is made of.
    QByteArray holderImage_; // the image of the writer that holds the drive
    QString notice_;         // what the job said before writing (a diskette unmounted)
    QString lockNotice_;     // the lock folder passed over for another, said at once and with the result

    Stage stage_ = Stage::NotStarted;
    QString message_; // what was said last, as sentence() made it
    std::optional<Progress> progress_;
    std::optional<WriteResult> result_;
};

Q_DECLARE_METATYPE(WriteSession::Progress)
