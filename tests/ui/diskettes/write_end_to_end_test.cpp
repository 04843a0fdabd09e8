// End to end: Create Diskettes, Disk #0, Continue on drive A: starts the
// real diskette writer, which writes the image to the file that stands for
// drive A: and verifies it, also for an image whose name goes beyond ASCII.
// The writer's lock lies in the test's own folder and goes with the run;
// its record of what it wrote stays there.
#include "diskwriter/drives/drive_lock.h"
#include "state/shared_state.h"
#include "test_files.h"
#include "test_support.h"
#include "ui/main/frm_main.h"
#include "write_dialog_script.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

class WriteEndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        testing::closeAllWindows();
        qunsetenv("XDG_RUNTIME_DIR");
    }
    void continueWritesTheDisketteWithTheRealWriter_data();
    void continueWritesTheDisketteWithTheRealWriter();
};

void WriteEndToEndTest::continueWritesTheDisketteWithTheRealWriter_data()
{
    QTest::addColumn<QString>("imageFile");  // as the mounted CD shows it
    QTest::addColumn<QByteArray>("setting"); // DISK0 in orvwin.ini, Windows-1252

    QTest::newRow("ASCII name") << QStringLiteral("DISKS/DISK0.DSK") << QByteArray("disks\\disk0.dsk");
    QTest::newRow("name beyond ASCII") << QStringLiteral("DISKS/DISK\u00c9\u00ff.DSK")
                                       << QByteArray("disks\\disk\xe9\xff.dsk");
}

void WriteEndToEndTest::continueWritesTheDisketteWithTheRealWriter()
{
    QFETCH(QString, imageFile);
    QFETCH(QByteArray, setting);

    const testing::ScratchCd cd;
    const QByteArray image = imageBytes(1474560);
    cd.write(imageFile, image);
    cd.write(QStringLiteral("orvwin.ini"), "[DISKETTES]\r\nDISK0=" + setting + "\r\nDISKWRITER="
                                               + QFile::encodeName(QStringLiteral(ORVWIN_DISKWRITER)) + "\r\n");
    cd.write(QStringLiteral("diskwriter.ini"), "[DRIVES]\r\nA=scratch\\DRIVEA.IMG\r\n");
    QDir(cd.path()).mkdir(QStringLiteral("scratch"));
    const QString target = QDir(cd.path()).filePath(QStringLiteral("scratch/DRIVEA.IMG"));

    // The writer is a window program of its own: it runs headless here and
    // closes by itself once it has finished. Its lock goes into a runtime
    // folder of the test's own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DISKWRITER_CLOSE_WHEN_DONE", "1");
    QDir(cd.path()).mkdir(QStringLiteral("run"));
    const QString runtimeFolder = QDir(cd.path()).filePath(QStringLiteral("run"));
    QFile::setPermissions(runtimeFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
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
    // The writer took its lock before it wrote; once it lets go, only its
    // record of what the drive holds is left, in the test's folder, and
    // nothing in /tmp.
    const QString key = QString::fromLatin1(DriveLock::keyFor(QFile::encodeName(target)));
    const QString lockName = QStringLiteral("orvwin-diskwriter-%1.lock").arg(key);
    QTRY_COMPARE_WITH_TIMEOUT(QDir(runtimeFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                              QStringList{QStringLiteral("orvwin-diskwriter-%1.written").arg(key)}, 60000);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/") + lockName));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/orvwin-diskwriter-%1/%2").arg(::geteuid()).arg(lockName)));
}

ORVWIN_TEST_MAIN(WriteEndToEndTest)
#include "write_end_to_end_test.moc"
