// End to end: Create Diskettes, Disk #0, Continue on drive A: starts the
// real diskette writer, which writes the image to the file that stands for
// drive A: and verifies it.
#include "state/shared_state.h"
#include "test_files.h"
#include "test_support.h"
#include "ui/main/frm_main.h"
#include "write_dialog_script.h"

#include <QDir>
#include <QFile>

class WriteEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { testing::closeAllWindows(); }
    void continueWritesTheDisketteWithTheRealWriter();
};

void WriteEndToEndTest::continueWritesTheDisketteWithTheRealWriter()
{
    const testing::ScratchCd cd;
    const QByteArray image = imageBytes(1474560);
    cd.write(QStringLiteral("DISKS/DISK0.DSK"), image);
    cd.write(QStringLiteral("orvwin.ini"), "[DISKETTES]\r\nDISK0=disks\\disk0.dsk\r\nDISKWRITER="
                                               + QFile::encodeName(QStringLiteral(ORVWIN_DISKWRITER)) + "\r\n");
    cd.write(QStringLiteral("diskwriter.ini"), "[DRIVES]\r\nA=scratch\\DRIVEA.IMG\r\n");
    QDir(cd.path()).mkdir(QStringLiteral("scratch"));
    const QString target = QDir(cd.path()).filePath(QStringLiteral("scratch/DRIVEA.IMG"));

    // The writer is a window program of its own: it runs headless here and
    // closes by itself once it has finished.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DISKWRITER_CLOSE_WHEN_DONE", "1");
    clearSharedState();

    frmMain().show();
    testing::clickThroughWindow("frmMain", "lblInstall");
    QVERIFY(frmMain().control("picMainInstall").visible());
    WriteDialogScript script({WriteAction::ContinueOnA});
    testing::clickThroughWindow("frmMain", "cmdDisk");
    testing::clickThroughWindow("frmCreDisks", "cmdDisk0");

    QCOMPARE(script.openings().size(), 1);
    QVERIFY2(script.messages().isEmpty(), qPrintable(script.messages().value(0).text));
    // The companion does not wait for the writer; the target fills in its
    // own time.
    QTRY_VERIFY_WITH_TIMEOUT(fileBytes(target) == image, 60000);
}

ORVWIN_TEST_MAIN(WriteEndToEndTest)
#include "write_end_to_end_test.moc"
