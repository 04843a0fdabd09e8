// What a screen reader learns of the windows: main windows and dialogs by
// their roles, the navigation bar's labels and pictures by their section's
// name with their click as an action, panels as panes, the pictures and
// the viewer's text box by name. And a picture that has the focus shows it.
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/main/frm_main.h"
#include "ui/qt/picture_box_widget.h"
#include "ui/qt/warning_box.h"
#include "ui/viewer/frm_text.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMessageBox>

#include <functional>
#include <memory>

namespace {

QAccessibleInterface* accessibleOf(QWidget* widget)
{
    return widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

QAccessibleInterface* accessibleControl(const char* form, const char* control)
{
    return accessibleOf(testing::widgetOf<QWidget>(form, control));
}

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

    void messageBoxIsADialog()
    {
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
        for (const QString& control : {label, picture}) {
            testing::closeAllWindows();
            frmMain().show();
            QAccessibleInterface* accessible = accessibleControl("frmMain", control.toLatin1().constData());
            QVERIFY(accessible);
            QCOMPARE(accessible->text(QAccessible::Name), section);
            QCOMPARE(accessible->role(), control == label ? QAccessible::StaticText : QAccessible::Graphic);
            QVERIFY2(actionsOf(accessible).contains(QAccessibleActionInterface::pressAction()),
                     qPrintable(actionsOf(accessible).join(u',')));
            // The action is the click: it shows the section's panel.
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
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
        gsTextFile = cd.write(QStringLiteral("README.TXT"), "Read me.\r\n").toLocal8Bit();
        gsTextTitle = "ReadME.TXT";
        frmText().show();
        QCOMPARE(accessibleControl("frmText", "txtText")->text(QAccessible::Name), QStringLiteral("ReadME.TXT"));
    }

    void aFocusedPictureShowsIt()
    {
        frmMain().show();
        QWidget* window = testing::windowOf("frmMain");
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* picture = testing::widgetOf<PictureBoxWidget>("frmMain", "picInstall");
        picture->clearFocus();
        const QImage without = picture->grab().toImage();
        picture->setFocus(Qt::TabFocusReason);
        QVERIFY(picture->hasFocus());
        const QImage with = picture->grab().toImage();
        QVERIFY(with != without);
        picture->clearFocus();
        QCOMPARE(picture->grab().toImage(), without);
    }
};

ORVWIN_TEST_MAIN(ScreenReaderTest)

#include "screen_reader_test.moc"
