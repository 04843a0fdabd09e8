// What a screen reader learns of the windows: main windows and dialogs by
// their roles, the navigation bar's labels and pictures by their section's
// name with their click as an action (the pictures as buttons), panels as
// panes named after their section and read by their texts, dialogs by
// their texts, the pictures and the viewer's text box by name. And a
// picture that has the focus shows it.
#include "clicks.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/main/section_texts.h"
#include "ui/qt/picture_box_widget.h"
#include "ui/qt/warning_box.h"
#include "ui/viewer/frm_text.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMessageBox>

#include <functional>
#include <memory>

namespace {

// Shows the program's windows and reads them back through Qt's accessibility interfaces, as
// assistive software would: role, name, description, actions and child texts. The helpers turn a
// form and control name into an interface and search it; the test slots then compare what it
// reports, or press its action and look at the resulting widgets. The interfaces belong to Qt, so
// nothing here deletes them, and they are of use only while their widget lives. A null widget
// gives a null interface.
QAccessibleInterface* accessibleOf(QWidget* widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

// Goes through accessibleOf, so a control that is not found as a widget comes back as null, for
// the caller to test before it asks for a role or name.
QAccessibleInterface* accessibleControl(const char* form, const char* control)
{
    return accessibleOf(testing::widgetOf<QWidget>(form, control));
}

// Whether a static text at or below `accessible` reads `text`.
bool holdsText(QAccessibleInterface* accessible, const QString& text)
{
    // Containing the text is enough: a label of many lines matches on its first line alone, which
    // is what panelsReadTheirSection searches for.
    if (accessible->role() == QAccessible::StaticText && accessible->text(QAccessible::Name).contains(text))
        return true;
    // Searches depth first and stops at the first match, so a text inside a frame within the panel
    // is found as well. A child may be reported as null and is then skipped.
    for (int i = 0; i < accessible->childCount(); ++i)
        if (QAccessibleInterface* child = accessible->child(i); child && holdsText(child, text))
            return true;
    return false;
}

// An interface without actions has no action interface; that case gives an empty list, so callers
// can use contains() without a null check.
QStringList actionsOf(QAccessibleInterface* accessible)
{
    QAccessibleActionInterface* actions = accessible->actionInterface();
    return actions ? actions->actionNames() : QStringList();
}

} // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT

private slots:
    void init() { clearSharedState(); }
    void cleanup() { testing::closeAllWindows(); }

    void windowRoles_data()
    {
        QTest::addColumn<std::function<void()>>("show");
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("role");
        QTest::newRow("main window") << std::function<void()>([] { frmMain().show(); }) << "frmMain"
                                     << int(QAccessible::Window);
        QTest::newRow("viewer") << std::function<void()>([] { frmText().show(); }) << "frmText"
                                << int(QAccessible::Window);
        QTest::newRow("diskette selection")
            << std::function<void()>([] { frmCreDisks().show(); }) << "frmCreDisks" << int(QAccessible::Dialog);
        QTest::newRow("diskette write") << std::function<void()>([] { frmDoDisk().show(); }) << "frmDoDisk"
                                        << int(QAccessible::Dialog);
        QTest::newRow("product information")
            << std::function<void()>([] { frmAbout().show(); }) << "frmAbout" << int(QAccessible::Dialog);
    }
    // The expected name is read from the window itself, so a changed title needs no change here;
    // only the role comes from the row, carried as an int.
    void windowRoles()
    {
        QFETCH(std::function<void()>, show);
        QFETCH(QString, form);
        QFETCH(int, role);
        show();
        QWidget* window = testing::windowOf(form.toStdString());
        QAccessibleInterface* accessible = accessibleOf(window);
        QVERIFY(accessible);
        QCOMPARE(int(accessible->role()), role);
        QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());
    }

    // Every stop that Tab reaches is read by its name: no nameless "panel"
    // or "image" with nothing to do. (Rows as in windowRoles.)
    void everyTabStopIsNamed_data() { windowRoles_data(); }
    void everyTabStopIsNamed()
    {
        QFETCH(std::function<void()>, show);
        QFETCH(QString, form);
        gsTextTitle = "ReadME.TXT"; // the viewer's box is named after it
        show();
        QWidget* window = testing::windowOf(form.toStdString());
        QVERIFY(window);
        int stops = 0;
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisibleTo(window))
                continue;
            ++stops;
            QAccessibleInterface* accessible = accessibleOf(widget);
            QVERIFY(accessible);
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(widget->objectName() + QStringLiteral(" is a Tab stop without a name")));
        }
        QVERIFY(stops > 0);
    }

    void messageBoxIsADialog()
    {
        // The unique_ptr deletes the box on every way out, including a failing QVERIFY or
        // QCOMPARE, which returns from the function at once. The first argument is the title, and
        // the accessible name must equal it.
        std::unique_ptr<QMessageBox> box(newWarningBox("Orvanta - Create diskette: Disk #0", "Not started."));
        QAccessibleInterface* accessible = accessibleOf(box.get());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Dialog);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Orvanta - Create diskette: Disk #0"));
    }

    void navigationReadsAsItsSections_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("panel"); // shown by the click; empty: none of its own
        QTest::newRow("Welcome") << "lblWelcome"
                                 << "picWelcome"
                                 << "Welcome"
                                 << "picMain";
        // With the panel left empty, this row checks name, role and action and carries the press
        // out, but looks for no panel afterwards.
        QTest::newRow("Overview") << "lblOverview"
                                  << "picOverView"
                                  << "Orvanta overview"
                                  << "";
        QTest::newRow("CD contents") << "lblContents"
                                     << "picContents"
                                     << "CD contents"
                                     << "picMainContents";
        QTest::newRow("planning") << "lblPlanning"
                                  << "picPlanning"
                                  << "Installation planning"
                                  << "picMainPlanning";
        QTest::newRow("volume management") << "lblLVM"
                                           << "picLVM"
                                           << "Volume management"
                                           << "picMainLVM";
        QTest::newRow("install") << "lblInstall"
                                 << "picInstall"
                                 << "Install Orvanta"
                                 << "picMainInstall";
    }
    void navigationReadsAsItsSections()
    {
        QFETCH(QString, label);
        QFETCH(QString, picture);
        QFETCH(QString, section);
        QFETCH(QString, panel);
        // The label and the picture each get a newly shown main window. Without that, a panel left
        // open by the label's press could make the picture's press pass although it did nothing.
        for (const QString& control : {label, picture}) {
            testing::closeAllWindows();
            frmMain().show();
            QAccessibleInterface* accessible = accessibleControl("frmMain", control.toLatin1().constData());
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), section);
            // The picture is the item that takes the focus: a button to press.
            QCOMPARE(accessible->role(), control == label ? QAccessible::StaticText : QAccessible::PushButton);
            // This check also guards the call below: without an action interface the list is
            // empty, the test ends here, and the null pointer is never used.
            QVERIFY2(actionsOf(accessible).contains(QAccessibleActionInterface::pressAction()),
                     qPrintable(actionsOf(accessible).join(u',')));
            // The action is the click: it shows the section's panel.
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            // isHidden() asks for the panel's own hidden state, which is what a switch between
            // sections changes; it does not depend on whether the window is exposed on a screen.
            if (!panel.isEmpty())
                QVERIFY(!testing::widgetOf<QWidget>("frmMain", panel.toLatin1().constData())->isHidden());
        }
        // The Install panel is the only one above the welcome panel in
        // the definition: the Welcome click must have hidden it.
        if (section == u"Welcome")
            QVERIFY(testing::widgetOf<QWidget>("frmMain", "picMainInstall")->isHidden());
    }

    void controlsWithoutAClickOfferNone_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("status line") << "lblStatus";
        QTest::newRow("welcome heading") << "Label1";
        QTest::newRow("welcome panel") << "picMain";
        QTest::newRow("navigation bar") << "Picture2";
        QTest::newRow("welcome picture") << "Image1";
    }
    // Only the press action is ruled out. A control may offer other actions, or have no action
    // interface at all, in which case actionsOf gives an empty list and the check holds.
    void controlsWithoutAClickOfferNone()
    {
        QFETCH(QString, control);
        frmMain().show();
        QAccessibleInterface* accessible = accessibleControl("frmMain", control.toLatin1().constData());
        QVERIFY(accessible);
        QVERIFY(!actionsOf(accessible).contains(QAccessibleActionInterface::pressAction()));
    }

    void panelsReadAsPanels_data()
    {
        // Picture boxes that hold other controls and no picture of their
        // own read as panes; one with a picture reads as the picture.
        QTest::addColumn<std::function<void()>>("show");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        // The two functions are shared by the rows below; each row shows its form anew, as cleanup
        // has closed the windows of the row before.
        const std::function<void()> main = [] { frmMain().show(); };
        const std::function<void()> about = [] { frmAbout().show(); };
        QTest::newRow("welcome panel") << main << "frmMain"
                                       << "picMain" << int(QAccessible::Pane);
        QTest::newRow("a section's panel") << main << "frmMain"
                                           << "picMainPlanning" << int(QAccessible::Pane);
        QTest::newRow("navigation bar") << main << "frmMain"
                                        << "Picture2" << int(QAccessible::Pane);
        QTest::newRow("frame of the product picture") << about << "frmAbout"
                                                      << "Picture1" << int(QAccessible::Pane);
        // Picture2 exists on both forms with different roles, a pane on frmMain and a graphic on
        // frmAbout, so a row needs the form as well as the control name.
        QTest::newRow("product picture") << about << "frmAbout"
                                         << "Picture2" << int(QAccessible::Graphic);
    }
    void panelsReadAsPanels()
    {
        QFETCH(std::function<void()>, show);
        QFETCH(QString, form);
        QFETCH(QString, control);
        QFETCH(int, role);
        show();
        QAccessibleInterface* accessible =
            accessibleControl(form.toLatin1().constData(), control.toLatin1().constData());
        QVERIFY(accessible);
        QCOMPARE(int(accessible->role()), role);
    }

    void picturesAndTheDocumentHaveNames()
    {
        frmMain().show();
        QAccessibleInterface* welcome = accessibleControl("frmMain", "Image1");
        QCOMPARE(welcome->role(), QAccessible::Graphic);
        QCOMPARE(welcome->text(QAccessible::Name), QStringLiteral("A space station in orbit above the Earth"));

        testing::ScratchCd cd;
        // The file and the title are set before the viewer is shown, because show() takes no
        // arguments and they reach it through shared state.
        gsTextFile = cd.write(QStringLiteral("README.TXT"), "Read me.\r\n").toLocal8Bit();
        // The title differs from the file name README.TXT in its case, so the comparison below
        // shows that the text box is named after the title and not after the file.
        gsTextTitle = "ReadME.TXT";
        frmText().show();
        QCOMPARE(accessibleControl("frmText", "txtText")->text(QAccessible::Name), QStringLiteral("ReadME.TXT"));
    }

    // Each panel is named after its section; a navigation picture chosen
    // from the keyboard hands the focus to the panel that it showed, in
    // which a screen reader reads the section's texts at once.
    void panelsReadTheirSection_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("text"); // a line of the panel's texts
        QTest::newRow("Welcome") << "picWelcome"
                                 << "picMain"
                                 << "Welcome"
                                 << "Welcome to Orvanta";
        // section(u'\r', 0, 0) keeps what stands before the first carriage return: "One\r\nTwo"
        // would give "One". The expected text thus follows the panel's source text when that is
        // reworded.
        QTest::newRow("CD contents") << "picContents"
                                     << "picMainContents"
                                     << "CD contents"
                                     << QString::fromLatin1(sectionTexts::contentsText()).section(u'\r', 0, 0);
        QTest::newRow("planning") << "picPlanning"
                                  << "picMainPlanning"
                                  << "Installation planning"
                                  << QString::fromLatin1(sectionTexts::planningText()).section(u'\r', 0, 0);
        QTest::newRow("volume management")
            << "picLVM"
            << "picMainLVM"
            << "Volume management" << QString::fromLatin1(sectionTexts::lvmText()).section(u'\r', 0, 0);
        QTest::newRow("install, text inside the frame")
            << "picInstall"
            << "picMainInstall"
            << "Install Orvanta" << QString::fromLatin1(sectionTexts::floppyCdText()).section(u'\r', 0, 0);
    }
    void panelsReadTheirSection()
    {
        QFETCH(QString, picture);
        QFETCH(QString, panel);
        QFETCH(QString, section);
        QFETCH(QString, text);
        frmMain().show();
        // A widget reports hasFocus() only while its window is the active one, so the focus checks
        // below would fail if the test went on before activation.
        QVERIFY(QTest::qWaitForWindowActive(testing::windowOf("frmMain")));
        auto* item = testing::widgetOf<QWidget>("frmMain", picture.toLatin1().constData());
        item->setFocus(Qt::TabFocusReason);
        // The key press goes to the picture itself and takes the keyboard's way into the section,
        // unlike the mouse click in aClickedLabelLeavesTheFocus, which must not move the focus to
        // the panel.
        QTest::keyClick(item, Qt::Key_Return);
        auto* shownPanel = testing::widgetOf<QWidget>("frmMain", panel.toLatin1().constData());
        QVERIFY(shownPanel->hasFocus());
        QAccessibleInterface* accessible = accessibleOf(shownPanel);
        QCOMPARE(accessible->role(), QAccessible::Pane);
        QCOMPARE(accessible->text(QAccessible::Name), section);
        // The texts lie in the panel, where a screen reader reads them.
        QVERIFY(!text.trimmed().isEmpty());
        // Every string contains the empty one, so without the check above an empty first line
        // would pass here. Trimming drops spaces at the ends that the label need not show.
        QVERIFY2(holdsText(accessible, text.trimmed()), qPrintable(text));
    }

    // Clicked with the mouse, a label, which takes no focus, does not send
    // the focus to the panel.
    void aClickedLabelLeavesTheFocus()
    {
        frmMain().show();
        QVERIFY(QTest::qWaitForWindowActive(testing::windowOf("frmMain")));
        auto* item = testing::widgetOf<QWidget>("frmMain", "picWelcome");
        // The focus is first put on a known control outside the Install panel, so the panel can
        // have it at the end only if the click moved it there.
        item->setFocus(Qt::TabFocusReason);
        testing::clickControl("frmMain", "lblInstall");
        // Confirms that the click took effect. A click that did nothing would also leave the panel
        // without the focus, and the next check alone would pass.
        QVERIFY(!testing::widgetOf<QWidget>("frmMain", "picMainInstall")->isHidden());
        QVERIFY(!testing::widgetOf<QWidget>("frmMain", "picMainInstall")->hasFocus());
    }

    // A dialog is described by the texts inside its titled frames, which a
    // screen reader leaves out when it reads the dialog's own labels (Qt
    // reports them as labelled by the frame): the frame's title, then its
    // labels, in tab order; nothing else, which would be read twice.
    void dialogsReadTheirFramedTexts_data()
    {
        QTest::addColumn<std::function<void()>>("show");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("texts");
        // A text that must not appear in the description, to catch labels outside the frames being
        // added to it.
        QTest::addColumn<QString>("notThere");
        QTest::newRow("diskette selection")
            << std::function<void()>([] { frmCreDisks().show(); }) << "frmCreDisks"
            << QStringList{"Why create diskettes ?", "Some older systems does not have the ability to boot from CD.",
                           "(disk #0)."}
            << "Please select which diskette to create";
        QTest::newRow("product information")
            << std::function<void()>([] { frmAbout().show(); }) << "frmAbout"
            << QStringList{"Technical Support and Contact", "Contact your Orvanta distributor or visit us at "}
            << "Orvanta - ver 1.0";
        // An empty list means that the description itself must be empty; the last comparison in
        // dialogsReadTheirFramedTexts enforces that.
        QTest::newRow("diskette write, no frame") << std::function<void()>([] { frmDoDisk().show(); }) << "frmDoDisk"
                                                  << QStringList{} << "Insert a blank formatted disk";
    }
    void dialogsReadTheirFramedTexts()
    {
        QFETCH(std::function<void()>, show);
        QFETCH(QString, form);
        QFETCH(QStringList, texts);
        QFETCH(QString, notThere);
        show();
        const QString description = accessibleOf(testing::windowOf(form.toStdString()))->text(QAccessible::Description);
        // Where the next search starts. It moves past each text found, so the texts must come in
        // the listed order without overlapping: "Why create diskettes ?" has 22 characters, and if
        // found at 0 the next text must begin at 22 or later.
        qsizetype at = 0;
        for (const QString& text : texts) {
            const qsizetype found = description.indexOf(text, at);
            QVERIFY2(found >= 0,
                     qPrintable(QStringLiteral("%1 not after %2 in: %3").arg(text).arg(at).arg(description)));
            at = found + text.size();
        }
        QVERIFY2(!description.contains(notThere), qPrintable(description));
        // Matters for the row without texts, where the loop checks nothing: there the description
        // has to be empty. With texts listed, it has to hold something.
        QCOMPARE(description.isEmpty(), texts.isEmpty());
    }

    void aFocusedPictureShowsIt()
    {
        frmMain().show();
        QWidget* window = testing::windowOf("frmMain");
        // Without an active window the picture would not report the focus, and the hasFocus()
        // check below would fail.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* picture = testing::widgetOf<PictureBoxWidget>("frmMain", "picInstall");
        // Showing the window may already have given the picture the focus, so it is removed before
        // the image for comparison is taken.
        picture->clearFocus();
        const QImage without = picture->grab().toImage();
        picture->setFocus(Qt::TabFocusReason);
        QVERIFY(picture->hasFocus());
        const QImage with = picture->grab().toImage();
        // Compares the rendered pixels, so any visible change will do; the test does not fix what
        // the focus mark looks like.
        QVERIFY(with != without);
        picture->clearFocus();
        // The image must return exactly to the first one. That ties the difference to the focus
        // and shows that the mark is removed again when the focus leaves.
        QCOMPARE(picture->grab().toImage(), without);
    }
};

ORVWIN_TEST_MAIN(ScreenReaderTest)

#include "screen_reader_test.moc"
