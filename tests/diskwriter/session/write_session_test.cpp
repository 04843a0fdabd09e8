// The write session with no window, as any front end sees it: the stages,
// messages and progress it reports in order, the choices each stage offers
// (an answer it does not offer changes nothing), Cancel when asked, which
// frees the drive, and a session that goes while it writes, which stops
// the writing and leaves no diskette that boots. A drive that still holds
// the diskette just written for another image is not written until it is
// swapped (or the user says to write anyway), and without a person to ask
// it is refused; the record behind that is refused as a lock file is. The
// table that the stages change by has one way per event in a stage, and
// Cancel ends every stage.

#include "diskwriter/drives/drive_lock.h"
#include "diskwriter/drives/drive_record_file.h"
#include "diskwriter/messages/failure_messages.h"
#include "diskwriter/session/session_transitions.h"
#include "diskwriter/session/write_session.h"
#include "diskwriter_fixture.h"
#include "fake_drive_service.h"
#include "faulty_target_io.h"
#include "session_test_terms.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// What a front end saw of a session, in order.
struct Seen {
    QList<Stage> stages;
    QList<QList<Choice>> choices; // what each stage offered on entering it
    QStringList said;             // and what it said
    QStringList messages;
    QList<WriteSession::Progress> progress;

    explicit Seen(WriteSession& session)
    {
        QObject::connect(&session, &WriteSession::stageChanged, [this, &session](Stage stage) {
            stages.append(stage);
            choices.append(session.choices());
            said.append(session.message());
        });
        QObject::connect(&session, &WriteSession::messageChanged,
                         [this](const QString& message) { messages.append(message); });
        QObject::connect(&session, &WriteSession::progressChanged,
                         [this](const WriteSession::Progress& figures) { progress.append(figures); });
    }
};

// A session held at its first data write until the gate opens.
std::unique_ptr<WriteSession> gatedSession(const WriterSandbox& box, const QByteArrayList& arguments,
                                           const std::shared_ptr<WriteGate>& gate)
{
    WriterEnvironment environment = box.environment();
    environment.makeIo = [gate] {
        auto io = std::make_unique<FaultyTargetIo>();
        io->beforeWrite = [gate](qint64 offset) { gate->wait(offset); };
        return io;
    };
    return std::make_unique<WriteSession>(parseCommandLine(arguments), environment);
}

// A file by its name's bytes, which need not be valid in the local
// encoding.
bool writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    std::FILE* file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    return std::fclose(file) == 0 && written;
}

QByteArray readBytes(const QByteArray& path)
{
    QByteArray bytes;
    if (std::FILE* file = std::fopen(path.constData(), "rb")) {
        char buffer[65536];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, qsizetype(got));
        std::fclose(file);
    }
    return bytes;
}

} // namespace

class WriteSessionTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void reportsEachStepInOrder_data();
    void reportsEachStepInOrder();
    void targetIsWrittenByTheBytesOfItsName();
    void answersNotOfferedChangeNothing();
    void everyStageHasOneWayPerEventAndCancelEndsIt_data();
    void figuresHeardAfterCancelLeaveItSaid_data();
    void figuresHeardAfterCancelLeaveItSaid();
    void everyStageHasOneWayPerEventAndCancelEndsIt();
    void cancelWhenAskedFreesTheDrive();
    void waitingForAPasswordIsShownAndCancelTouchesNothing_data();
    void waitingForAPasswordIsShownAndCancelTouchesNothing();
    void goingWhileWritingStopsTheWriting();
    void disketteNotSwappedIsAskedFor_data();
    void disketteNotSwappedIsAskedFor();
    void questionsSayWhatCanBeDoneWhereTheyAreAnswered_data();
    void questionsSayWhatCanBeDoneWhereTheyAreAnswered();
    void asksOnlyForARecentOtherImage_data();
    void asksOnlyForARecentOtherImage();
    void withNobodyToAskRefusesUnlessOverwrite_data();
    void withNobodyToAskRefusesUnlessOverwrite();
    void recordPlantedAtItsPathIsRefused_data();
    void recordPlantedAtItsPathIsRefused();
    void timeIsShownInTheUsersFormat_data();
    void timeIsShownInTheUsersFormat();
    void unmountedButNotWrittenSaysSo_data();
    void unmountedButNotWrittenSaysSo();

private:
    // The drive as a block device holding a diskette that the desktop
    // mounted on insertion, which `service` unmounts; mountDiskette()
    // mounts it again.
    WriterEnvironment mountedDrive(const std::shared_ptr<FakeDriveService>& service, int openError = 0) const;
    bool mountDiskette() const
    {
        return writeFile(box_->path(QStringLiteral("mountinfo")),
                         "36 25 8:16 / /media/user/FLOPPY rw - vfat /dev/sdb rw\n");
    }
    QString unmountedNotice() const
    {
        return QStringLiteral("The diskette in drive A: (%1) was unmounted from /media/user/FLOPPY so that it could "
                              "be written.")
            .arg(box_->path(QStringLiteral("drive.img")));
    }
    // Runs a session at the time `at` until it finishes or asks.
    std::unique_ptr<WriteSession> writeAt(const QByteArrayList& arguments, const QDateTime& at,
                                          std::optional<bool> personToAsk = std::nullopt,
                                          const std::optional<WriterEnvironment>& in = std::nullopt) const;
    QByteArray drive() const { return box_->nativePath(QStringLiteral("drive.img")); }
    QByteArray recordPath() const
    {
        return DriveRecordFile(box_->nativePath(QStringLiteral("locks")), DriveLock::keyFor(drive())).path();
    }

    std::unique_ptr<WriterSandbox> box_;
    QByteArray disk0_;
    QByteArray disk1_;
    QByteArray image0_ = imageBytes(mb144, 0);
    QByteArray image1_ = imageBytes(mb144, 1);
    QByteArray blank_ = QByteArray(mb144, '\xf6'); // a formatted diskette's filler
};

void WriteSessionTest::init()
{
    // The record's time is shown the same way wherever the test runs.
    QLocale::setDefault(QLocale::c());
    box_ = std::make_unique<WriterSandbox>();
    QVERIFY(box_->isValid());
    disk0_ = box_->nativePath(QStringLiteral("DISK0.DSK"));
    disk1_ = box_->nativePath(QStringLiteral("DISK1.DSK"));
    QVERIFY(writeFile(QFile::decodeName(disk0_), image0_));
    QVERIFY(writeFile(QFile::decodeName(disk1_), image1_));
    QVERIFY(writeFile(box_->path(QStringLiteral("drive.img")), imageBytes(mb144, 5)));
    QVERIFY(box_->writeSettings("A=drive.img\n"));
}

void WriteSessionTest::reportsEachStepInOrder_data()
{
    QTest::addColumn<bool>("mounted"); // the diskette is mounted, and the disk service unmounts it

    QTest::newRow("free drive") << false;
    QTest::newRow("unmounted first") << true;
}

void WriteSessionTest::reportsEachStepInOrder()
{
    QFETCH(bool, mounted);

    const QString drive = box_->path(QStringLiteral("drive.img"));
    WriterEnvironment environment = box_->environment();
    const auto service = std::make_shared<FakeDriveService>();
    // What Writing says comes once the writing has begun: after the notice
    // of the unmount, with it.
    QStringList messages;
    QList<Stage> stages{Stage::Writing, Stage::Finished};
    if (!mounted)
        messages.append(QStringLiteral("Writing DISK0.DSK to drive A: (%1). Do not take the diskette out.").arg(drive));
    if (mounted) {
        // With a service, it is asked for the drives first.
        messages.prepend(QStringLiteral("Looking for the floppy drive for drive A:."));
        stages.prepend(Stage::FindingDrive);
        environment = mountedDrive(service);
        QVERIFY(mountDiskette());
        messages.append(unmountedNotice() + QStringLiteral(" Writing DISK0.DSK now. Do not take the diskette out."));
    }
    messages.append(QStringLiteral("Verifying DISK0.DSK on drive A: (%1): reading every byte back.").arg(drive));
    WriteSession session(parseCommandLine({disk0_, "A:"}), environment);
    const Seen seen(session);
    QSignalSpy finished(&session, &WriteSession::finished);
    QCOMPARE(session.choices(), QList<Choice>{Choice::Cancel});
    session.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, timeout);

    QCOMPARE(seen.stages, stages);
    QList<QList<Choice>> choices(stages.size() - 1, {Choice::Cancel});
    choices.append(QList<Choice>{});
    QCOMPARE(seen.choices, choices);
    QCOMPARE(seen.messages.mid(0, seen.messages.size() - 1), messages);
    QCOMPARE(seen.messages.last(), session.result()->message);
    QVERIFY2(session.result()->succeeded(), qPrintable(session.message()));
    QCOMPARE(session.exitCode(), 0);
    QCOMPARE(finished.first().first().value<WriteResult>().message, session.message());

    // The figures run from 0 to the end over both phases, writing first.
    QVERIFY(seen.progress.size() > 2);
    QCOMPARE(seen.progress.first().done, 0);
    QCOMPARE(seen.progress.last().done, 2 * mb144);
    QCOMPARE(seen.progress.last().phase, WritePhase::Verifying);
    for (qsizetype i = 1; i < seen.progress.size(); ++i) {
        QCOMPARE(seen.progress.at(i).total, 2 * mb144);
        QVERIFY(seen.progress.at(i).done >= seen.progress.at(i - 1).done);
        QVERIFY(seen.progress.at(i).phase >= seen.progress.at(i - 1).phase);
    }
    QCOMPARE(service->unmountRequests.load(), mounted ? 1 : 0);
    QVERIFY(fileBytes(drive) == image0_);
}

void WriteSessionTest::targetIsWrittenByTheBytesOfItsName()
{
    // A drive file named in Windows-1252, as a CD's settings spell it: the
    // writing thread gets the very bytes, and the user reads the name.
    const QByteArray target = box_->nativePath(QStringLiteral("drive")) + "\xe9.img";
    QVERIFY(writeBytes(target, imageBytes(mb144, 5)));
    QVERIFY(box_->writeSettings("A=" + target + "\n"));
    WriteSession session(parseCommandLine({disk0_, "A:"}), box_->environment());
    session.start();
    QTRY_COMPARE_WITH_TIMEOUT(session.stage(), Stage::Finished, timeout);
    QVERIFY2(session.result()->succeeded(), qPrintable(session.message()));
    QVERIFY2(session.message().contains(box_->path(QStringLiteral("drive\u00e9.img"))), qPrintable(session.message()));
    QVERIFY(readBytes(target) == image0_);
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == imageBytes(mb144, 5));
}

void WriteSessionTest::answersNotOfferedChangeNothing()
{
    const auto gate = std::make_shared<WriteGate>();
    const auto first = gatedSession(*box_, {disk0_, "A:"}, gate);
    first->start();
    QTRY_VERIFY_WITH_TIMEOUT(gate->reached(), timeout);

    // Waiting for the drive: Start is not offered, and does not write.
    WriteSession second(parseCommandLine({disk1_, "A:"}), box_->environment());
    second.start();
    QCOMPARE(second.stage(), Stage::Waiting);
    QCOMPARE(second.choices(), QList<Choice>{Choice::Cancel});
    second.choose(Choice::Start);
    QCOMPARE(second.stage(), Stage::Waiting);

    // Writing: Start again changes nothing; Cancel is taken once, and then
    // no longer offered while the writing stops.
    QSignalSpy choicesChanged(first.get(), &WriteSession::choicesChanged);
    QSignalSpy messageChanged(first.get(), &WriteSession::messageChanged);
    first->choose(Choice::Start);
    QCOMPARE(choicesChanged.size(), 0);
    QCOMPARE(messageChanged.size(), 0);
    first->choose(Choice::Cancel);
    QCOMPARE(first->stage(), Stage::Writing);
    QCOMPARE(first->message(), QStringLiteral("Cancelling..."));
    QVERIFY(first->choices().isEmpty());
    QCOMPARE(WriteSession::choicesOf(Stage::Writing), QList<Choice>{Choice::Cancel});
    QCOMPARE(choicesChanged.size(), 1);
    first->choose(Choice::Cancel);
    QCOMPARE(choicesChanged.size(), 1);
    QCOMPARE(messageChanged.size(), 1);

    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(first->stage(), Stage::Finished, timeout);
    QCOMPARE(first->exitCode(), int(Outcome::Cancelled));
    QVERIFY2(first->message().contains(QLatin1String("will not boot")), qPrintable(first->message()));
    second.choose(Choice::Cancel);
    QCOMPARE(second.stage(), Stage::Finished);
}

void WriteSessionTest::everyStageHasOneWayPerEventAndCancelEndsIt_data()
{
    QTest::addColumn<Stage>("stage");

    const QMetaEnum stages = QMetaEnum::fromType<Stage>();
    for (int i = 0; i < stages.keyCount(); ++i)
        QTest::newRow(stages.key(i)) << Stage(stages.value(i));
}

void WriteSessionTest::everyStageHasOneWayPerEventAndCancelEndsIt()
{
    QFETCH(Stage, stage);
    namespace st = session_transitions;

    // One row at most for each event in a stage: a second would never be
    // taken.
    for (const st::Transition& row : st::table) {
        if (!row.from.contains(stage))
            continue;
        QCOMPARE(st::find(stage, row.event), &row);
    }

    // Nothing leaves the end, and nothing is said after it.
    const st::Transition* cancel = st::find(stage, SessionEvent::Cancel);
    if (stage == Stage::Finished) {
        for (const st::Transition& row : st::table)
            QVERIFY(!row.from.contains(stage));
        return;
    }
    // Cancel ends the run at once, or stops the writing, which then ends
    // it.
    QVERIFY(cancel);
    if (cancel->to.kind == st::Target::Kind::Stays) {
        QCOMPARE(cancel->words, SessionWords::Cancelling);
        const st::Transition* ended = st::find(stage, SessionEvent::Ended);
        QVERIFY(ended);
        QCOMPARE(ended->to.kind, st::Target::Kind::To);
        QCOMPARE(ended->to.stage, Stage::Finished);
    } else {
        QCOMPARE(cancel->to.kind, st::Target::Kind::To);
        QCOMPARE(cancel->to.stage, Stage::Finished);
    }

    // A session of its own comes to the stage, not only a keeper's that
    // it shows.
    QList<Stage> reached{Stage::NotStarted};
    for (qsizetype next = 0; next < reached.size(); ++next) {
        for (const st::Transition& row : st::table) {
            if (row.from.contains(reached.at(next)) && row.to.kind == st::Target::Kind::To
                && !reached.contains(row.to.stage))
                reached.append(row.to.stage);
        }
    }
    QVERIFY2(reached.contains(stage), "no row leads to it");
    QVERIFY(!WriteSession::choicesOf(stage).isEmpty());
}

void WriteSessionTest::figuresHeardAfterCancelLeaveItSaid_data()
{
    QTest::addColumn<bool>("reading"); // held while reading back, else at the first write
    QTest::addColumn<WritePhase>("lastHeard");

    QTest::newRow("writing") << false << WritePhase::Writing;
    QTest::newRow("verifying") << true << WritePhase::Verifying;
}

void WriteSessionTest::figuresHeardAfterCancelLeaveItSaid()
{
    QFETCH(bool, reading);
    QFETCH(WritePhase, lastHeard);

    // The writing thread is held just after it sent figures (for a write,
    // its first; for reading back, those of the first chunk read), and the
    // user cancels before the session has heard them.
    struct Hold {
        std::atomic_bool reached{false};
        std::atomic_bool released{false};
        void at()
        {
            if (reached.exchange(true))
                return;
            for (int step = 0; step < timeout && !released.load(); ++step)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const auto hold = std::make_shared<Hold>();
    WriterEnvironment environment = box_->environment();
    environment.makeIo = [hold, reading] {
        auto io = std::make_unique<FaultyTargetIo>();
        if (reading)
            io->beforeRead = [hold](qint64 offset) {
                if (offset > 0)
                    hold->at();
            };
        else
            io->beforeWrite = [hold](qint64) { hold->at(); };
        return io;
    };
    WriteSession session(parseCommandLine({disk0_, "A:"}), environment);
    session.start();
    QCOMPARE(session.stage(), Stage::Writing);
    // Without handling events, so that the figures stay unheard.
    for (int step = 0; step < timeout && !hold->reached.load(); ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QVERIFY(hold->reached.load());
    QVERIFY(!session.progress());

    const Seen seen(session);
    session.choose(Choice::Cancel);
    hold->released = true;
    QTRY_COMPARE_WITH_TIMEOUT(session.stage(), Stage::Finished, timeout);
    QVERIFY(!seen.progress.isEmpty());
    QCOMPARE(seen.progress.last().phase, lastHeard);
    QCOMPARE(seen.messages, (QStringList{QStringLiteral("Cancelling..."), session.message()}));
    QCOMPARE(session.exitCode(), int(Outcome::Cancelled));
}

void WriteSessionTest::cancelWhenAskedFreesTheDrive()
{
    const auto gate = std::make_shared<WriteGate>();
    const auto first = gatedSession(*box_, {disk0_, "A:"}, gate);
    first->start();
    QTRY_VERIFY_WITH_TIMEOUT(gate->reached(), timeout);
    WriteSession second(parseCommandLine({disk1_, "A:"}), box_->environment());
    second.start();
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(second.stage(), Stage::Asking, timeout);
    QCOMPARE(second.choices(), (QList<Choice>{Choice::Start, Choice::Cancel}));

    second.choose(Choice::Cancel);
    QCOMPARE(second.stage(), Stage::Finished);
    QCOMPARE(second.exitCode(), int(Outcome::Cancelled));
    QCOMPARE(second.message(), QStringLiteral("Cancelled. Nothing was written to drive A:."));
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);

    // The lock went with the answer: the next writer does not wait (for a
    // drive that now holds a blank diskette).
    QVERIFY(writeFile(box_->path(QStringLiteral("drive.img")), blank_));
    WriteSession third(parseCommandLine({disk1_, "A:"}), box_->environment());
    third.start();
    QCOMPARE(third.stage(), Stage::Writing);
    QTRY_COMPARE_WITH_TIMEOUT(third.stage(), Stage::Finished, timeout);
    QVERIFY2(third.result()->succeeded(), qPrintable(third.message()));
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image1_);
}

void WriteSessionTest::waitingForAPasswordIsShownAndCancelTouchesNothing_data()
{
    QTest::addColumn<bool>("cancel"); // Cancel while the password is asked for; else it is given

    QTest::newRow("password given") << false;
    QTest::newRow("Cancel") << true;
}

void WriteSessionTest::waitingForAPasswordIsShownAndCancelTouchesNothing()
{
    QFETCH(bool, cancel);

    const QString drive = box_->path(QStringLiteral("drive.img"));
    const QByteArray old = fileBytes(drive);
    const auto answer = std::make_shared<std::atomic_bool>(false); // the user gave the password
    WriterEnvironment environment = box_->environment();
    environment.driveService = std::make_shared<FakeDriveService>();
    environment.makeIo = [answer] {
        auto io = std::make_unique<FaultyTargetIo>();
        // The device is opened through the service, whose answer waits for
        // the user: it never comes unless the test gives it.
        io->whileOpening = [answer](const ServiceWait& wait) {
            wait.asking(true);
            while (!wait.cancelled() && !answer->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            wait.asking(false);
        };
        return io;
    };
    WriteSession session(parseCommandLine({disk0_, "A:"}), environment);
    const Seen seen(session);
    session.start();
    QTRY_COMPARE_WITH_TIMEOUT(session.stage(), Stage::Authorising, timeout);
    QCOMPARE(session.message(), QStringLiteral("Waiting for authorisation to use drive A: (%1). Give an "
                                               "administrator's password where the system asks for it. Nothing "
                                               "has been written yet.")
                                    .arg(drive));
    QCOMPARE(session.choices(), QList<Choice>{Choice::Cancel});

    QList<Stage> stages{Stage::FindingDrive, Stage::Writing, Stage::Authorising};
    if (cancel) {
        session.choose(Choice::Cancel);
        QCOMPARE(session.message(), QStringLiteral("Cancelling..."));
        stages.append(Stage::Finished);
    } else {
        *answer = true;
        stages += {Stage::Writing, Stage::Finished};
    }
    // Without Cancel acted on, the wait above would never end.
    QTRY_COMPARE_WITH_TIMEOUT(session.stage(), Stage::Finished, timeout);
    QCOMPARE(seen.stages, stages);
    // Only once the answer came and the writing began does it say that it
    // writes; until then, that nothing has been written yet.
    const QString writing =
        QStringLiteral("Writing DISK0.DSK to drive A: (%1). Do not take the diskette out.").arg(drive);
    QCOMPARE(seen.messages.count(writing), cancel ? 0 : 1);
    if (!cancel) {
        QVERIFY(seen.messages.indexOf(writing) > 0
                && seen.messages.at(seen.messages.indexOf(writing) - 1)
                       .startsWith(QLatin1String("Waiting for authorisation to use drive A:")));
        // Back in Writing once the answer came, before the figures.
        QVERIFY2(seen.said.at(3).startsWith(QLatin1String("Waiting for authorisation to use drive A:")),
                 qPrintable(seen.said.at(3)));
    }
    if (cancel) {
        QCOMPARE(session.exitCode(), int(Outcome::Cancelled));
        QVERIFY2(session.message().endsWith(QStringLiteral("was cancelled. Nothing was written.")),
                 qPrintable(session.message()));
        QVERIFY(fileBytes(drive) == old);
    } else {
        QVERIFY2(session.result()->succeeded(), qPrintable(session.message()));
        QVERIFY(fileBytes(drive) == image0_);
    }
}

void WriteSessionTest::goingWhileWritingStopsTheWriting()
{
    const auto gate = std::make_shared<WriteGate>();
    auto session = gatedSession(*box_, {disk0_, "A:"}, gate);
    session->start();
    QTRY_VERIFY_WITH_TIMEOUT(gate->reached(), timeout);

    // The gate opens only once the session is on its way out: the writing
    // then sees the cancel at the next chunk, and the session waits for it.
    std::thread opener([gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        gate->open();
    });
    session.reset();
    opener.join();

    const QByteArray written = fileBytes(box_->path(QStringLiteral("drive.img")));
    QVERIFY(written.left(512) == QByteArray(512, '\0'));
    QVERIFY(written != image0_);
}

namespace {

// When Disk #0 was written in these tests: "10:42" on the screen.
const QDateTime disk0Time(QDate(2026, 12, 24), QTime(10, 42, 31));

} // namespace

WriterEnvironment WriteSessionTest::mountedDrive(const std::shared_ptr<FakeDriveService>& service, int openError) const
{
    WriterEnvironment environment = box_->environment();
    QDir(box_->path(QStringLiteral("sys/dev/block"))).mkpath(QStringLiteral("8:16"));
    writeFile(box_->path(QStringLiteral("sys/dev/block/8:16/size")), "2880\n");
    service->unmountAnswer = {ServiceAnswer::Done, {"/media/user/FLOPPY"}, {}};
    service->onUnmount = [mountInfo = box_->path(QStringLiteral("mountinfo"))] { writeFile(mountInfo, {}); };
    environment.driveService = service;
    environment.makeIo = pretendingBlockDevice({8, 16}, mb144, openError);
    return environment;
}

std::unique_ptr<WriteSession> WriteSessionTest::writeAt(const QByteArrayList& arguments, const QDateTime& at,
                                                        std::optional<bool> personToAsk,
                                                        const std::optional<WriterEnvironment>& in) const
{
    WriterEnvironment environment = in ? *in : box_->environment();
    environment.clock = [at] { return at; };
    auto session = std::make_unique<WriteSession>(parseCommandLine(arguments), environment);
    if (personToAsk)
        session->setPersonToAsk(*personToAsk);
    session->start();
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(session->stage() == Stage::Finished || session->stage() == Stage::NotSwapped, timeout);
    }();
    return session;
}

void WriteSessionTest::disketteNotSwappedIsAskedFor_data()
{
    QTest::addColumn<Choice>("answer");
    // What of Disk #0's first track the diskette swapped in before the
    // answer holds in its place: "" (not swapped), "all" of it a blank
    // diskette's filler, or "the last sector" only, after a boot sector
    // like Disk #0's.
    QTest::addColumn<QByteArray>("swapped");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("written"); // "image0", "image1" or "swapped"

    QTest::newRow("Start once swapped") << Choice::Start << QByteArray("all") << 0 << QByteArray("image1");
    QTest::newRow("Start once swapped for one with the same boot sector")
        << Choice::Start << QByteArray("the last sector") << 0 << QByteArray("image1");
    QTest::newRow("Write anyway") << Choice::WriteAnyway << QByteArray() << 0 << QByteArray("image1");
    QTest::newRow("Cancel") << Choice::Cancel << QByteArray() << int(Outcome::Cancelled) << QByteArray("image0");
    QTest::newRow("Cancel once swapped") << Choice::Cancel << QByteArray("all") << int(Outcome::Cancelled)
                                         << QByteArray("swapped");
}

void WriteSessionTest::disketteNotSwappedIsAskedFor()
{
    QFETCH(Choice, answer);
    QFETCH(QByteArray, swapped);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, written);

    const auto first = writeAt({disk0_, "A:"}, disk0Time);
    QVERIFY2(first->result()->succeeded(), qPrintable(first->message()));

    // Five minutes later, Disk #1 into the same drive, still holding Disk #0.
    WriterEnvironment environment = box_->environment();
    environment.clock = [] { return disk0Time.addSecs(300); };
    WriteSession second(parseCommandLine({disk1_, "A:"}), environment);
    const Seen seen(second);
    second.start();
    QTRY_COMPARE_WITH_TIMEOUT(second.stage(), Stage::NotSwapped, timeout);
    const QString question = QStringLiteral("Drive A: still holds DISK0.DSK, written at 10:42. Take it out, insert a "
                                            "blank formatted diskette for DISK1.DSK and click Start.");
    QCOMPARE(second.message(), question);
    QCOMPARE(second.choices(), (QList<Choice>{Choice::Start, Choice::WriteAnyway, Choice::Cancel}));
    QVERIFY(!second.progress());
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);

    // Start with the diskette still in: it looks again, and asks again.
    second.choose(Choice::Start);
    QTRY_COMPARE_WITH_TIMEOUT(seen.stages.size(), 4, timeout);
    QCOMPARE(seen.stages, (QList<Stage>{Stage::Writing, Stage::NotSwapped, Stage::Writing, Stage::NotSwapped}));
    QCOMPARE(second.message(), question);
    // Nothing was written: it never said it was writing, and it says its
    // question again after each look.
    QCOMPARE(seen.messages, (QStringList{question, question}));
    QVERIFY(seen.progress.isEmpty());
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);

    // What tells a swap is the first track alone (9216 bytes on a 1.44 MB
    // diskette), all of it: here nothing else changes.
    const qsizetype from = swapped == "the last sector" ? 9216 - 512 : 0;
    const QByteArray swappedDrive = image0_.left(from) + QByteArray(9216 - from, '\xf6') + image0_.mid(9216);
    if (!swapped.isEmpty())
        QVERIFY(writeFile(box_->path(QStringLiteral("drive.img")), swappedDrive));
    second.choose(answer);
    QTRY_COMPARE_WITH_TIMEOUT(second.stage(), Stage::Finished, timeout);
    QCOMPARE(second.exitCode(), exitCode);
    const QByteArray expected = written == "image0" ? image0_ : written == "image1" ? image1_ : swappedDrive;
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == expected);
    // Asked or not, the lock went with the end.
    DriveLock lock(box_->nativePath(QStringLiteral("locks")), DriveLock::keyFor(drive()));
    QCOMPARE(lock.tryAcquire("probe"), DriveLock::State::Acquired);
}

void WriteSessionTest::questionsSayWhatCanBeDoneWhereTheyAreAnswered_data()
{
    QTest::addColumn<bool>("typed"); // a terminal, where nothing can be clicked
    QTest::addColumn<QString>("ending");

    QTest::newRow("a window") << false << QStringLiteral("and click Start.");
    QTest::newRow("a terminal") << true << QStringLiteral("and press Enter.");
}

void WriteSessionTest::questionsSayWhatCanBeDoneWhereTheyAreAnswered()
{
    QFETCH(bool, typed);
    QFETCH(QString, ending);

    // Not swapped: Disk #1 five minutes after Disk #0, into the same drive.
    const auto first = writeAt({disk0_, "A:"}, disk0Time);
    QVERIFY2(first->result()->succeeded(), qPrintable(first->message()));
    WriterEnvironment environment = box_->environment();
    environment.clock = [] { return disk0Time.addSecs(300); };
    WriteSession notSwapped(parseCommandLine({disk1_, "A:"}), environment);
    notSwapped.setAnswersTyped(typed);
    notSwapped.start();
    QTRY_COMPARE_WITH_TIMEOUT(notSwapped.stage(), Stage::NotSwapped, timeout);
    QVERIFY2(notSwapped.message().endsWith(QLatin1String("for DISK1.DSK ") + ending), qPrintable(notSwapped.message()));
    notSwapped.choose(Choice::Cancel);

    // The drive free after waiting for another writer.
    const auto gate = std::make_shared<WriteGate>();
    const auto holder = gatedSession(*box_, {disk0_, "A:"}, gate);
    holder->start();
    QTRY_VERIFY_WITH_TIMEOUT(gate->reached(), timeout);
    WriteSession waiting(parseCommandLine({disk1_, "A:"}), box_->environment());
    waiting.setAnswersTyped(typed);
    waiting.start();
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(waiting.stage(), Stage::Asking, timeout);
    QVERIFY2(waiting.message().endsWith(QLatin1String("for DISK1.DSK ") + ending), qPrintable(waiting.message()));
    waiting.choose(Choice::Cancel);
}

void WriteSessionTest::asksOnlyForARecentOtherImage_data()
{
    QTest::addColumn<QByteArray>("secondImage"); // "DISK0" or "DISK1"
    QTest::addColumn<qint64>("minutesLater");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("firstVerified"); // else Disk #0 did not read back, and kept its boot sector
    QTest::addColumn<bool>("asks");

    QTest::newRow("another image within the half hour") << QByteArray("DISK1") << qint64(29) << false << true << true;
    QTest::newRow("the same image again") << QByteArray("DISK0") << qint64(1) << false << true << false;
    QTest::newRow("a record older than 30 minutes") << QByteArray("DISK1") << qint64(31) << false << true << false;
    // A record dated after now (a clock set back, or one planted) would
    // otherwise count as recent for ever.
    QTest::newRow("a record from the future") << QByteArray("DISK1") << qint64(-10) << false << true << false;
    QTest::newRow("--overwrite") << QByteArray("DISK1") << qint64(1) << true << true << false;
    // Nothing worth keeping: only a write that verified is recorded.
    QTest::newRow("after a verification that failed") << QByteArray("DISK1") << qint64(5) << false << false << false;
}

void WriteSessionTest::asksOnlyForARecentOtherImage()
{
    QFETCH(QByteArray, secondImage);
    QFETCH(qint64, minutesLater);
    QFETCH(bool, overwrite);
    QFETCH(bool, firstVerified);
    QFETCH(bool, asks);

    WriterEnvironment firstIn = box_->environment();
    if (!firstVerified) {
        // A bad diskette: a sector does not read back, and then its first
        // sector cannot be cleared either, so that the drive still holds
        // Disk #0's first track.
        firstIn.makeIo = [] {
            auto io = std::make_unique<FaultyTargetIo>();
            io->readFailsAt = mb144 / 2;
            io->readError = EIO;
            io->beforeRead = [raw = io.get()](qint64) {
                raw->writeFailsAt = 0;
                raw->writeError = EIO;
            };
            return io;
        };
    }
    const auto first = writeAt({disk0_, "A:"}, disk0Time, std::nullopt, firstIn);
    if (firstVerified) {
        QVERIFY2(first->result()->succeeded(), qPrintable(first->message()));
    } else {
        QCOMPARE(first->exitCode(), int(Outcome::ReadError));
        QVERIFY2(first->message().contains(QLatin1String("could not be cleared")), qPrintable(first->message()));
        QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);
    }

    QByteArrayList arguments{secondImage == "DISK0" ? disk0_ : disk1_, "A:"};
    if (overwrite)
        arguments.prepend("--overwrite");
    const auto second = writeAt(arguments, disk0Time.addSecs(60 * minutesLater));
    QCOMPARE(second->stage(), asks ? Stage::NotSwapped : Stage::Finished);
    if (!asks) {
        QVERIFY2(second->result()->succeeded(), qPrintable(second->message()));
        QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == (secondImage == "DISK0" ? image0_ : image1_));
    } else {
        QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);
        second->choose(Choice::Cancel);
    }
}

void WriteSessionTest::withNobodyToAskRefusesUnlessOverwrite_data()
{
    QTest::addColumn<QByteArrayList>("options");
    QTest::addColumn<int>("personToAsk"); // -1: as the command line says
    QTest::addColumn<int>("exitCode");    // -1: asks

    QTest::newRow("--close-when-done") << QByteArrayList{"--close-when-done"} << -1 << int(Outcome::DeviceBusy);
    QTest::newRow("--close-when-done, a person after all") << QByteArrayList{"--close-when-done"} << 1 << -1;
    QTest::newRow("input that is no terminal") << QByteArrayList{} << 0 << int(Outcome::DeviceBusy);
    QTest::newRow("--close-when-done --overwrite")
        << QByteArrayList{"--close-when-done", "--overwrite"} << -1 << int(Outcome::Verified);
    QTest::newRow("no terminal, --overwrite") << QByteArrayList{"--overwrite"} << 0 << int(Outcome::Verified);
}

void WriteSessionTest::withNobodyToAskRefusesUnlessOverwrite()
{
    QFETCH(QByteArrayList, options);
    QFETCH(int, personToAsk);
    QFETCH(int, exitCode);

    const auto first = writeAt({disk0_, "A:"}, disk0Time);
    QVERIFY2(first->result()->succeeded(), qPrintable(first->message()));

    const auto second = writeAt(options + QByteArrayList{disk1_, "A:"}, disk0Time.addSecs(120),
                                personToAsk < 0 ? std::nullopt : std::optional<bool>(personToAsk == 1));
    if (exitCode < 0) {
        QCOMPARE(second->stage(), Stage::NotSwapped);
        second->choose(Choice::Cancel);
        return;
    }
    QCOMPARE(second->stage(), Stage::Finished);
    QCOMPARE(second->exitCode(), exitCode);
    if (exitCode == int(Outcome::DeviceBusy)) {
        QCOMPARE(second->message(),
                 QStringLiteral("Drive A: still holds DISK0.DSK, written at 10:42. Take it out, insert a blank "
                                "formatted diskette for DISK1.DSK and start the writer again, or start it with "
                                "--overwrite to write over it. Nothing was written."));
        // No figures of a writing that never began.
        QVERIFY(!second->progress());
        QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);
    } else {
        QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image1_);
    }
}

void WriteSessionTest::recordPlantedAtItsPathIsRefused_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<QString>("reason");

    QTest::newRow("symbolic link") << QStringLiteral("symlink") << QStringLiteral("is a symbolic link");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral("is not a regular file");
    QTest::newRow("hard link") << QStringLiteral("hard link") << QStringLiteral("has other names as well");
}

void WriteSessionTest::recordPlantedAtItsPathIsRefused()
{
    QFETCH(QString, planted);
    QFETCH(QString, reason);

    // Another file, or none, planted at the record's path.
    const QByteArray elsewhere = box_->nativePath(QStringLiteral("elsewhere"));
    const QByteArray old = imageBytes(mb144, 5);
    QVERIFY(writeFile(QFile::decodeName(elsewhere), {}));
    if (planted == QLatin1String("symlink"))
        QCOMPARE(::symlink(elsewhere.constData(), recordPath().constData()), 0);
    else if (planted == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(recordPath().constData(), 0600), 0);
    else
        QCOMPARE(::link(elsewhere.constData(), recordPath().constData()), 0);

    const auto session = writeAt({disk1_, "A:"}, disk0Time);
    QCOMPARE(session->stage(), Stage::Finished);
    QCOMPARE(session->exitCode(), int(Outcome::TargetRefused));
    QVERIFY2(session->message().startsWith(
                 QStringLiteral("Drive A: cannot be checked for the diskette written last: the record file %1 ")
                     .arg(QFile::decodeName(recordPath()))),
             qPrintable(session->message()));
    QVERIFY2(session->message().contains(reason), qPrintable(session->message()));
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == old);
    QVERIFY(fileBytes(QFile::decodeName(elsewhere)).isEmpty());
}

void WriteSessionTest::timeIsShownInTheUsersFormat_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<int>("daysLater"); // when it is shown
    QTest::addColumn<QString>("shown");

    // The C locale's short format has seconds, which nobody remembers.
    QTest::newRow("C") << QLocale::c() << 0 << QStringLiteral("10:42");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << 0 << QStringLiteral("10:42");
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates) << 0 << QStringLiteral("10:42 AM");
    // Another day's time alone would read as today's.
    QTest::newRow("German, the day after")
        << QLocale(QLocale::German, QLocale::Germany) << 1
        << QStringLiteral("%1 10:42").arg(QLocale(QLocale::German).toString(disk0Time.date(), QLocale::ShortFormat));
    QTest::newRow("US English, the day before")
        << QLocale(QLocale::English, QLocale::UnitedStates) << -1
        << QStringLiteral("%1 10:42 AM")
               .arg(QLocale(QLocale::English, QLocale::UnitedStates).toString(disk0Time.date(), QLocale::ShortFormat));
}

void WriteSessionTest::timeIsShownInTheUsersFormat()
{
    QFETCH(QLocale, locale);
    QFETCH(int, daysLater);
    QFETCH(QString, shown);

    QLocale::setDefault(locale);
    // Written in local time, kept in UTC, shown in local time again. The
    // locale data may put a narrow space before AM, which reads as one.
    QCOMPARE(shownTime(disk0Time.toUTC(), disk0Time.addDays(daysLater)).simplified(), shown.simplified());
}

void WriteSessionTest::unmountedButNotWrittenSaysSo_data()
{
    QTest::addColumn<int>("openError"); // 0: the drive opens and still holds Disk #0
    QTest::addColumn<bool>("personToAsk");
    QTest::addColumn<QString>("then"); // what follows the notice
    QTest::addColumn<int>("exitCode"); // -1: asks

    const QString stillHolds = QStringLiteral("Drive A: still holds DISK0.DSK");
    QTest::newRow("asked to swap the diskette") << 0 << true << stillHolds << -1;
    QTest::newRow("refused, with nobody to ask") << 0 << false << stillHolds << int(Outcome::DeviceBusy);
    QTest::newRow("the drive does not open") << EIO << true << QString() << int(Outcome::WriteError);
}

// The diskette is looked at, and the drive opened, after the unmount: a
// user who is told that nothing was written hears too that the diskette is
// no longer mounted.
void WriteSessionTest::unmountedButNotWrittenSaysSo()
{
    QFETCH(int, openError);
    QFETCH(bool, personToAsk);
    QFETCH(QString, then);
    QFETCH(int, exitCode);

    const auto service = std::make_shared<FakeDriveService>();
    const WriterEnvironment environment = mountedDrive(service, openError);
    QByteArray before = fileBytes(box_->path(QStringLiteral("drive.img")));
    if (!openError) {
        QVERIFY(mountDiskette());
        const auto first = writeAt({disk0_, "A:"}, disk0Time, std::nullopt, environment);
        QVERIFY2(first->result()->succeeded(), qPrintable(first->message()));
        before = image0_;
    }

    // The desktop has mounted the diskette in the drive.
    QVERIFY(mountDiskette());
    const auto second = writeAt({disk1_, "A:"}, disk0Time.addSecs(120), personToAsk, environment);
    QCOMPARE(service->unmountRequests.load(), openError ? 1 : 2);
    QVERIFY2(second->message().startsWith(unmountedNotice() + QLatin1Char(' ') + then), qPrintable(second->message()));
    if (exitCode < 0) {
        QCOMPARE(second->stage(), Stage::NotSwapped);
        second->choose(Choice::Cancel);
    } else {
        QCOMPARE(second->stage(), Stage::Finished);
        QCOMPARE(second->exitCode(), exitCode);
    }
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == before);
}

QTEST_GUILESS_MAIN(WriteSessionTest)

#include "write_session_test.moc"
