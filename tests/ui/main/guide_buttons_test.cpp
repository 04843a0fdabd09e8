// The guide buttons of the planning and volume-management panels.
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/main/frm_main.h"

#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

namespace {

// Takes the desktop's open requests in place of a real program.
class OpenRequests : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, with repeats, so a guide opened twice by one click shows up as two
    // entries.
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name, given as the string "open" in the test, so
    // renaming it or changing its parameter breaks the link only at run time.
    void open(const QUrl& url) { urls.append(url); }
};

// Searches the top-level widgets because the warning has no parent widget through which it could
// be found. Returns null if no message box is visible.
QMessageBox* shownWarning()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            return box;
    return nullptr;
}

} // namespace

class GuideButtonsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensTheGuideOrSaysWhy_data();
    void opensTheGuideOrSaysWhy();

private:
    std::unique_ptr<testing::ScratchCd> cd_;
    // Outlives the single rows, since the URL handler refers to it until cleanup() removes the
    // handler. That is why init() has to empty its list.
    OpenRequests requests_;
};

void GuideButtonsTest::init()
{
    clearSharedState();
    cd_ = std::make_unique<testing::ScratchCd>();
    requests_.urls.clear();
}

void GuideButtonsTest::cleanup()
{
    // Runs after a failed row too, so neither the handler nor an open warning carries over into
    // the next row, where shownWarning() would pick up the old box.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (QMessageBox* box = shownWarning())
        box->close();
    testing::closeAllWindows();
    // The CD goes last, when the windows that were using it have been closed.
    cd_.reset();
}

void GuideButtonsTest::opensTheGuideOrSaysWhy_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("settings"); // the TEXTS lines of orvwin.ini
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<QString>("opened");      // relative to the CD; empty: nothing opened
    QTest::addColumn<QStringList>("message"); // what the warning says; empty: none

    const QString plan = QStringLiteral("cmdStartPlanGuide");
    const QString lvm = QStringLiteral("cmdViewLVM");
    // The setting's case and backslashes differ from the file on the CD on purpose:
    // docs\migrate.pdf has to lead to DOCS/MIGRATE.PDF.
    QTest::newRow("planning guide found") << plan << QByteArray("PLANNINGGUIDE=docs\\migrate.pdf") << true
                                          << QStringLiteral("DOCS/MIGRATE.PDF") << QStringList();
    QTest::newRow("LVM guide found") << lvm << QByteArray("USINGLVM=Docs\\UsingLvm.htm") << true
                                     << QStringLiteral("DOCS/USINGLVM.HTM") << QStringList();
    // Only the other guide's key is set, so the warning must name the key that is absent.
    QTest::newRow("planning guide not named")
        << plan << QByteArray("USINGLVM=DOCS\\USINGLVM.HTM") << true << QString()
        << QStringList{QStringLiteral("Planning Guide"), QStringLiteral("PLANNINGGUIDE")};
    QTest::newRow("LVM guide missing") << lvm << QByteArray("USINGLVM=DOCS\\MISSING.HTM") << true << QString()
                                       << QStringList{QStringLiteral("UsingLVM guide"),
                                                      QStringLiteral("DOCS\\MISSING.HTM"), QStringLiteral("not found")};
    // The folder exists because the test writes its documents into DOCS, so this path is found but
    // is no file.
    QTest::newRow("planning guide is a folder")
        << plan << QByteArray("PLANNINGGUIDE=docs") << true << QString()
        << QStringList{QStringLiteral("Planning Guide"), QStringLiteral("not a document")};
    // The document is on the CD here, which leaves the failed open request as the reason for the
    // warning.
    QTest::newRow("no application opens it")
        << lvm << QByteArray("USINGLVM=DOCS\\USINGLVM.HTM") << false << QString()
        << QStringList{QStringLiteral("UsingLVM guide"), QStringLiteral("No application"),
                       QStringLiteral("DOCS\\USINGLVM.HTM")};
}

void GuideButtonsTest::opensTheGuideOrSaysWhy()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, settings);
    QFETCH(bool, desktopOpens);
    QFETCH(QString, opened);
    QFETCH(QStringList, message);

    cd_->write(QStringLiteral("orvwin.ini"), "[TEXTS]\r\n" + settings + "\r\n");
    cd_->write(QStringLiteral("DOCS/MIGRATE.PDF"), "%PDF-1.4\n");
    cd_->write(QStringLiteral("DOCS/USINGLVM.HTM"), "<html></html>\n");
    // The handler catches file URLs before they reach the desktop. In the other branch the message
    // is not merely tolerated: Qt Test fails the row if it never arrives.
    if (desktopOpens)
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &requests_, "open");
    else // the offscreen platform has no application for any document
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("openDocument")));

    frmMain().show();
    if (button == QStringLiteral("cmdStartPlanGuide"))
        frmMain().DoPlanning();
    else
        frmMain().DoLVM();
    auto* pushButton = testing::widgetOf<QPushButton>("frmMain", button.toStdString());
    QVERIFY(pushButton && pushButton->isVisible());
    // The click has to return while the warning is still up, as the checks below read the open
    // box. A warning that ran its own loop would hold the test here.
    QTest::mouseClick(pushButton, Qt::LeftButton);

    const QList<QUrl> expectedUrls =
        opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl::fromLocalFile(QDir(cd_->path()).filePath(opened))};
    // Compares the whole list, so a row that expects a warning also proves that nothing was
    // opened.
    QCOMPARE(requests_.urls, expectedUrls);
    QMessageBox* warning = shownWarning();
    // A warning must appear exactly when the row expects text. Past this line a non-empty message
    // list means the pointer is set, which the loop relies on.
    QCOMPARE(warning != nullptr, !message.isEmpty());
    for (const QString& part : message)
        QVERIFY2(warning->text().contains(part), qPrintable(warning->text()));
    if (warning) {
        QCOMPARE(warning->windowModality(), Qt::ApplicationModal);
        // Tied to the main window, whose button failed, and not owned by it.
        QVERIFY(warning->windowHandle());
        QCOMPARE(warning->windowHandle()->transientParent(), testing::windowOf("frmMain")->windowHandle());
        QCOMPARE(warning->parentWidget(), nullptr);
    }
}

ORVWIN_TEST_MAIN(GuideButtonsTest)
#include "guide_buttons_test.moc"
