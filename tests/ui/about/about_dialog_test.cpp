// The product information dialog: Load, one instance,
// closing by OK and by its system menu, and the diskette picture in it.
#include "cd/ansi_text.h"
#include "clicks.h"
#include "test_support.h"
#include "ui/about/frm_about.h"
#include "ui/main/frm_main.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/picture_box_widget.h"

#include <QAction>
#include <QPushButton>

namespace {

// Opens the dialog the user's way, through the main window's menu, so the main window must already
// be up; init() sees to that.
void chooseProductInformation()
{
    testing::chooseMenuItem("frmMain", "mnu_about");
}

} // namespace

class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { frmMain().show(); }
    // Runs even when a failed check has returned early from a test, so a dialog left open does not
    // reach the next one.
    void cleanup() { testing::closeAllWindows(); }

    void loadSetsTheTitleAndContactLines();
    void oneDialogForTwoChoices();
    void closes_data();
    void closes();
    void showsTheDiskettePictureCutOffByItsBox();
};

void AboutDialogTest::loadSetsTheTitleAndContactLines()
{
    chooseProductInformation();
    FrmAbout& about = frmAbout();
    QVERIFY(about.isLoaded());
    QCOMPARE(about.caption(), QByteArray("Orvanta - Product Information"));
    const QByteArray title = about.control("lblTitle").caption();
    QVERIFY(title.startsWith("Orvanta - ver 1.0 "));
    // The lead checked above is 18 characters long, its last blank included, so some text must
    // follow it.
    QVERIFY(title.size() > 18);
    const QByteArray contact = about.control("lblRow1").caption();
    const QByteArray lead = "Contact your Orvanta distributor or visit us at ";
    QVERIFY(contact.startsWith(lead));
    QVERIFY(contact.mid(lead.size()).contains(".example.org/"));
    // The whole of both lines shows.
    for (const char* name : {"lblTitle", "lblRow1"}) {
        auto* label = testing::widgetOf<LabelWidget>("frmAbout", name);
        // Leading falls only between lines, so the last line's is taken off: two lines with a
        // spacing of 15 and a leading of 2 need 28 pixels.
        QVERIFY(label->visibleLines().size() * label->fontMetrics().lineSpacing() - label->fontMetrics().leading()
                <= label->contentsRect().height());
    }
    QCOMPARE(testing::windowOf("frmAbout")->focusWidget()->objectName(), QStringLiteral("cmdOK"));
    QVERIFY(frmMain().isLoaded()); // modeless: the main window stays
    // Only the main window has an icon of its own.
    QVERIFY(testing::windowOf("frmAbout")->windowIcon().isNull());
    QVERIFY(!testing::windowOf("frmMain")->windowIcon().isNull());
}

void AboutDialogTest::oneDialogForTwoChoices()
{
    chooseProductInformation();
    QWidget* first = testing::windowOf("frmAbout");
    chooseProductInformation();
    QCOMPARE(testing::windowOf("frmAbout"), first);
    // The same pointer is not proof enough: windowOf() gives the first visible match and would
    // pass over a second dialog. Hence the count.
    int dialogs = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        dialogs += widget->objectName() == QStringLiteral("frmAbout") && widget->isVisible();
    QCOMPARE(dialogs, 1);
}

void AboutDialogTest::closes_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("OK clicked") << "click";
    QTest::newRow("Space on OK") << "space";
    QTest::newRow("Enter on OK") << "enter";
    QTest::newRow("system menu Close") << "close";
    QTest::newRow("Escape") << "escape";
}

void AboutDialogTest::closes()
{
    QFETCH(QString, how);
    chooseProductInformation();
    // The form object outlives its window: this reference serves again after the dialog has closed
    // and been reopened.
    FrmAbout& about = frmAbout();
    // Marks this loading of the dialog, so that the last check can tell a fresh load from a
    // caption that was kept.
    about.control("lblTitle").setCaption("changed at run time");
    QWidget* window = testing::windowOf("frmAbout");
    auto* ok = testing::widgetOf<QPushButton>("frmAbout", "cmdOK");
    // The keys go to the OK button, Escape too, which therefore has to take effect from there. The
    // "close" row falls through to the last branch.
    if (how == "click")
        QTest::mouseClick(ok, Qt::LeftButton);
    else if (how == "space")
        QTest::keyClick(ok, Qt::Key_Space);
    else if (how == "enter")
        QTest::keyClick(ok, Qt::Key_Return);
    else if (how == "escape")
        QTest::keyClick(ok, Qt::Key_Escape);
    else
        window->close();
    QVERIFY(!about.isLoaded());
    QVERIFY(frmMain().isLoaded());

    // The next choice loads it afresh.
    chooseProductInformation();
    QCOMPARE(about.control("lblTitle").caption(), FrmAbout::titleLine());
}

void AboutDialogTest::showsTheDiskettePictureCutOffByItsBox()
{
    chooseProductInformation();
    auto* outer = testing::widgetOf<PictureBoxWidget>("frmAbout", "Picture1");
    auto* inner = testing::widgetOf<PictureBoxWidget>("frmAbout", "Picture2");
    QVERIFY(outer->frameWidth() > 0);
    QCOMPARE(inner->frameWidth(), 0);
    // Wider than the surface it lies on, the inner box is cut off at the side.
    QVERIFY(inner->width() > outer->surface()->width());

    // Grabbing the inner box draws it by itself, so the part its container cuts off is in the
    // image as well.
    const QImage drawn = inner->grab().toImage();
    // The diskette's white ground: a white 23 x 21 rectangle's corners at the
    // box's top-left corner; beyond it the box's own grey.
    const QColor white(Qt::white);
    for (const QPoint corner : {QPoint(0, 0), QPoint(22, 0), QPoint(0, 20), QPoint(22, 20)})
        QCOMPARE(drawn.pixelColor(corner), white);
    const QColor grey(0xC0, 0xC0, 0xC0);
    // The white covers columns 0 to 22 and rows 0 to 20, so column 23 and row 21 are the first
    // grey ones.
    QCOMPARE(drawn.pixelColor(23, 0), grey);
    QCOMPARE(drawn.pixelColor(0, 21), grey);
    QCOMPARE(drawn.pixelColor(40, 40), grey);
}

ORVWIN_TEST_MAIN(AboutDialogTest)
#include "about_dialog_test.moc"
