// The writer's udisks2 client against a fake udisks2 on a private bus: it
// lists only floppy drives (the one left is drive A:), asks to open a
// device with interactive authorisation and tells each refusal from the
// others and from a failure, unmounts the file systems of the target and
// of its partitions and nothing else, and sees a watched drive go (gone
// for good, even when it is plugged back in). Replies
// of another type are never read; a service that does not answer keeps
// neither a write session nor a waiting request from Cancel.

#include "diskwriter/drives/drive_map.h"
#include "diskwriter/session/write_session.h"
#include "diskwriter/udisks/udisks_drive_service.h"
#include "diskwriter_fixture.h"
#include "refusal_text.h"

#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrentRun>
#include <QtTest>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

Q_DECLARE_METATYPE(ServiceAnswer)

class UDisksDriveServiceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void listsFloppyDrivesOnly();
    void answersNothingWithoutABus();
    void opensForWritingExclusivelyAndMayAsk();
    void knowsADriveByMoreThanItsDevice();
    void readsAKeptAnswerFromPolkit_data();
    void readsAKeptAnswerFromPolkit();
    void tellsRefusalsFromFailures_data();
    void tellsRefusalsFromFailures();
    void unmountsOnlyTheTargetAndItsPartitions();
    void seesAWatchedDriveGoAndDrivesCome();
    void repliesOfAnotherTypeAreNeverRead_data();
    void repliesOfAnotherTypeAreNeverRead();
    void propertiesOfAnotherTypeAreNeverRead();
    void aRequestNotAnsweredIsGivenUpOnCancel();
    void aSessionCancelsAtOnceWhileTheServiceIsSilent();

private:
    QList<QJsonObject> requests() const;
    bool misbehave(const QString& mode);
    bool answerAsPolkit(const QString& mode);
    bool tellFake(const QString& method, const QString& mode);

    QTemporaryDir folder_;
    QProcess bus_;
    QProcess fake_;
    QString address_;
    std::unique_ptr<UDisksDriveService> service_;
};

void UDisksDriveServiceTest::initTestCase()
{
    QVERIFY(folder_.isValid());
    // The bus and the fake end with the test, even when it crashes (as a
    // reply read as the wrong type once made it).
    for (QProcess* process : {&bus_, &fake_})
        process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    const QString fakeScript = qEnvironmentVariable("FAKE_UDISKS");
    QVERIFY2(QFile::exists(fakeScript), "FAKE_UDISKS names the fake udisks2");
    QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/dbus-daemon")), "needs dbus-daemon (tools/install-deps.sh)");

    bus_.start(QStringLiteral("/usr/bin/dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1")});
    QVERIFY(bus_.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(bus_.canReadLine() || (bus_.waitForReadyRead(100) && bus_.canReadLine()), 20000);
    address_ = QString::fromUtf8(bus_.readLine().trimmed());
    QVERIFY(!address_.isEmpty());

    QFile target(folder_.filePath(QStringLiteral("target.img")));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    fake_.setProcessEnvironment(environment);
    fake_.setProcessChannelMode(QProcess::ForwardedChannels);
    fake_.start(QStringLiteral("/usr/bin/python3"),
                {fakeScript, target.fileName(), folder_.filePath(QStringLiteral("requests.log"))});
    QVERIFY(fake_.waitForStarted(10000));

    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake-udisks"));
    QVERIFY(bus.isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.UDisks2")), 30000);
    service_ = std::make_unique<UDisksDriveService>(bus);
}

void UDisksDriveServiceTest::cleanupTestCase()
{
    service_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-udisks"));
    for (QProcess* process : {&fake_, &bus_}) {
        process->terminate();
        if (!process->waitForFinished(10000))
            process->kill();
        process->waitForFinished(10000);
    }
}

QList<QJsonObject> UDisksDriveServiceTest::requests() const
{
    QFile log(folder_.filePath(QStringLiteral("requests.log")));
    QList<QJsonObject> lines;
    if (!log.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (!line.isEmpty())
            lines.append(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

void UDisksDriveServiceTest::listsFloppyDrivesOnly()
{
    // Not a zip drive, a fixed "floppy", a card reader, a removable drive
    // that names no kinds of media (even with a diskette's capacity) or a
    // hard disk; a floppy drive with no diskette is one.
    const std::optional<QList<ServiceDrive>> drives = service_->floppyDrives();
    QVERIFY(drives);
    QByteArrayList devices;
    for (const ServiceDrive& drive : *drives)
        devices.append(drive.device);
    std::sort(devices.begin(), devices.end());
    QCOMPARE(devices, (QByteArrayList{"/dev/sdb", "/dev/sdd"}));
    const ServiceDrive floppy = drives->at(0).device == "/dev/sdb" ? drives->at(0) : drives->at(1);
    QCOMPARE(floppy.size, qint64(1474560));
    QCOMPARE(floppy.description(), QStringLiteral("TEAC FD-05PUB, /dev/sdb, 1.44 MB"));
}

void UDisksDriveServiceTest::answersNothingWithoutABus()
{
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + folder_.filePath(QStringLiteral("no-bus")), QStringLiteral("none"));
    UDisksDriveService service(none);
    QVERIFY(!service.floppyDrives());
    const ServiceOpen opened = service.openForWriting("/dev/sdb", {});
    QCOMPARE(opened.answer, ServiceAnswer::Failed);
    QVERIFY(opened.detail.isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

void UDisksDriveServiceTest::opensForWritingExclusivelyAndMayAsk()
{
    const ServiceOpen opened = service_->openForWriting("/dev/sdb", {});
    QCOMPARE(opened.answer, ServiceAnswer::Done);
    QVERIFY(opened.fd >= 0);
    struct stat got {};
    struct stat expected {};
    QCOMPARE(::fstat(opened.fd, &got), 0);
    QCOMPARE(::stat(QFile::encodeName(folder_.filePath(QStringLiteral("target.img"))).constData(), &expected), 0);
    QCOMPARE(got.st_ino, expected.st_ino);
    QCOMPARE(::fcntl(opened.fd, F_GETFL) & O_ACCMODE, O_RDWR);
    ::close(opened.fd);

    const QJsonObject request = requests().constLast();
    QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("OpenDevice"));
    QCOMPARE(request.value(QStringLiteral("object")).toString(), QStringLiteral("block_devices/sdb"));
    const QJsonObject options = request.value(QStringLiteral("options")).toObject();
    QCOMPARE(options.value(QStringLiteral("mode")).toString(), QStringLiteral("rw"));
    QCOMPARE(options.value(QStringLiteral("flags")).toInt(), int(O_EXCL));
    QCOMPARE(options.value(QStringLiteral("auth.no_user_interaction")), QJsonValue(false));
}

void UDisksDriveServiceTest::knowsADriveByMoreThanItsDevice()
{
    // What udisks2 knows of the drive behind a block device: another drive
    // (or none) is another identity, and the same one stays the same.
    const std::optional<QString> floppy = service_->driveIdentity("/dev/sdb", {});
    QVERIFY(floppy);
    QVERIFY2(floppy->contains(QStringLiteral("FD-05PUB")), qPrintable(*floppy));
    QCOMPARE(service_->driveIdentity("/dev/sdb", {}), floppy);
    const std::optional<QString> empty = service_->driveIdentity("/dev/sdd", {});
    QVERIFY(empty);
    QVERIFY(*empty != *floppy);
    // A block device that no drive stands behind, and one unknown.
    QCOMPARE(service_->driveIdentity("/dev/sde", {}), std::nullopt);
    QCOMPARE(service_->driveIdentity("/dev/sdz", {}), std::nullopt);
}

void UDisksDriveServiceTest::readsAKeptAnswerFromPolkit_data()
{
    QTest::addColumn<QString>("polkit");
    QTest::addColumn<bool>("kept");

    QTest::newRow("authorised by a kept answer") << QStringLiteral("kept") << true;
    // No password was given for it: nothing to keep a drive for.
    QTest::newRow("allowed by the policy") << QStringLiteral("allowed") << false;
    QTest::newRow("a password would do") << QStringLiteral("challenge") << false;
    QTest::newRow("an error") << QString() << false;
    QTest::newRow("another type") << QStringLiteral("wrong-type") << false;
}

void UDisksDriveServiceTest::readsAKeptAnswerFromPolkit()
{
    QFETCH(QString, polkit);
    QFETCH(bool, kept);
    QVERIFY(answerAsPolkit(polkit));
    const auto answerAsBefore = qScopeGuard([this] { answerAsPolkit(QString()); });
    const qsizetype before = requests().size();

    QCOMPARE(service_->keptAuthorisation({}).has_value(), kept);
    // Asked about this process, never letting polkit ask anyone.
    bool asked = false;
    for (const QJsonObject& request : requests().mid(before)) {
        if (request.value(QStringLiteral("method")).toString() != QLatin1String("CheckAuthorization"))
            continue;
        asked = true;
        const QJsonObject facts = request.value(QStringLiteral("options")).toObject();
        QCOMPARE(facts.value(QStringLiteral("pid")).toInt(), int(::getpid()));
        QCOMPARE(facts.value(QStringLiteral("flags")).toInt(), 0);
    }
    QVERIFY(asked);
}

void UDisksDriveServiceTest::tellsRefusalsFromFailures_data()
{
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QString>("polkit"); // how the fake polkit answers whether a password would do
    QTest::addColumn<ServiceAnswer>("answer");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("asked"); // the user was being asked: polkit said it would, or the answer was slow
    // What the writer's own agent says of its question: closed without an
    // answer ("closed"), answered ("answered"), or nothing (no such agent).
    QTest::addColumn<QString>("agent");

    const QString none; // polkit answers with an error: the timing decides
    const QString closed = QStringLiteral("closed");
    const QString answered = QStringLiteral("answered");
    const QString denied = QStringLiteral("Not authorized");
    QTest::newRow("no agent to ask") << QByteArray("/dev/sde") << none << ServiceAnswer::NoAgent << denied << false
                                     << none;
    QTest::newRow("refused by the policy")
        << QByteArray("/dev/sdg") << none << ServiceAnswer::NotAllowed << denied << false << none;
    // polkit's answer after its agent asked: a wrong password and a
    // question closed look the same to polkit, and only the writer's own
    // agent tells them apart.
    QTest::newRow("password not accepted")
        << QByteArray("/dev/sdl") << none << ServiceAnswer::NotAccepted << denied << true << answered;
    QTest::newRow("question closed without a password")
        << QByteArray("/dev/sdl") << none << ServiceAnswer::Dismissed << denied << true << closed;
    QTest::newRow("refused after asking, no agent of the writer's")
        << QByteArray("/dev/sdl") << none << ServiceAnswer::Unanswered << denied << true << none;
    QTest::newRow("password dialog dismissed")
        << QByteArray("/dev/sdh") << none << ServiceAnswer::Dismissed << QStringLiteral("dismissed") << false << none;
    QTest::newRow("busy") << QByteArray("/dev/sdi") << none << ServiceAnswer::Failed << QStringLiteral("busy") << false
                          << none;
    QTest::newRow("unknown device") << QByteArray("/dev/sdz") << none << ServiceAnswer::Failed << QString() << false
                                    << none;

    // Where polkit says beforehand that a password would do, the writer
    // hears at once that the user is asked, however quickly the answer
    // comes: the text agent's question closed at once ends so.
    QTest::newRow("quick, a password would do, question closed")
        << QByteArray("/dev/sdg") << QStringLiteral("challenge") << ServiceAnswer::Dismissed << denied << true
        << closed;
    QTest::newRow("quick, a password would do, wrong password")
        << QByteArray("/dev/sdg") << QStringLiteral("challenge") << ServiceAnswer::NotAccepted << denied << true
        << answered;
    QTest::newRow("no password would do") << QByteArray("/dev/sdl") << QStringLiteral("no-challenge")
                                          << ServiceAnswer::NotAllowed << denied << false << closed;
    QTest::newRow("quick, polkit silent")
        << QByteArray("/dev/sdg") << QStringLiteral("silent") << ServiceAnswer::NotAllowed << denied << false << none;
    QTest::newRow("slow, polkit silent") << QByteArray("/dev/sdl") << QStringLiteral("silent")
                                         << ServiceAnswer::Unanswered << denied << true << none;
    QTest::newRow("quick, polkit answers another type") << QByteArray("/dev/sdg") << QStringLiteral("wrong-type")
                                                        << ServiceAnswer::NotAllowed << denied << false << none;
    // Only a plain NotAuthorized makes the writer ask.
    QTest::newRow("dismissed, a password would do")
        << QByteArray("/dev/sdh") << QStringLiteral("challenge") << ServiceAnswer::Dismissed
        << QStringLiteral("dismissed") << true << answered;
}

void UDisksDriveServiceTest::tellsRefusalsFromFailures()
{
    QFETCH(QByteArray, device);
    QFETCH(QString, polkit);
    QFETCH(ServiceAnswer, answer);
    QFETCH(QString, detail);
    QFETCH(bool, asked);
    QFETCH(QString, agent);
    QVERIFY(answerAsPolkit(polkit));
    const auto answerAsBefore = qScopeGuard([this] { answerAsPolkit(QString()); });
    const qsizetype before = requests().size();
    QList<bool> heard;
    ServiceWait wait;
    wait.asking = [&heard](bool waiting) { heard.append(waiting); };
    if (!agent.isEmpty())
        wait.questionClosed = [agent]() -> std::optional<bool> { return agent == QLatin1String("closed"); };
    const ServiceOpen opened = service_->openForWriting(device, wait);
    QCOMPARE(opened.answer, answer);
    QCOMPARE(heard, (asked ? QList<bool>{true, false} : QList<bool>{}));
    QCOMPARE(opened.fd, -1);
    if (detail.isEmpty())
        QVERIFY(opened.detail.isEmpty());
    else
        QVERIFY2(opened.detail.contains(detail), qPrintable(opened.detail));

    // polkit is asked about this process, without interaction, where it answers.
    if (polkit == QLatin1String("no-challenge")) {
        QStringList actions;
        for (const QJsonObject& request : requests().mid(before)) {
            if (request.value(QStringLiteral("method")).toString() != QLatin1String("CheckAuthorization"))
                continue;
            actions += request.value(QStringLiteral("object")).toString();
            const QJsonObject facts = request.value(QStringLiteral("options")).toObject();
            QCOMPARE(facts.value(QStringLiteral("kind")).toString(), QStringLiteral("unix-process"));
            QCOMPARE(facts.value(QStringLiteral("pid")).toInt(), int(::getpid()));
            QVERIFY(facts.value(QStringLiteral("start-time")).toString().toULongLong() > 0);
            QCOMPARE(facts.value(QStringLiteral("flags")).toInt(), 0);
        }
        // Before the request (will it ask?), and after its refusal (would
        // a password have done?).
        const QStringList both{QStringLiteral("org.freedesktop.udisks2.open-device"),
                               QStringLiteral("org.freedesktop.udisks2.open-device-system")};
        QCOMPARE(actions, both + both);
    }
}

void UDisksDriveServiceTest::unmountsOnlyTheTargetAndItsPartitions()
{
    const ServiceUnmount floppy = service_->unmountAll("/dev/sdb", {});
    QCOMPARE(floppy.answer, ServiceAnswer::Done);
    QCOMPARE(floppy.mountPoints, QByteArrayList{"/media/user/FLOPPY"});

    // A partition's file system counts as the disk's; a failure says why.
    const ServiceUnmount card = service_->unmountAll("/dev/sdk", {});
    QCOMPARE(card.answer, ServiceAnswer::Failed);
    QVERIFY2(card.detail.contains(QStringLiteral("target is busy")), qPrintable(card.detail));

    QStringList unmounted;
    for (const QJsonObject& request : requests()) {
        if (request.value(QStringLiteral("method")).toString() == QStringLiteral("Unmount")) {
            unmounted.append(request.value(QStringLiteral("object")).toString());
            QCOMPARE(
                request.value(QStringLiteral("options")).toObject().value(QStringLiteral("auth.no_user_interaction")),
                QJsonValue(false));
        }
    }
    QCOMPARE(unmounted, (QStringList{QStringLiteral("block_devices/sdb"), QStringLiteral("block_devices/sdk1")}));

    // Once unmounted, nothing is left to unmount.
    const ServiceUnmount again = service_->unmountAll("/dev/sdb", {});
    QCOMPARE(again.answer, ServiceAnswer::Done);
    QVERIFY(again.mountPoints.isEmpty());
}

void UDisksDriveServiceTest::seesAWatchedDriveGoAndDrivesCome()
{
    QVERIFY(!service_->watch("/dev/sdz", {}));
    QVERIFY(service_->watch("/dev/sdd", {}));
    QVERIFY(service_->stillAttached("/dev/sdd", {}));

    QSignalSpy changed(service_.get(), &DriveService::drivesChanged);
    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake-udisks"));
    const auto call = [&bus](const QString& method, const QString& argument) {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UDisks2"),
                                                              QStringLiteral("/org/freedesktop/UDisks2"),
                                                              QStringLiteral("org.orvwin.Test"), method);
        message << argument;
        return bus.call(message, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
    };
    QVERIFY(call(QStringLiteral("RemoveObject"), QStringLiteral("block_devices/sdd")));
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 1, 10000);
    QVERIFY(!service_->stillAttached("/dev/sdd", {}));
    QVERIFY(service_->stillAttached("/dev/sdb", {})); // never watched, never gone
    // The one floppy drive left is drive A:, whatever else is removable.
    const DeviceSources noBuiltInDrives{QFile::encodeName(folder_.filePath(QStringLiteral("dev"))), {}};
    const DriveTarget driveA = targetForDrive('A', {}, noBuiltInDrives, service_->floppyDrives());
    QVERIFY2(driveA.ok(), qPrintable(refusalText(driveA.refusal)));
    QCOMPARE(driveA.path, QByteArray("/dev/sdb"));

    QVERIFY(call(QStringLiteral("AddDrive"), QStringLiteral("plugged_in")));
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 2, 10000);

    // Plugged back in before the writing ends, the drive still counts as
    // pulled out: the diskette in it may hold anything.
    QVERIFY(call(QStringLiteral("PutBack"), QStringLiteral("block_devices/sdd")));
    QTRY_VERIFY_WITH_TIMEOUT(changed.count() >= 3, 10000);
    const std::optional<QList<ServiceDrive>> back = service_->floppyDrives();
    QVERIFY(back && std::any_of(back->begin(), back->end(), [](const ServiceDrive& drive) {
                return drive.device == "/dev/sdd";
            }));
    QVERIFY(!service_->stillAttached("/dev/sdd", {}));
}

bool UDisksDriveServiceTest::misbehave(const QString& mode)
{
    return tellFake(QStringLiteral("Misbehave"), mode);
}

bool UDisksDriveServiceTest::answerAsPolkit(const QString& mode)
{
    return tellFake(QStringLiteral("Polkit"), mode);
}

bool UDisksDriveServiceTest::tellFake(const QString& method, const QString& mode)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address_, QStringLiteral("fake-udisks"));
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.UDisks2"),
                                                          QStringLiteral("/org/freedesktop/UDisks2"),
                                                          QStringLiteral("org.orvwin.Test"), method);
    message << mode;
    return bus.call(message, QDBus::Block, 10000).type() == QDBusMessage::ReplyMessage;
}

void UDisksDriveServiceTest::repliesOfAnotherTypeAreNeverRead_data()
{
    QTest::addColumn<QString>("mode");

    QTest::newRow("a list of strings") << QStringLiteral("strings");
    QTest::newRow("a map of another kind") << QStringLiteral("other-map");
}

void UDisksDriveServiceTest::repliesOfAnotherTypeAreNeverRead()
{
    // Read as the object map, such a reply is undefined behaviour in the
    // D-Bus demarshalling: it counts as no answer.
    QFETCH(QString, mode);
    QVERIFY(misbehave(mode));
    QVERIFY(!service_->floppyDrives());
    std::optional<DriveService::DriveList> listed;
    QObject context;
    service_->listFloppyDrives(&context, [&listed](const DriveService::DriveList& drives) { listed = drives; });
    QTRY_VERIFY_WITH_TIMEOUT(listed.has_value(), 10000);
    QVERIFY(!*listed);
    const ServiceOpen opened = service_->openForWriting("/dev/sdb", {});
    QCOMPARE(opened.answer, ServiceAnswer::Failed);
    QVERIFY(opened.detail.isEmpty());
    QVERIFY(misbehave(QString()));
    QVERIFY(service_->floppyDrives());
}

void UDisksDriveServiceTest::propertiesOfAnotherTypeAreNeverRead()
{
    // Mount points as strings, not byte strings: nothing is known mounted
    // there, and nothing is unmounted.
    const qsizetype before = requests().size();
    const ServiceUnmount odd = service_->unmountAll("/dev/sdn", {});
    QCOMPARE(odd.answer, ServiceAnswer::Done);
    QVERIFY(odd.mountPoints.isEmpty());
    QCOMPARE(requests().size(), before);
}

void UDisksDriveServiceTest::aRequestNotAnsweredIsGivenUpOnCancel()
{
    // The service never answers (its polkit agent asks and asks): the
    // request says that it waits, and gives up as soon as it is cancelled.
    std::atomic_bool cancel{false};
    std::atomic_int waits{0};        // heard that it waits
    std::atomic_bool stopped{false}; // and that it stopped waiting
    ServiceWait wait;
    wait.cancel = &cancel;
    wait.asking = [&waits, &stopped](bool now) { now ? void(++waits) : stopped.store(true); };
    QFuture<ServiceOpen> opening =
        QtConcurrent::run([this, &wait] { return service_->openForWriting("/dev/sdm", wait); });
    QTRY_COMPARE_WITH_TIMEOUT(waits.load(), 1, 10000);
    QVERIFY(!opening.isFinished());
    QVERIFY(!stopped);
    cancel = true;
    // The request's own timeout is minutes away.
    QTRY_VERIFY_WITH_TIMEOUT(opening.isFinished(), 5000);
    const ServiceOpen opened = opening.result();
    QCOMPARE(opened.answer, ServiceAnswer::Abandoned);
    QCOMPARE(opened.fd, -1);
    QCOMPARE(waits.load(), 1);
    QVERIFY(stopped);
}

void UDisksDriveServiceTest::aSessionCancelsAtOnceWhileTheServiceIsSilent()
{
    const WriterSandbox box;
    QVERIFY(box.isValid());
    const QByteArray image = imageBytes(1474560, 1);
    const QByteArray old = imageBytes(1474560, 2);
    QVERIFY(writeFile(box.path(QStringLiteral("DISK0.DSK")), image));
    QVERIFY(writeFile(box.path(QStringLiteral("drive.img")), old));
    QVERIFY(box.writeSettings("A=drive.img\n"));
    WriterEnvironment environment = box.environment();
    // Shared with the test, which keeps it.
    environment.driveService = std::shared_ptr<DriveService>(service_.get(), [](DriveService*) {});

    QVERIFY(misbehave(QStringLiteral("silent")));
    WriteSession session(parseCommandLine({box.nativePath(QStringLiteral("DISK0.DSK")), "A:"}), environment);
    session.start();
    // At once, with no answer: the stage, its message and Cancel.
    QCOMPARE(session.stage(), WriteSession::Stage::FindingDrive);
    QCOMPARE(session.message(), QStringLiteral("Looking for the floppy drive for drive A:."));
    QCOMPARE(session.choices(), QList<WriteSession::Choice>{WriteSession::Choice::Cancel});
    QTest::qWait(200); // the front end's event loop runs; still no answer
    QCOMPARE(session.stage(), WriteSession::Stage::FindingDrive);

    session.choose(WriteSession::Choice::Cancel);
    QCOMPARE(session.stage(), WriteSession::Stage::Finished);
    QCOMPARE(session.exitCode(), 12);
    QCOMPARE(session.message(),
             QStringLiteral("Cancelled while looking for the floppy drive for drive A:. Nothing was written."));
    QVERIFY(fileBytes(box.path(QStringLiteral("drive.img"))) == old);
    QVERIFY(misbehave(QString()));
}

QTEST_GUILESS_MAIN(UDisksDriveServiceTest)
#include "udisks_drive_service_test.moc"
