// The diskette selection dialog and the write dialog: their texts after
// Load, the diskettes and drives they hand to the writer, "All at once",
// the modal write dialog, the main window's "Create &Diskettes" and what the
// user is told when the writer cannot be started.
#include "cd/ansi_text.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/model/twips.h"
#include "ui/qt/label_widget.h"
#include "write_dialog_script.h"
#include "writer_records.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int WaitMs = 30000;

using enum WriteAction;

// A CD with the test writer at TOOLS/WRITER, and the diskette settings in
// the shared state as start-up leaves them (the writer named the CD's way).
struct DisketteCd {
    testing::ScratchCd cd;
    WriterRecords records;

    DisketteCd()
    {
        installTestWriter(file(QStringLiteral("TOOLS/WRITER")));
        gsDisk0 = "DISKS\\DISK0.DSK";
        gsDisk1 = "DISKS\\DISK1.DSK";
        gsDisk2 = "DISKS\\DISK2.DSK";
        gsDiskWriter = "tools\\writer";
    }

    QString file(const QString& relativePath) const { return QDir(cd.path()).filePath(relativePath); }

    // The same settings in an orvwin.ini for the main window to read, with
    // the shared state left empty until it does.
    void writeSettings() const
    {
        cd.write(QStringLiteral("orvwin.ini"), "[DISKETTES]\r\n"
                                               "DISK0=disks\\disk0.dsk\r\n"
                                               "DISK1=disks\\disk1.dsk\r\n"
                                               "DISK2=disks\\disk2.dsk\r\n"
                                               "DISKWRITER=tools\\writer\r\n");
        clearSharedState();
    }
};

void clickButton(const char* form, const char* button)
{
    testing::clickControl(form, button);
}

// Opens the selection dialog the user's way: the Install section of the
// main window, then "Create &Diskettes".
void openFromMainWindow()
{
    frmMain().show();
    auto* install = testing::widgetOf<QWidget>("frmMain", "lblInstall");
    QVERIFY(install);
    QTest::mouseClick(install, Qt::LeftButton);
    auto* createDiskettes = testing::widgetOf<QPushButton>("frmMain", "cmdDisk");
    QVERIFY(createDiskettes && createDiskettes->isVisible());
    QTest::mouseClick(createDiskettes, Qt::LeftButton);
    QVERIFY(testing::windowOf("frmCreDisks"));
}

// Runs `check` with the form's window up: the selection dialog as shown
// from the main window, the write dialog as "Disk #0" opens it (and
// cancelled afterwards).
void withWindowUp(const QString& form, const std::function<void(QWidget*)>& check)
{
    frmCreDisks().show();
    if (form == u"frmCreDisks"_s) {
        check(testing::windowOf("frmCreDisks"));
        return;
    }
    WriteDialogScript script({Cancel});
    script.setInside([&] { check(testing::windowOf("frmDoDisk")); });
    clickButton("frmCreDisks", "cmdDisk0");
    QCOMPARE(script.openings().size(), 1);
}

} // namespace

class DisketteDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void instructionTexts();
    void focusAndTabOrder_data();
    void focusAndTabOrder();
    void selectionDialogClosesFromItsSystemMenu();

    void oneDiskette_data();
    void oneDiskette();
    void allAtOnceCancelledEachTime();
    void allAtOnceOpensEachDialogAfresh();
    void writeDialogIsModal();

    void createDiskettesOpensOneSelectionDialog();
    void diskOneToDriveBFromTheSettings();

    void failedStart_data();
    void failedStart();
    void allAtOnceGoesOnAfterFailedStarts();
};

void DisketteDialogsTest::init()
{
    clearSharedState();
}

void DisketteDialogsTest::cleanup()
{
    Form::setShowObserver({});
    testing::closeAllWindows();
    clearSharedState();
}

void DisketteDialogsTest::instructionTexts()
{
    const DisketteCd cd;
    gsDiskTitle = "stale";
    frmCreDisks().show();
    const QByteArray selection = frmCreDisks().control("lblInstruct").caption();
    QCOMPARE(selection, QByteArray("Some older systems does not have the ability to boot from CD. \r"
                                   "You may also have a special hard disk device not supported by the \r"
                                   "default installation CD.\r"
                                   "In those cases you can still install Orvanta by creating installation\r"
                                   "diskettes and restart your system with the first diskette (disk #0).\r"));
    QCOMPARE(selection.count('\r'), 5);
    QVERIFY(!selection.contains('\n'));
    auto* label = testing::widgetOf<LabelWidget>("frmCreDisks", "lblInstruct");
    QVERIFY(label);
    QCOMPARE(label->caption(), ansiToDisplay(selection));

    QByteArray write;
    WriteDialogScript script({Cancel});
    script.setInside([&] { write = frmDoDisk().control("lblInstruct").caption(); });
    clickButton("frmCreDisks", "cmdDisk2");
    QCOMPARE(write, QByteArray("Insert a blank formatted disk into your drive and click Continue to create the disk"));
    QCOMPARE(script.openings().size(), 1);
    QCOMPARE(script.openings()[0].caption, QByteArray("Orvanta - Create diskette: Disk #2"));
}

void DisketteDialogsTest::focusAndTabOrder_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("order"); // the focus at opening, then after each Tab

    QTest::newRow("frmCreDisks") << "frmCreDisks"
                                 << QStringList{u"cmdDisk0"_s, u"cmdDisk1"_s, u"cmdDisk2"_s, u"cmdDiskAll"_s,
                                                u"cmdDisk0"_s};
    // Tab enters the drive choice at the chosen button only.
    QTest::newRow("frmDoDisk") << "frmDoDisk" << QStringList{u"cmdOK"_s, u"cmdCancel"_s, u"optA"_s, u"cmdOK"_s};
}

void DisketteDialogsTest::focusAndTabOrder()
{
    QFETCH(QString, form);
    QFETCH(QStringList, order);

    const DisketteCd cd;
    QStringList seen;
    withWindowUp(form, [&](QWidget* window) {
        QVERIFY(window && window->focusWidget());
        // Option buttons settle their Tab stop as the focus comes in.
        QVERIFY(QTest::qWaitForWindowActive(window));
        seen << window->focusWidget()->objectName();
        while (seen.size() < order.size()) {
            QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
            seen << window->focusWidget()->objectName();
        }
    });
    QCOMPARE(seen, order);
}

void DisketteDialogsTest::selectionDialogClosesFromItsSystemMenu()
{
    const DisketteCd cd;
    frmCreDisks().show();
    QWidget* window = testing::windowOf("frmCreDisks");
    QVERIFY(window);
    // The title bar keeps the system menu and its Close; nothing else.
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // Close and Alt+F4 reach the window as a close request.
    QVERIFY(window->close());
    QVERIFY(!frmCreDisks().isLoaded());
    QVERIFY(!testing::windowOf("frmCreDisks"));

    // The next show builds it afresh.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmCreDisks().show();
    QVERIFY(testing::windowOf("frmCreDisks"));
    QCOMPARE(frmCreDisks().control("lblInstruct").caption().count('\r'), 5);
}

void DisketteDialogsTest::oneDiskette_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QByteArray>("image"); // the value of its DISKn setting
    QTest::addColumn<WriteAction>("action");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<QByteArrayList>("arguments");

    QTest::newRow("Disk #0 to A:") << QByteArray("cmdDisk0") << QByteArray("DISKS\\DISK0.DSK") << ContinueOnA
                                   << QByteArray("Disk #0") << QByteArrayList{"DISKS\\DISK0.DSK", "A:"};
    QTest::newRow("Disk #1 to B:") << QByteArray("cmdDisk1") << QByteArray("DISKS\\DISK1.DSK") << ContinueOnB
                                   << QByteArray("Disk #1") << QByteArrayList{"DISKS\\DISK1.DSK", "B:"};
    QTest::newRow("Disk #2 to A:") << QByteArray("cmdDisk2") << QByteArray("DISKS\\DISK2.DSK") << ContinueOnA
                                   << QByteArray("Disk #2") << QByteArrayList{"DISKS\\DISK2.DSK", "A:"};
    QTest::newRow("Disk #2 to B:") << QByteArray("cmdDisk2") << QByteArray("DISKS\\DISK2.DSK") << ContinueOnB
                                   << QByteArray("Disk #2") << QByteArrayList{"DISKS\\DISK2.DSK", "B:"};
    // A missing DISK1: the line is the writer, two blanks and the drive.
    QTest::newRow("Disk #1, no image") << QByteArray("cmdDisk1") << QByteArray() << ContinueOnA << QByteArray("Disk #1")
                                       << QByteArrayList{"A:"};
    // The image goes on the line as it is; the writer reads it as any
    // program reads its command line, and nothing in it runs.
    QTest::newRow("image with blanks, quotes and shell text")
        << QByteArray("cmdDisk0")
        << QByteArray("DISKS\\my \"big disk\".dsk;touch hacked $(touch hacked2) `touch hacked3`") << ContinueOnB
        << QByteArray("Disk #0") << QByteArrayList{"DISKS\\my", "big disk.dsk;touch", "hacked", "$(touch", "hacked2)",
                                                   "`touch",    "hacked3`",           "B:"};
}

void DisketteDialogsTest::oneDiskette()
{
    QFETCH(QByteArray, button);
    QFETCH(QByteArray, image);
    QFETCH(WriteAction, action);
    QFETCH(QByteArray, title);
    QFETCH(QByteArrayList, arguments);

    const DisketteCd cd;
    const QByteArray disk = button.right(1);
    (disk == "0" ? gsDisk0 : disk == "1" ? gsDisk1 : gsDisk2) = image;
    frmCreDisks().show();

    WriteDialogScript script({action});
    clickButton("frmCreDisks", button.constData());

    // One write dialog, for this diskette, on drive A: as it opened.
    QCOMPARE(script.openings().size(), 1);
    const WriteDialogOpening& opening = script.openings()[0];
    QCOMPARE(opening.caption, "Orvanta - Create diskette: " + title);
    QCOMPARE(opening.diskTitle, title);
    QCOMPARE(opening.diskImage, image);
    QVERIFY(opening.driveA);
    QVERIFY(!opening.driveB);
    QVERIFY(script.messages().isEmpty());

    // The writer, started once with the image and the drive, in the CD.
    QTRY_COMPARE_WITH_TIMEOUT(cd.records.runs().size(), 1, WaitMs);
    const WriterRun run = cd.records.runs().constFirst();
    QCOMPARE(run.arguments, arguments);
    QCOMPARE(run.program, canonicalPath(cd.file(QStringLiteral("TOOLS/WRITER"))));
    QCOMPARE(run.workingDirectory, canonicalPath(cd.cd.path()));
    for (const char* marker : {"hacked", "hacked2", "hacked3"})
        QVERIFY2(!QFile::exists(cd.file(QString::fromLatin1(marker))), marker);

    // The write dialog has gone; the selection dialog stays for the next.
    QVERIFY(!frmDoDisk().isLoaded());
    QVERIFY(testing::windowOf("frmCreDisks"));
    QCOMPARE(gsDiskTitle, title);
}

void DisketteDialogsTest::allAtOnceCancelledEachTime()
{
    const DisketteCd cd;
    frmCreDisks().show();
    WriteDialogScript script({Cancel, Cancel, Cancel});
    clickButton("frmCreDisks", "cmdDiskAll");

    QCOMPARE(script.openings().size(), 3);
    const QByteArrayList images{gsDisk0, gsDisk1, gsDisk2};
    for (int i = 0; i < 3; ++i) {
        const WriteDialogOpening& opening = script.openings()[i];
        const QByteArray title = "Disk #" + QByteArray::number(i);
        QCOMPARE(opening.caption, "Orvanta - Create diskette: " + title);
        QCOMPARE(opening.diskTitle, title);
        QCOMPARE(opening.diskImage, images[i]);
        QVERIFY(opening.driveA);
        QCOMPARE(opening.focus, QStringLiteral("cmdOK"));
    }
    QList<WriterRun> runs;
    QVERIFY(cd.records.runsBeforeBarrier(runs));
    QCOMPARE(runs.size(), 0);
    QVERIFY(testing::windowOf("frmCreDisks"));
    QVERIFY(!frmDoDisk().isLoaded());
}

void DisketteDialogsTest::allAtOnceOpensEachDialogAfresh()
{
    const DisketteCd cd;
    frmCreDisks().show();
    // B: in the first; the second closed from its system menu, like Cancel.
    WriteDialogScript script({ContinueOnB, CloseWindow, ContinueOnA});
    clickButton("frmCreDisks", "cmdDiskAll");

    QCOMPARE(script.openings().size(), 3);
    for (const WriteDialogOpening& opening : script.openings()) {
        QVERIFY2(opening.driveA && !opening.driveB, opening.caption.constData());
    }
    QCOMPARE(script.openings()[1].caption, QByteArray("Orvanta - Create diskette: Disk #1"));
    QCOMPARE(script.openings()[2].caption, QByteArray("Orvanta - Create diskette: Disk #2"));

    QList<WriterRun> runs;
    QVERIFY(cd.records.runsBeforeBarrier(runs));
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].arguments, (QByteArrayList{"DISKS\\DISK0.DSK", "B:"}));
    QCOMPARE(runs[1].arguments, (QByteArrayList{"DISKS\\DISK2.DSK", "A:"}));
}

void DisketteDialogsTest::writeDialogIsModal()
{
    DisketteCd cd;
    cd.writeSettings();
    openFromMainWindow();
    QVERIFY(!QTest::currentTestFailed());
    const QByteArray installStatus = frmMain().control("lblStatus").caption();

    // Inside the write dialog, clicks on the main window's navigation and
    // on the selection dialog's buttons change nothing.
    bool modal = false;
    QByteArray statusInside;
    WriteDialogScript script({Cancel});
    script.setInside([&] {
        // (Were it not modal, the clicks below would open dialogs within it.)
        QVERIFY(QApplication::activeModalWidget() == testing::windowOf("frmDoDisk"));
        modal = true;
        testing::clickThroughWindow("frmMain", "lblWelcome");
        testing::clickThroughWindow("frmCreDisks", "cmdDisk2");
        statusInside = frmMain().control("lblStatus").caption();
    });
    clickButton("frmCreDisks", "cmdDisk0");

    QCOMPARE(script.openings().size(), 1);
    QVERIFY(modal);
    QCOMPARE(statusInside, installStatus);
    QCOMPARE(gsDiskTitle, QByteArray("Disk #0"));

    // Once it has closed, the same clicks work again.
    QVERIFY(!QApplication::activeModalWidget());
    testing::clickThroughWindow("frmMain", "lblWelcome");
    QVERIFY(frmMain().control("lblStatus").caption() != installStatus);
    testing::clickThroughWindow("frmCreDisks", "cmdDisk2");
    QCOMPARE(script.openings().size(), 2);
    QCOMPARE(gsDiskTitle, QByteArray("Disk #2"));
}

void DisketteDialogsTest::createDiskettesOpensOneSelectionDialog()
{
    DisketteCd cd;
    cd.writeSettings();
    openFromMainWindow();
    QVERIFY(!QTest::currentTestFailed());
    QWidget* first = testing::windowOf("frmCreDisks");
    // Modeless: the main window goes on taking input.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(first->windowTitle(), QStringLiteral("Orvanta - Create installation diskettes"));
    const QByteArray text = frmCreDisks().control("lblInstruct").caption();

    QWidget* main = testing::windowOf("frmMain");
    main->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), main, WaitMs);
    clickButton("frmMain", "cmdDisk");

    // The same dialog, not loaded again, brought to the front.
    QCOMPARE(testing::windowOf("frmCreDisks"), first);
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown += widget->objectName() == u"frmCreDisks"_s && widget->isVisible();
    QCOMPARE(shown, 1);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), first, WaitMs);
    QCOMPARE(frmCreDisks().control("lblInstruct").caption(), text);
}

void DisketteDialogsTest::diskOneToDriveBFromTheSettings()
{
    // From start-up to the writer: DISK1 and DISKWRITER as read from the
    // settings file, "Disk #1", "To drive B:", "&Continue".
    DisketteCd cd;
    cd.writeSettings();
    openFromMainWindow();
    QVERIFY(!QTest::currentTestFailed());
    WriteDialogScript script({ContinueOnB});
    clickButton("frmCreDisks", "cmdDisk1");

    QCOMPARE(script.openings().size(), 1);
    QCOMPARE(script.openings()[0].caption, QByteArray("Orvanta - Create diskette: Disk #1"));
    QTRY_COMPARE_WITH_TIMEOUT(cd.records.runs().size(), 1, WaitMs);
    QCOMPARE(cd.records.runs()[0].arguments, (QByteArrayList{"disks\\disk1.dsk", "B:"}));
    QVERIFY(testing::windowOf("frmCreDisks"));
    QVERIFY(testing::windowOf("frmMain"));
}

void DisketteDialogsTest::failedStart_data()
{
    QTest::addColumn<QByteArray>("writer");
    QTest::addColumn<QString>("reason");

    const QString notWritten = QStringLiteral("The diskette was not written.\n\n");
    QTest::newRow("no writer set") << QByteArray()
                                   << notWritten
                                          + u"No diskette writer program is set: DISKWRITER in the section "_s
                                            u"[DISKETTES] of orvwin.ini names none."_s;
    QTest::newRow("writer of empty quotes") << QByteArray("\"\"")
                                            << notWritten
                                                   + u"No diskette writer program is set: DISKWRITER in the "_s
                                                     u"section [DISKETTES] of orvwin.ini names none."_s;
    QTest::newRow("writer missing") << QByteArray("tools\\missing")
                                    << notWritten + u"The diskette writer program \"tools\\missing\" was not found."_s;
    QTest::newRow("writer missing, bare name")
        << QByteArray("nosuchwriter") << notWritten + u"The diskette writer program \"nosuchwriter\" was not found."_s;
    QTest::newRow("writer not executable")
        << QByteArray("tools\\notexec")
        << notWritten + u"The diskette writer program \"tools\\notexec\" is not a program that can be run."_s;
    QTest::newRow("writer is a folder") << QByteArray(
        "DISKS") << notWritten + u"The diskette writer program \"DISKS\" is not a program that can be run."_s;
    QTest::newRow("writer in a folder every user may write to")
        << QByteArray("open\\writer")
        << notWritten
               + u"The diskette writer program \"open\\writer\" was not run, as it does not lie where only you "_s
                 u"and root can change it: the folder \"%cd/OPEN\" may be written to by every user."_s;
}

void DisketteDialogsTest::failedStart()
{
    QFETCH(QByteArray, writer);
    QFETCH(QString, reason);

    const DisketteCd cd;
    installTestWriter(cd.file(QStringLiteral("TOOLS/NOTEXEC")), false);
    installTestWriter(cd.file(QStringLiteral("OPEN/WRITER")));
    QFile::setPermissions(cd.file(QStringLiteral("OPEN")), QFileDevice::Permissions(0x7777));
    QDir(cd.cd.path()).mkpath(QStringLiteral("DISKS"));
    // The image names a program that can run: taking the image for the
    // program, when no writer is set, would start it.
    installTestWriter(cd.file(QStringLiteral("image")));
    gsDisk0 = "image";
    gsDiskWriter = writer;
    frmCreDisks().show();

    WriteDialogScript script({ContinueOnA});
    clickButton("frmCreDisks", "cmdDisk0");

    // Told over the write dialog, which then closed as after a start.
    QCOMPARE(script.openings().size(), 1);
    QCOMPARE(script.messages().size(), 1);
    const SeenMessage& message = script.messages()[0];
    QCOMPARE(message.owner, QStringLiteral("frmDoDisk"));
    QCOMPARE(message.title, QStringLiteral("Orvanta - Create diskette: Disk #0"));
    QCOMPARE(message.text, QString(reason).replace(u"%cd"_s, QFile::decodeName(canonicalPath(cd.cd.path()))));
    QVERIFY(!frmDoDisk().isLoaded());
    QVERIFY(testing::windowOf("frmCreDisks"));

    QList<WriterRun> runs;
    QVERIFY(cd.records.runsBeforeBarrier(runs));
    QCOMPARE(runs.size(), 0);
}

void DisketteDialogsTest::allAtOnceGoesOnAfterFailedStarts()
{
    const DisketteCd cd;
    gsDiskWriter = "tools\\missing";
    frmCreDisks().show();
    WriteDialogScript script({ContinueOnA, ContinueOnB, ContinueOnA});
    clickButton("frmCreDisks", "cmdDiskAll");

    QCOMPARE(script.openings().size(), 3);
    QCOMPARE(script.messages().size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(script.messages()[i].owner, QStringLiteral("frmDoDisk"));
        QCOMPARE(script.messages()[i].title, QStringLiteral("Orvanta - Create diskette: Disk #%1").arg(i));
    }
    QVERIFY(testing::windowOf("frmCreDisks"));
    QVERIFY(!frmDoDisk().isLoaded());
}

ORVWIN_TEST_MAIN(DisketteDialogsTest)
#include "diskette_dialogs_test.moc"
