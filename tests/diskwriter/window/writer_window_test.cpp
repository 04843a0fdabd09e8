// The writer's window on the offscreen platform: it writes at once when its
// drive is free and stays open with the result until Close; a second
// writer on the same drive waits, then asks for its diskette; Cancel stops
// waiting and writing; two drives write at once. With a disk service, a
// writer with no drive waits for one to be plugged in, and one pulled out
// while writing never ends as a success.

#include "diskwriter/window/writer_window.h"
#include "diskwriter/window/writer_window_accessible.h"
#include "diskwriter_fixture.h"
#include "fake_drive_service.h"
#include "faulty_target_io.h"
#include "ui/session/offscreen_notices.h"
#include "ui/session/toolkit_session.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <chrono>
#include <thread>

namespace {

constexpr qint64 mb144 = 1474560;
constexpr int timeout = 30000; // generous: sanitizer builds are slow

// A window with its writer, optionally held at its first data write by a
// gate. The gate opens before the window goes, so that no test leaves a
// writing thread waiting.
struct Writer {
    std::shared_ptr<WriteGate> gate;
    std::unique_ptr<WriterWindow> window;

    ~Writer()
    {
        if (gate)
            gate->open();
        window.reset();
    }
    WriterWindow::Stage stage() const { return window->stage(); }
    QString message() const { return window->findChild<QLabel*>(QStringLiteral("message"))->text(); }
    QPushButton* button(const char* name) const { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
};

enum class Gate {
    None,
    Writing,
    Verifying,
    AsDevice, // no gate, but the target reports itself as a drive's block device
    Password, // the open waits for a password until the writing is cancelled
    Looking,  // held at its first read: the look at the diskette, before anything is written
};

std::unique_ptr<Writer> startWriter(const WriterSandbox& box, const QByteArrayList& arguments, Gate gated = Gate::None,
                                    std::shared_ptr<DriveService> service = {})
{
    auto writer = std::make_unique<Writer>();
    WriterEnvironment environment = box.environment();
    environment.driveService = std::move(service);
    if (gated == Gate::Password) {
        environment.makeIo = [] {
            auto io = std::make_unique<FaultyTargetIo>();
            io->whileOpening = [](const ServiceWait& wait) {
                wait.asking(true);
                while (!wait.cancelled())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                wait.asking(false);
            };
            return io;
        };
    } else if (gated == Gate::AsDevice) {
        environment.makeIo = [] {
            auto io = std::make_unique<FaultyTargetIo>();
            TargetInfo device;
            device.kind = TargetKind::BlockDevice;
            device.size = mb144;
            io->pretend = device;
            return io;
        };
    } else if (gated != Gate::None) {
        writer->gate = std::make_shared<WriteGate>();
        environment.makeIo = [gate = writer->gate, gated] {
            auto io = std::make_unique<FaultyTargetIo>();
            if (gated == Gate::Writing)
                io->beforeWrite = [gate](qint64 offset) { gate->wait(offset); };
            else if (gated == Gate::Looking)
                io->beforeRead = [gate](qint64) { gate->wait(-1); }; // any offset but the first sector's holds
            else
                io->beforeRead = [gate](qint64 offset) { gate->wait(offset); };
            return io;
        };
    }
    writer->window = std::make_unique<WriterWindow>(parseCommandLine(arguments), environment);
    writer->window->show();
    writer->window->start();
    return writer;
}

} // namespace

class WriterWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void writesAtOnceAndStaysOpenUntilClosed();
    void closesItselfWhenAskedTo();
    void refusalShowsItsReasonAndClose();
    void secondWriterOnTheSameDriveWaitsThenAsks();
    void cancelWhileWaitingWritesNothing();
    void cancelStopsTheWriting();
    void closingWhileWritingWaitsForTheWriterToStop();
    void escapeClosesOnlyOnceFinished();
    void closingWhileAPasswordIsAskedForWritesNothing();
    void lookingAtTheDisketteSaysNothingOfWriting();
    void twoDrivesWriteAtOnce();
    void verifyingNamesTheDriveOnce();
    void wholeMessageIsShown_data();
    void wholeMessageIsShown();
    void messageTallerThanTheScreenScrolls();
    void waitsForAFloppyDriveToBePluggedIn();
    void driveRemovedWhileWritingIsNoSuccess();
    void screenReaderHearsTheMessage_data();
    void screenReaderHearsTheMessage();

private:
    std::unique_ptr<WriterSandbox> box_;
    QByteArray disk0_;
    QByteArray disk1_;
    QByteArray image0_ = imageBytes(mb144, 0);
    QByteArray image1_ = imageBytes(mb144, 1);
};

void WriterWindowTest::init()
{
    box_ = std::make_unique<WriterSandbox>();
    QVERIFY(box_->isValid());
    disk0_ = box_->nativePath(QStringLiteral("DISK0.DSK"));
    disk1_ = box_->nativePath(QStringLiteral("DISK1.DSK"));
    QVERIFY(writeFile(QFile::decodeName(disk0_), image0_));
    QVERIFY(writeFile(QFile::decodeName(disk1_), image1_));
    // Both letters on one target: they must exclude each other as well.
    QVERIFY(box_->writeSettings("A=drive.img\nB=drive.img\n"));
}

void WriterWindowTest::writesAtOnceAndStaysOpenUntilClosed()
{
    const auto writer = startWriter(*box_, {disk0_, "A:"});
    QVERIFY(writer->window->windowTitle().contains(QLatin1String("DISK0.DSK")));
    QVERIFY(writer->window->windowTitle().contains(QLatin1String("drive A:")));

    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY2(writer->window->result()->succeeded(), qPrintable(writer->message()));
    QCOMPARE(writer->window->exitCode(), 0);
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);
    QVERIFY(writer->message().contains(QLatin1String("verified")));
    const auto* progress = writer->window->findChild<QProgressBar*>(QStringLiteral("progress"));
    QCOMPARE(progress->value(), progress->maximum());

    // The result stays until the user closes the window.
    QVERIFY(writer->window->isVisible());
    QVERIFY(writer->button("close")->isVisible());
    QVERIFY(!writer->button("cancel")->isVisible());
    QTest::mouseClick(writer->button("close"), Qt::LeftButton);
    QVERIFY(!writer->window->isVisible());
    QCOMPARE(writer->window->exitCode(), 0);
}

void WriterWindowTest::closesItselfWhenAskedTo()
{
    const auto writer = startWriter(*box_, {"--close-when-done", disk0_, "A:"});
    QTRY_VERIFY_WITH_TIMEOUT(!writer->window->isVisible(), timeout);
    QCOMPARE(writer->window->exitCode(), 0);
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);
}

void WriterWindowTest::refusalShowsItsReasonAndClose()
{
    const QByteArray old = imageBytes(mb144, 5);
    QVERIFY(writeFile(box_->path(QStringLiteral("drive.img")), old));
    const auto writer = startWriter(*box_, {box_->nativePath(QStringLiteral("MISSING.DSK")), "A:"});

    QCOMPARE(writer->stage(), WriterWindow::Stage::Finished);
    QCOMPARE(writer->window->exitCode(), int(Outcome::ImageRefused));
    QVERIFY2(writer->message().contains(QLatin1String("does not exist")), qPrintable(writer->message()));
    QVERIFY(writer->button("close")->isVisible());
    QVERIFY(writer->window->isVisible());
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == old);
}

void WriterWindowTest::secondWriterOnTheSameDriveWaitsThenAsks()
{
    const auto first = startWriter(*box_, {disk0_, "A:"}, Gate::Writing);
    QTRY_VERIFY_WITH_TIMEOUT(first->gate->reached(), timeout);

    const auto second = startWriter(*box_, {disk1_, "B:"});
    QCOMPARE(second->stage(), WriterWindow::Stage::Waiting);
    QVERIFY2(second->message().contains(QLatin1String("Waiting for drive B: to finish writing DISK0.DSK")),
             qPrintable(second->message()));
    QVERIFY(second->button("cancel")->isVisible());
    QVERIFY(!second->button("start")->isVisible());

    first->gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(first->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY2(first->window->result()->succeeded(), qPrintable(first->message()));

    // The drive is free, but it holds the diskette just written: the second
    // writer asks for its own and writes only when told to.
    QTRY_COMPARE_WITH_TIMEOUT(second->stage(), WriterWindow::Stage::Asking, timeout);
    QVERIFY2(
        second->message().contains(QLatin1String("insert a blank formatted diskette for DISK1.DSK and click Start")),
        qPrintable(second->message()));
    QVERIFY(second->button("start")->isVisible());
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);

    // Start without swapping: the drive still holds Disk #0, and the
    // writer says so and asks again, with a way to write over it.
    QTest::mouseClick(second->button("start"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(second->stage(), WriterWindow::Stage::NotSwapped, timeout);
    QVERIFY2(second->message().startsWith(QLatin1String("Drive B: still holds DISK0.DSK, written at ")),
             qPrintable(second->message()));
    for (const char* shown : {"start", "writeAnyway", "cancel"})
        QVERIFY2(second->button(shown)->isVisible() && second->button(shown)->isEnabled(), shown);
    QCOMPARE(second->button("writeAnyway")->text(), QStringLiteral("&Write anyway"));
    QVERIFY(second->button("start")->isDefault());
    QVERIFY(!second->button("close")->isVisible());
    QVERIFY(!second->window->findChild<QProgressBar*>(QStringLiteral("progress"))->isVisible());
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);

    // Swapped for a blank formatted diskette: Start writes.
    QVERIFY(writeFile(box_->path(QStringLiteral("drive.img")), QByteArray(mb144, '\xf6')));
    QTest::mouseClick(second->button("start"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(second->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY2(second->window->result()->succeeded(), qPrintable(second->message()));
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image1_);
    QVERIFY(!second->button("writeAnyway")->isVisible());
}

void WriterWindowTest::cancelWhileWaitingWritesNothing()
{
    const auto first = startWriter(*box_, {disk0_, "A:"}, Gate::Writing);
    QTRY_VERIFY_WITH_TIMEOUT(first->gate->reached(), timeout);
    const auto second = startWriter(*box_, {disk1_, "A:"});
    QCOMPARE(second->stage(), WriterWindow::Stage::Waiting);

    QTest::mouseClick(second->button("cancel"), Qt::LeftButton);
    QCOMPARE(second->stage(), WriterWindow::Stage::Finished);
    QCOMPARE(second->window->exitCode(), int(Outcome::Cancelled));
    QVERIFY(second->message().contains(QLatin1String("Nothing was written")));

    first->gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(first->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);
}

void WriterWindowTest::cancelStopsTheWriting()
{
    const auto writer = startWriter(*box_, {disk0_, "A:"}, Gate::Writing);
    QTRY_VERIFY_WITH_TIMEOUT(writer->gate->reached(), timeout);
    QCOMPARE(writer->stage(), WriterWindow::Stage::Writing);

    QTest::mouseClick(writer->button("cancel"), Qt::LeftButton);
    writer->gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);
    QCOMPARE(writer->window->exitCode(), int(Outcome::Cancelled));
    QVERIFY2(writer->message().contains(QLatin1String("will not boot")), qPrintable(writer->message()));
    const QByteArray written = fileBytes(box_->path(QStringLiteral("drive.img")));
    QVERIFY(written.left(512) == QByteArray(512, '\0'));
    QVERIFY(written != image0_);
}

void WriterWindowTest::closingWhileWritingWaitsForTheWriterToStop()
{
    const auto writer = startWriter(*box_, {disk0_, "A:"}, Gate::Writing);
    QTRY_VERIFY_WITH_TIMEOUT(writer->gate->reached(), timeout);

    writer->window->close();
    QVERIFY(writer->window->isVisible());
    QCOMPARE(writer->stage(), WriterWindow::Stage::Writing);
    writer->gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(!writer->window->isVisible(), timeout);
    QCOMPARE(writer->window->exitCode(), int(Outcome::Cancelled));
}

void WriterWindowTest::escapeClosesOnlyOnceFinished()
{
    const auto writer = startWriter(*box_, {disk0_, "A:"}, Gate::Writing);
    QTRY_VERIFY_WITH_TIMEOUT(writer->gate->reached(), timeout);

    // While writing, Escape cancels nothing.
    QTest::keyClick(writer->window->focusWidget(), Qt::Key_Escape);
    QVERIFY(writer->window->isVisible());
    writer->gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY2(writer->window->result()->succeeded(), qPrintable(writer->message()));

    // Finished, it closes as Close does.
    QTest::keyClick(writer->window->focusWidget(), Qt::Key_Escape);
    QVERIFY(!writer->window->isVisible());
    QCOMPARE(writer->window->exitCode(), 0);
}

void WriterWindowTest::closingWhileAPasswordIsAskedForWritesNothing()
{
    const QByteArray old = fileBytes(box_->path(QStringLiteral("drive.img")));
    const auto writer = startWriter(*box_, {disk0_, "A:"}, Gate::Password, std::make_shared<FakeDriveService>());
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Authorising, timeout);
    QVERIFY2(writer->message().startsWith(QLatin1String("Waiting for authorisation to use drive A:")),
             qPrintable(writer->message()));
    QVERIFY(writer->button("cancel")->isVisible());
    const auto* progress = writer->window->findChild<QProgressBar*>(QStringLiteral("progress"));
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->maximum(), 0); // busy: no figures while nothing is written

    // The wait never ends by itself: only Cancel ends it.
    writer->window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!writer->window->isVisible(), timeout);
    QCOMPARE(writer->window->exitCode(), int(Outcome::Cancelled));
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == old);
}

void WriterWindowTest::lookingAtTheDisketteSaysNothingOfWriting()
{
    const auto first = startWriter(*box_, {disk0_, "A:"});
    QTRY_COMPARE_WITH_TIMEOUT(first->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY2(first->window->result()->succeeded(), qPrintable(first->message()));

    // Disk #1 into the drive that still holds Disk #0: held while it reads
    // the diskette's first track.
    const auto second = startWriter(*box_, {disk1_, "A:"}, Gate::Looking, std::make_shared<FakeDriveService>());
    QTRY_VERIFY_WITH_TIMEOUT(second->gate->reached(), timeout);
    QCOMPARE(second->stage(), WriterWindow::Stage::Writing);
    QCOMPARE(second->message(), QStringLiteral("Looking for the floppy drive for drive A:."));
    const auto* progress = second->window->findChild<QProgressBar*>(QStringLiteral("progress"));
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->maximum(), 0); // busy: no "Writing: 0%" while nothing is written

    second->gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(second->stage(), WriterWindow::Stage::NotSwapped, timeout);
    QVERIFY(!progress->isVisible());
    QVERIFY(fileBytes(box_->path(QStringLiteral("drive.img"))) == image0_);
}

void WriterWindowTest::twoDrivesWriteAtOnce()
{
    QVERIFY(box_->writeSettings("A=a.img\nB=b.img\n"));
    const auto a = startWriter(*box_, {disk0_, "A:"}, Gate::Writing);
    const auto b = startWriter(*box_, {disk1_, "B:"}, Gate::Writing);
    // Both are inside a write at the same time: neither waits for the other.
    QTRY_VERIFY_WITH_TIMEOUT(a->gate->reached() && b->gate->reached(), timeout);
    QCOMPARE(a->stage(), WriterWindow::Stage::Writing);
    QCOMPARE(b->stage(), WriterWindow::Stage::Writing);

    a->gate->open();
    b->gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(a->stage(), WriterWindow::Stage::Finished, timeout);
    QTRY_COMPARE_WITH_TIMEOUT(b->stage(), WriterWindow::Stage::Finished, timeout);
    QCOMPARE(a->window->exitCode(), 0);
    QCOMPARE(b->window->exitCode(), 0);
    QVERIFY(fileBytes(box_->path(QStringLiteral("a.img"))) == image0_);
    QVERIFY(fileBytes(box_->path(QStringLiteral("b.img"))) == image1_);
}

void WriterWindowTest::verifyingNamesTheDriveOnce()
{
    const auto writer = startWriter(*box_, {disk1_, "B:"}, Gate::Verifying);
    QTRY_VERIFY_WITH_TIMEOUT(writer->message().startsWith(QLatin1String("Verifying")), timeout);
    QCOMPARE(writer->message(), QStringLiteral("Verifying DISK1.DSK on drive B: (%1): reading every byte back.")
                                    .arg(box_->path(QStringLiteral("drive.img"))));
    writer->gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);
}

void WriterWindowTest::wholeMessageIsShown_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QString>("message"); // a part of it

    QTest::newRow("usage, with no arguments") << QByteArrayList{} << QStringLiteral("Usage: diskwriter");
    QTest::newRow("unknown option") << QByteArrayList{"--fast", "x", "A:"} << QStringLiteral("/dev/fd1");
    QTest::newRow("result") << QByteArrayList{"DISK0.DSK", "A:"} << QStringLiteral("You can take the diskette out.");
}

void WriterWindowTest::wholeMessageIsShown()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, message);

    for (QByteArray& argument : arguments) {
        if (argument.endsWith(".DSK"))
            argument = box_->nativePath(QString::fromLatin1(argument));
    }
    const auto writer = startWriter(*box_, arguments);
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY(QTest::qWaitForWindowExposed(writer->window.get()));
    QVERIFY2(writer->message().contains(message), qPrintable(writer->message()));

    // Every line of the message has room, at the screen's resolution and in
    // the look the window has.
    const auto* label = writer->window->findChild<QLabel*>(QStringLiteral("message"));
    QTRY_VERIFY_WITH_TIMEOUT(label->height() >= label->heightForWidth(label->width()), timeout);
    QVERIFY(writer->window->rect().contains(label->geometry()));
    QVERIFY(writer->window->rect().contains(writer->button("close")->geometry()));
    // ...and only what is shown has: no room is kept for the bar a refusal
    // hides, and nothing lies below Close.
    QTRY_COMPARE_WITH_TIMEOUT(writer->window->height(), writer->window->heightForWidth(writer->window->width()),
                              timeout);
    const int bottom = writer->window->rect().bottom() - writer->window->layout()->contentsMargins().bottom();
    QCOMPARE(writer->button("close")->geometry().bottom(), bottom);
}

// A message that names hundreds of drives: the window stays on the screen
// with Close in reach, and the message scrolls.
void WriterWindowTest::messageTallerThanTheScreenScrolls()
{
    QVERIFY(QFile::remove(box_->path(QStringLiteral("diskwriter.ini"))));
    const auto service = std::make_shared<FakeDriveService>();
    QList<ServiceDrive> drives;
    for (int i = 0; i < 600; ++i)
        drives.append({"/dev/sdz" + QByteArray::number(i), QStringLiteral("TEAC"), QStringLiteral("FD-05PUB"), mb144});
    service->drives = drives;
    const auto writer = startWriter(*box_, {disk0_, "A:"}, Gate::None, service);
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY(QTest::qWaitForWindowExposed(writer->window.get()));
    QVERIFY2(writer->message().contains(QLatin1String("Several USB floppy drives are attached (/dev/sdz0, ")),
             qPrintable(writer->message()));
    QVERIFY(writer->message().contains(QLatin1String("/dev/sdz599")));

    const QRect screen = writer->window->screen()->availableGeometry();
    QTRY_VERIFY_WITH_TIMEOUT(screen.contains(writer->window->frameGeometry()), timeout);
    QVERIFY(writer->button("close")->isVisible());
    QVERIFY(writer->window->rect().contains(writer->button("close")->geometry()));
    // The whole text is there to scroll to.
    const auto* area = writer->window->findChild<QScrollArea*>(QStringLiteral("messageArea"));
    QVERIFY(area);
    QTRY_VERIFY_WITH_TIMEOUT(area->verticalScrollBar()->isVisible(), timeout);
    QVERIFY(area->verticalScrollBar()->maximum() > 0);
    const auto* label = writer->window->findChild<QLabel*>(QStringLiteral("message"));
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
}

void WriterWindowTest::waitsForAFloppyDriveToBePluggedIn()
{
    QVERIFY(QFile::remove(box_->path(QStringLiteral("diskwriter.ini"))));
    const auto service = std::make_shared<FakeDriveService>();
    const auto writer = startWriter(*box_, {disk0_, "A:"}, Gate::AsDevice, service);
    // The service is asked without waiting for its answer.
    QCOMPARE(writer->stage(), WriterWindow::Stage::FindingDrive);
    QVERIFY(writer->button("cancel")->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::WaitingForDrive, timeout);
    QVERIFY2(writer->message().contains(QLatin1String("Plug in a USB floppy drive")), qPrintable(writer->message()));
    QVERIFY(writer->button("cancel")->isVisible());

    // Something else comes first: still no floppy drive.
    service->setDrives({});
    QCOMPARE(writer->stage(), WriterWindow::Stage::WaitingForDrive);

    const QByteArray usb = box_->nativePath(QStringLiteral("usb-floppy.img"));
    QVERIFY(writeFile(QFile::decodeName(usb), imageBytes(mb144, 7)));
    service->setDrives({{usb, QStringLiteral("TEAC"), QStringLiteral("FD-05PUB"), mb144}});
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);
    QVERIFY2(writer->window->result()->succeeded(), qPrintable(writer->message()));
    QVERIFY2(
        writer->message().contains(QStringLiteral("drive A: (TEAC FD-05PUB, %1, 1.44 MB)").arg(QFile::decodeName(usb))),
        qPrintable(writer->message()));
    QVERIFY(fileBytes(QFile::decodeName(usb)) == image0_);
}

void WriterWindowTest::driveRemovedWhileWritingIsNoSuccess()
{
    const auto service = std::make_shared<FakeDriveService>();
    const auto writer = startWriter(*box_, {disk0_, "A:"}, Gate::Writing, service);
    QTRY_VERIFY_WITH_TIMEOUT(writer->gate->reached(), timeout);
    // Pulled out; the writes that follow still succeed, as a loop device's
    // or a cached drive's may.
    service->attached = false;
    writer->gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);
    QCOMPARE(writer->window->exitCode(), int(Outcome::NoDiskette));
    QVERIFY2(writer->message().contains(QLatin1String("was removed while DISK0.DSK was being written")),
             qPrintable(writer->message()));
}

void WriterWindowTest::screenReaderHearsTheMessage_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("role"); // at the end

    QTest::newRow("written") << QByteArray("DISK0.DSK") << int(QAccessible::Dialog);
    QTest::newRow("refused") << QByteArray("MISSING.DSK") << int(QAccessible::AlertMessage);
}

void WriterWindowTest::screenReaderHearsTheMessage()
{
    QFETCH(QByteArray, image);
    QFETCH(int, role);

    const bool writes = image == "DISK0.DSK";
    const auto writer = startWriter(*box_, {box_->nativePath(QString::fromLatin1(image)), "A:"}, Gate::Writing);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(writer->window.get());
    QVERIFY(window);
    if (writes) {
        // While it works, a dialog that says what it does.
        QTRY_VERIFY_WITH_TIMEOUT(writer->gate->reached(), timeout);
        QCOMPARE(window->role(), QAccessible::Dialog);
        // The writing is said with its first figures, which the writer's
        // thread sends just before the write that the gate holds.
        QTRY_VERIFY_WITH_TIMEOUT(writer->message().startsWith(QLatin1String("Writing DISK0.DSK")), timeout);
        QCOMPARE(window->text(QAccessible::Description), writer->message());
        writer->gate->open();
    }
    QTRY_COMPARE_WITH_TIMEOUT(writer->stage(), WriterWindow::Stage::Finished, timeout);

    // At the end a dialog, or an alert for a failure, that says the result;
    // the button that takes the focus says it too.
    QCOMPARE(int(window->role()), role);
    QCOMPARE(window->text(QAccessible::Name), writer->window->windowTitle());
    QCOMPARE(window->text(QAccessible::Description), writer->message());
    QAccessibleInterface* close = QAccessible::queryAccessibleInterface(writer->button("close"));
    QCOMPARE(close->text(QAccessible::Description), writer->message());
}

// The window in the companion's look, as the program shows it.
int main(int argc, char** argv)
{
    ToolkitSession session(argc, argv);
    installWriterWindowAccessibility();
    WriterWindowTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    // Without the offscreen platform's notices, once Qt Test's message
    // handler is in place.
    QTest::qInit(&test, argc, argv);
    dropOffscreenNotices();
    const int failures = QTest::qRun();
    QTest::qCleanup();
    return session.leaveWith(failures);
}

#include "writer_window_test.moc"
