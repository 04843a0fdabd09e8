// The write session with no window, as any front end sees it: the stages,
// messages and progress it reports in order, the choices each stage offers
// (an answer it does not offer changes nothing), Cancel when asked, which
// frees the drive, and a session that goes while it writes, which stops
// the writing and leaves no diskette that boots.

#include "diskwriter/write_session.h"
#include "diskwriter_fixture.h"
#include "fake_drive_service.h"
#include "faulty_target_io.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr qint64 mb144 = 1474560;
constexpr int timeout = 30000; // generous: sanitizer builds are slow

using Stage = WriteSession::Stage;
using Choice = WriteSession::Choice;

// What a front end saw of a session, in order.
struct Seen {
    QList<Stage> stages;
    QList<QList<Choice>> choices; // what each stage offered on entering it
    QStringList messages;
    QList<WriteSession::Progress> progress;

    explicit Seen(WriteSession& session)
    {
        QObject::connect(&session, &WriteSession::stageChanged, [this, &session](Stage stage) {
            stages.append(stage);
            choices.append(session.choices());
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
    void cancelWhenAskedFreesTheDrive();
    void goingWhileWritingStopsTheWriting();

private:
    std::unique_ptr<WriterSandbox> box_;
    QByteArray disk0_;
    QByteArray disk1_;
    QByteArray image0_ = imageBytes(mb144, 0);
    QByteArray image1_ = imageBytes(mb144, 1);
    QByteArray blank_ = QByteArray(mb144, '\xf6'); // a formatted diskette's filler
};

void WriteSessionTest::init()
{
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
    QStringList messages{
        QStringLiteral("Writing DISK0.DSK to drive A: (%1). Do not take the diskette out.").arg(drive)};
    if (mounted) {
        // A formatted diskette the desktop mounted on insertion.
        const QString mountInfo = box_->path(QStringLiteral("mountinfo"));
        QVERIFY(writeFile(mountInfo, "36 25 8:16 / /media/user/FLOPPY rw - vfat /dev/sdb rw\n"));
        QVERIFY(QDir(box_->path(QStringLiteral("sys/dev/block"))).mkpath(QStringLiteral("8:16")));
        QVERIFY(writeFile(box_->path(QStringLiteral("sys/dev/block/8:16/size")), "2880\n"));
        service->unmountAnswer = {ServiceAnswer::Done, {"/media/user/FLOPPY"}, {}};
        service->onUnmount = [mountInfo] { writeFile(mountInfo, {}); };
        environment.driveService = service;
        environment.makeIo = [] {
            auto io = std::make_unique<FaultyTargetIo>();
            TargetInfo device;
            device.kind = TargetKind::BlockDevice;
            device.size = mb144;
            device.device = {8, 16};
            io->pretend = device;
            return io;
        };
        messages.append(QStringLiteral("The diskette in drive A: (%1) was unmounted from /media/user/FLOPPY so that "
                                       "it could be written. Writing DISK0.DSK now. Do not take the diskette out.")
                            .arg(drive));
    }
    messages.append(QStringLiteral("Verifying DISK0.DSK on drive A: (%1): reading every byte back.").arg(drive));
    WriteSession session(parseCommandLine({disk0_, "A:"}), environment);
    const Seen seen(session);
    QSignalSpy finished(&session, &WriteSession::finished);
    QCOMPARE(session.choices(), QList<Choice>{Choice::Cancel});
    session.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, timeout);

    QCOMPARE(seen.stages, (QList<Stage>{Stage::Writing, Stage::Finished}));
    QCOMPARE(seen.choices, (QList<QList<Choice>>{{Choice::Cancel}, {}}));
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

QTEST_GUILESS_MAIN(WriteSessionTest)

#include "write_session_test.moc"
