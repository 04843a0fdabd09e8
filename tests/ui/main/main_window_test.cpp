// The main window: its look after Load, the section navigation, the section
// texts, and the File menu's Exit.
#include "cd/ansi_text.h"
#include "clicks.h"
#include "state/shared_state.h"
#include "test_support.h"
#include "ui/main/frm_main.h"
#include "ui/main/frm_main_definition.h"
#include "ui/main/section_texts.h"
#include "ui/model/twips.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/picture_box_widget.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// The order here carries meaning: navigation() reads its expected string position by position
// against this list, and index 0 has to stay the welcome panel because opensOnWelcome() takes
// mid(1) as the panels that start hidden.
const QStringList Panels = {"picMain", "picMainPlanning", "picMainLVM", "picMainInstall", "picMainContents"};

// Chooses a navigation control the way a user does: a click on a label or
// a picture, a Help menu item, or a key ("Return:picInstall") on a picture
// that has the focus.
void choose(const QString& control)
{
    // Held in a local so that the pointers from constData() stay valid through the calls below.
    const QByteArray name = control.toLatin1();
    // A colon marks the key form: "Return:picInstall" splits into the key "Return" and the picture
    // "picInstall". No plain control name may contain a colon.
    if (control.contains(u':')) {
        const QStringList keyAndPicture = control.split(u':');
        auto* picture = testing::widgetOf<PictureBoxWidget>("frmMain", keyAndPicture[1].toLatin1().constData());
        // A failure here leaves only this helper. The calling test records it and runs on, so its
        // own comparisons may fail as well.
        QVERIFY(picture);
        picture->setFocus(Qt::TabFocusReason);
        // Only "Space" and "Enter" are looked for; whatever else stands before the colon is sent
        // as Return, a mistyped key name included.
        const Qt::Key key = keyAndPicture[0] == u"Space"   ? Qt::Key_Space
                            : keyAndPicture[0] == u"Enter" ? Qt::Key_Enter
                                                           : Qt::Key_Return;
        // Qt tells the two Enter keys apart: the keypad's is Key_Enter with the keypad modifier,
        // the main one is Key_Return without it.
        QTest::keyClick(picture, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    } else if (control.startsWith(QStringLiteral("mnu_")))
        testing::chooseMenuItem("frmMain", name.constData());
    else
        testing::clickControl("frmMain", name.constData());
}

} // namespace

// Every test, and every data row of one, runs between its own init() and cleanup(), so each starts
// with a freshly shown main window and cleared shared state. A test can therefore leave panels
// switched, globals set or the window closed without disturbing the next.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Cleared before the window is shown, so that nothing an earlier test put into the globals
        // is there when Load runs.
        clearSharedState();
        frmMain().show();
    }
    void cleanup() { testing::closeAllWindows(); }

    void controlsAfterLoad_data();
    void controlsAfterLoad();
    void menuItemsHaveNoShortcuts();
    void windowIsAFixedDialogAtItsPlace();
    void lookOfTheNavigationBarAndWelcomePanel();
    void opensOnWelcome();
    void navigation_data();
    void navigation();
    void helpMenuSectionTakesTheFocus_data();
    void helpMenuSectionTakesTheFocus();
    void sectionTexts_data();
    void sectionTexts();
    void contentsListsTheSettingsNames();
    void navigationPicturesTakeThePicturesSize();
    void tabOrderStartsAtTheWelcomePanel();
    void exitEndsTheProgram();
    void escapeLeavesTheMainWindowOpen();
    void menusOpenFromTheKeyboard_data();
    void menusOpenFromTheKeyboard();
};

// The controls as Load leaves them where they differ from their definition
// (which tests/ui/qt/built_windows_test.cpp compares with every built
// control): the welcome panel moved to the panel spot, the navigation
// pictures at their picture's size, the status line's text.
void MainWindowTest::controlsAfterLoad_data()
{
    QTest::addColumn<QPoint>("place"); // in twips; null: where its definition puts it
    QTest::addColumn<QSize>("pixels"); // empty: its definition's size
    QTest::addColumn<QByteArray>("caption");

    // The row's name is the control to look up. The null caption means that no text is compared
    // for it.
    QTest::newRow("picMain") << QPoint(2880, 120) << QSize() << QByteArray();
    // The pictures keep the place in their definition and change only in size, so the place stays
    // null and the size is given in pixels.
    for (const char* picture : {"picWelcome", "picOverView", "picContents", "picPlanning", "picLVM", "picInstall"})
        QTest::newRow(picture) << QPoint() << QSize(23, 21) << QByteArray();
    QTest::newRow("lblStatus") << QPoint() << QSize() << sectionTexts::welcomeStatus();
}

// Builds the expected rectangle from the control's definition, then replaces only the parts that
// the row states, so a row without a place or size still checks the definition's value.
void MainWindowTest::controlsAfterLoad()
{
    QFETCH(QPoint, place);
    QFETCH(QSize, pixels);
    QFETCH(QByteArray, caption);

    // The data tag doubles as the control's name, so renaming a row changes what is tested.
    const ControlDef* control = frmMainDefinition.find(QTest::currentDataTag());
    QVERIFY(control);
    auto* widget = testing::widgetOf<QWidget>("frmMain", QTest::currentDataTag());
    QVERIFY(widget);
    // Twips become pixels here: at 96 dpi a pixel is 15 twips, so picMain's place of 2880, 120
    // comes out as 192, 8.
    QRect expected = testing::pixelsOf(QRect(control->left, control->top, control->width, control->height));
    // A QPoint is null when both coordinates are 0, so a row cannot ask for the place 0, 0 this
    // way. The place goes through pixelsOf() as a rectangle because that is what the helper takes.
    if (!place.isNull())
        expected.moveTopLeft(testing::pixelsOf(QRect(place, QSize())).topLeft());
    // A default QSize is -1 by -1 and counts as empty, which keeps the definition's size.
    if (!pixels.isEmpty())
        expected.setSize(pixels);
    // The widget's geometry is relative to its parent, so a control inside a panel is compared
    // within that panel and not within the window.
    QCOMPARE(widget->geometry(), expected);
    // Null and empty differ for a QByteArray: a null caption skips the check, while an empty one
    // that is not null would be compared.
    if (!caption.isNull())
        QCOMPARE(testing::textOf(widget), ansiToDisplay(caption));
}

// Walks every action below the window, those in nested menus included, since findChildren()
// searches recursively. The menu bar is checked first, so that a window without menus cannot pass
// with an empty loop.
void MainWindowTest::menuItemsHaveNoShortcuts()
{
    QWidget* window = testing::windowOf("frmMain");
    QVERIFY(window->findChild<QMenuBar*>());
    for (QAction* action : window->findChildren<QAction*>()) {
        QVERIFY(action->shortcut().isEmpty());
        QVERIFY(!action->isCheckable());
    }
}

// Fixed means two things here: there are no minimize or maximize buttons, and the smallest and
// largest sizes are equal, which leaves nothing to resize.
void MainWindowTest::windowIsAFixedDialogAtItsPlace()
{
    QWidget* window = testing::windowOf("frmMain");
    const TwipsScale scale(testing::screenDpi());
    QCOMPARE(window->windowTitle(), QStringLiteral("Orvanta"));
    QVERIFY(window->windowFlags() & Qt::WindowSystemMenuHint);
    QVERIFY(!(window->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(window->minimumSize(), window->maximumSize());
    // The client area reads back in whole pixels: 8352 twips are 556.8
    // pixels at 96 dpi, shown as 557.
    QCOMPARE(frmMain().clientArea(),
             (TwipsRect{0, 0, scale.toTwips(scale.toPixels(8352)), scale.toTwips(scale.toPixels(4980))}));
    // The place is measured at the client area's corner on the screen, so the title bar and menu
    // bar do not enter into it. At 96 dpi 3204 twips are 213.6 pixels and 2088 are 139.2, which is
    // why the expected point goes through the same rounding as the window.
    QWidget* client = window->findChild<QWidget*>(QStringLiteral("clientArea"));
    QCOMPARE(client->mapToGlobal(QPoint(0, 0)), QPoint(scale.toPixels(3204), scale.toPixels(2088)));
    QVERIFY(!window->windowIcon().isNull());
}

// Reads fonts and colours from the widgets' own palettes and fonts, not from rendered pixels, so
// it does not depend on which fonts the machine has.
void MainWindowTest::lookOfTheNavigationBarAndWelcomePanel()
{
    QWidget* window = testing::windowOf("frmMain");
    auto* heading = window->findChild<LabelWidget*>(QStringLiteral("Label1"));
    QCOMPARE(heading->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    QVERIFY(heading->font().italic());
    QCOMPARE(heading->font().pointSizeF(), 19.2);
    auto* tagline = window->findChild<LabelWidget*>(QStringLiteral("Label3"));
    QCOMPARE(tagline->font().weight(), QFont::Bold);
    QCOMPARE(tagline->font().pointSizeF(), 9.6);
    auto* welcome = window->findChild<LabelWidget*>(QStringLiteral("lblWelcome"));
    QCOMPARE(welcome->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(welcome->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The panels' text labels show the grey dialog face, like their panels.
    frmMain().DoPlanning();
    auto* planText = window->findChild<LabelWidget*>(QStringLiteral("lblPlanText"));
    QCOMPARE(planText->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    // The status line's single-line border.
    QVERIFY(window->findChild<LabelWidget*>(QStringLiteral("lblStatus"))->frameWidth() > 0);
}

// Checks the state that showing the window leaves behind, before any navigation. The navigation
// rows build on this start: welcome visible at its spot, the other panels hidden, the welcome
// status shown.
void MainWindowTest::opensOnWelcome()
{
    FrmMain& main = frmMain();
    Control& welcome = main.control("picMain");
    QVERIFY(welcome.visible());
    QCOMPARE(welcome.left(), 2880);
    QCOMPARE(welcome.top(), 120);
    // mid(1) drops picMain and leaves the four section panels.
    for (const QString& panel : Panels.mid(1))
        QVERIFY(!main.control(panel.toStdString()).visible());
    QCOMPARE(main.control("lblStatus").caption(), sectionTexts::welcomeStatus());
}

// Each row gives the controls to choose in order and the state expected after the last one. In the
// second column "11000" means that picMain and picMainPlanning are visible and the other three are
// not.
void MainWindowTest::navigation_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("shown"); // the panels set visible, in Panels order, as 0/1
    QTest::addColumn<QByteArray>("status");

    const QByteArray welcome = sectionTexts::welcomeStatus();
    // These four are written out here and not taken from sectionTexts, so a changed wording in the
    // program shows up as a failure.
    const QByteArray planning = "  Orvanta - Installation planning";
    const QByteArray lvm = "  Orvanta - Volume management";
    const QByteArray install = "  Orvanta - Installation";
    const QByteArray contents = "  Orvanta - CD contents";
    // Three ways by three sections make nine rows. For "pic" the planning row chooses picPlanning,
    // for "mnu_" it chooses mnu_planning.
    for (const char* way : {"lbl", "pic", "mnu_"}) {
        const QString prefix = QString::fromLatin1(way);
        // Picks the one of the three names that fits the current way. All three are spelled out
        // because a label, a picture and a menu item do not share one pattern: lblPlanning, but
        // mnu_planning.
        const auto name = [&](const char* label, const char* picture, const char* menu) {
            return prefix == u"lbl"   ? QString::fromLatin1(label)
                   : prefix == u"pic" ? QString::fromLatin1(picture)
                                      : QString::fromLatin1(menu);
        };
        QTest::addRow("planning by %s", way)
            << QStringList{name("lblPlanning", "picPlanning", "mnu_planning")} << "01000" << planning;
        QTest::addRow("volume management by %s", way)
            << QStringList{name("lblLVM", "picLVM", "mnu_lvm")} << "00100" << lvm;
        QTest::addRow("CD contents by %s", way)
            << QStringList{name("lblContents", "picContents", "mnu_contents")} << "00001" << contents;
    }
    // Install stands outside the loop because its rows cover the label and the picture only.
    QTest::newRow("install by label") << QStringList{"lblInstall"} << "00010" << install;
    QTest::newRow("install by picture") << QStringList{"picInstall"} << "00010" << install;
    QTest::newRow("welcome after install") << QStringList{"lblInstall", "picWelcome"} << "10000" << welcome;
    // The welcome panel is already up at start-up, so Overview changes neither the panels nor the
    // status line.
    QTest::newRow("overview right after start-up") << QStringList{"lblOverview"} << "10000" << welcome;
    // Overview shows the welcome panel without hiding the section that is open and leaves the
    // status line alone, so two panels are visible at once and the status is still planning's.
    QTest::newRow("overview after planning keeps both")
        << QStringList{"lblPlanning", "picOverView"} << "11000" << planning;
    // Welcome, unlike Overview, hides the section panel and sets its own status, which clears up
    // the state with two panels.
    QTest::newRow("welcome after overview")
        << QStringList{"lblPlanning", "lblOverview", "lblWelcome"} << "10000" << welcome;
    // Choosing the open section again must leave it open; it is not a toggle.
    QTest::newRow("same section twice") << QStringList{"lblLVM", "lblLVM"} << "00100" << lvm;
    // From one grey panel to another: each section hides the others.
    QTest::newRow("planning then volume management") << QStringList{"lblPlanning", "lblLVM"} << "00100" << lvm;
    QTest::newRow("volume management then planning") << QStringList{"lblLVM", "lblPlanning"} << "01000" << planning;
    QTest::newRow("install then planning") << QStringList{"lblInstall", "lblPlanning"} << "01000" << planning;
    QTest::newRow("planning then install") << QStringList{"lblPlanning", "lblInstall"} << "00010" << install;
    QTest::newRow("volume management then contents") << QStringList{"lblLVM", "lblContents"} << "00001" << contents;
    QTest::newRow("contents then welcome") << QStringList{"lblContents", "lblWelcome"} << "10000" << welcome;
    // Space or Enter on a picture with the focus is its click.
    QTest::newRow("install by Return on its picture") << QStringList{"Return:picInstall"} << "00010" << install;
    QTest::newRow("planning by Space on its picture") << QStringList{"Space:picPlanning"} << "01000" << planning;
    QTest::newRow("volume management by keypad Enter") << QStringList{"Enter:picLVM"} << "00100" << lvm;
    // The panel itself is a picture box, so choose() can focus it and send it a key like any
    // navigation picture.
    QTest::newRow("Space on a panel without a handler changes nothing")
        << QStringList{"lblPlanning", "Space:picMainPlanning"} << "01000" << planning;
    QTest::newRow("a control without a handler changes nothing")
        << QStringList{"lblPlanning", "Label1"} << "01000" << planning;
}

// Performs the row's choices, then checks each panel's visibility, the place of those visible and
// the status line. At the end it finds which panel really lies on top, which visibility alone
// cannot tell when two share one spot.
void MainWindowTest::navigation()
{
    QFETCH(QStringList, chosen);
    QFETCH(QString, shown);
    QFETCH(QByteArray, status);

    // States between the choices are not checked, only the one after the last.
    for (const QString& control : chosen)
        choose(control);
    FrmMain& main = frmMain();
    for (int i = 0; i < Panels.size(); ++i) {
        Control& panel = main.control(Panels.at(i).toStdString());
        QCOMPARE(panel.visible(), shown.at(i) == u'1');
        // Only a visible panel must be at the panel spot; a hidden one may lie elsewhere, and its
        // place is not checked.
        if (panel.visible()) {
            QCOMPARE(panel.left(), 2880);
            QCOMPARE(panel.top(), 120);
        }
    }
    QCOMPARE(main.control("lblStatus").caption(), status);

    // A grey panel lies above the welcome panel wherever both are shown.
    QWidget* window = testing::windowOf("frmMain");
    QWidget* client = window->findChild<QWidget*>(QStringLiteral("clientArea"));
    // A point a little inside the panel spot, used for both x and y: at 96 dpi 2880 twips are 192
    // pixels, so it is 197, 197.
    const int spot = TwipsScale(testing::screenDpi()).toPixels(2880) + 5;
    QWidget* top = client->childAt(QPoint(spot, spot));
    // childAt() gives the innermost widget at the point, which may be a label inside a panel.
    // Climbing until the parent is the client area yields the panel itself.
    while (top && top->parentWidget() != client)
        top = top->parentWidget();
    QVERIFY(top);
    const qsizetype lastShown = shown.lastIndexOf(u'1');
    // With "10000" the last 1 is at index 0, so the welcome panel is expected on top. With "11000"
    // the search starts at index 1 and finds picMainPlanning, the grey panel above it.
    QCOMPARE(top->objectName(), Panels.at(lastShown == 0 ? 0 : shown.indexOf(u'1', 1)));
}

// Chosen from the Help menu, a section hands the focus to its panel, as the
// navigation does, so that a screen reader reads it at once.
void MainWindowTest::helpMenuSectionTakesTheFocus_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("panel");
    QTest::newRow("Installation Planning") << "mnu_planning"
                                           << "picMainPlanning";
    QTest::newRow("What's on the CD's?") << "mnu_contents"
                                         << "picMainContents";
    QTest::newRow("What's LVM?") << "mnu_lvm"
                                 << "picMainLVM";
}

// Starts with the focus on picMain, so finding it on the section's panel afterwards shows that the
// menu item moved it.
void MainWindowTest::helpMenuSectionTakesTheFocus()
{
    QFETCH(QString, item);
    QFETCH(QString, panel);
    QWidget* window = testing::windowOf("frmMain");
    // Qt puts off a focus change in a window that is not active until it becomes active, so
    // activation is awaited before the focus is read.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QCOMPARE(window->focusWidget()->objectName(), QStringLiteral("picMain"));
    choose(item);
    QVERIFY(window->focusWidget());
    QCOMPARE(window->focusWidget()->objectName(), panel);
}

// The second column counts carriage returns, blank lines included. Editing a section text so that
// its number of lines changes means changing the number here too.
void MainWindowTest::sectionTexts_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("lines");

    QTest::newRow("planning") << sectionTexts::planningText() << 11;
    QTest::newRow("volume management") << sectionTexts::lvmText() << 14;
    QTest::newRow("install") << sectionTexts::installText() << 5;
    QTest::newRow("floppy or CD") << sectionTexts::floppyCdText() << 6;
}

// The texts use a lone carriage return as their line end. Because the last line ends with one too,
// the count of '\r' is the number of lines: 11 for planning.
void MainWindowTest::sectionTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(int, lines);
    // QCOMPARE needs both sides to be of one type, hence the cast from Qt's wider size type.
    QCOMPARE(int(text.count('\r')), lines);
    QVERIFY(!text.contains('\n'));
    QVERIFY(text.endsWith('\r'));
    // Exactly one line end closes the text, so no blank line trails it.
    QVERIFY(!text.endsWith("\r\r"));
    // These checks do not depend on the row and repeat with each one. A status is a single line
    // that starts with two spaces.
    for (const QByteArray& status : {sectionTexts::welcomeStatus(), sectionTexts::planningStatus(),
                                     sectionTexts::lvmStatus(), sectionTexts::installStatus()}) {
        QVERIFY(status.startsWith("  Orvanta - "));
        QVERIFY(!status.contains('\r'));
    }
}

// Sets the shared settings by hand and expects DoContents() to put them into the text as they
// stand, backslashes and letter case included.
void MainWindowTest::contentsListsTheSettingsNames()
{
    gsReadmeOrv = "docs\\readme.orv";
    gsDisk1 = "DISKS\\DISK1.DSK";
    gsDiskWriter = "";
    FrmMain& main = frmMain();
    main.DoContents();
    // A copy, not a reference, so the second DoContents() below cannot change the value it is
    // compared with.
    const QByteArray text = main.control("lblContentsText").caption();
    QVERIFY(text.contains("docs\\readme.orv"));
    QVERIFY(text.contains("DISKS\\DISK1.DSK"));
    QVERIFY(text.contains("The diskette image writer: (not named in orvwin.ini)"));
    QVERIFY(!text.contains('\n'));
    main.DoContents();
    QCOMPARE(main.control("lblContentsText").caption(), text); // built anew, not grown
}

void MainWindowTest::navigationPicturesTakeThePicturesSize()
{
    // There are 1440 twips to an inch, so 120 dpi gives 12 per pixel and 96 dpi gives 15. Only
    // these two resolutions are allowed for.
    const int twipsPerPixel = testing::screenDpi() == 120 ? 12 : 15;
    for (const char* name : {"picWelcome", "picOverView", "picContents", "picPlanning", "picLVM", "picInstall"}) {
        Control& picture = frmMain().control(name);
        // The picture is 23 by 21 pixels at either resolution. In twips that makes 345 by 315 at
        // 96 dpi and 276 by 252 at 120 dpi.
        QCOMPARE(picture.width(), 23 * twipsPerPixel);
        QCOMPARE(picture.height(), 21 * twipsPerPixel);
        QVERIFY(picture.left() + picture.width() < 720); // still left of the labels
        QCOMPARE(testing::widgetOf<QWidget>("frmMain", name)->size(), QSize(23, 21));
    }
}

// Follows Qt's focus chain once round from the widget with the focus and collects the names of
// those the Tab key would stop at.
void MainWindowTest::tabOrderStartsAtTheWelcomePanel()
{
    QWidget* window = testing::windowOf("frmMain");
    QCOMPARE(window->focusWidget()->objectName(), QStringLiteral("picMain"));
    QStringList visited;
    QWidget* widget = window->focusWidget();
    // The chain is a ring, so the walk ends on coming back to its start. The test stands at the
    // bottom because the start itself belongs in the list and would otherwise end the loop at
    // once.
    do {
        // isVisibleTo() is false for a control inside a hidden panel, and widgets without a name
        // are left out of the list.
        if (widget->focusPolicy() & Qt::TabFocus && widget->isVisibleTo(window) && !widget->objectName().isEmpty())
            visited << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != window->focusWidget());
    // Hidden panels and their controls are skipped.
    QCOMPARE(visited, (QStringList{"picMain", "Picture2", "picWelcome", "picOverView", "picContents", "picInstall",
                                   "picPlanning", "picLVM"}));
}

// Opens a second window next to the main one, because Exit has to unload every loaded form and not
// just its own.
void MainWindowTest::exitEndsTheProgram()
{
    // Static, like the definition that refers to it, so both outlive the form built from them.
    static constexpr ControlDef noControls[] = {
        {1, ControlKind::Label, "lblNote", "frmOther", "another window", 0, 0, 1200, 252, 0},
    };
    static const WindowDefinition otherDefinition{
        .window = {.name = "frmOther", .caption = "Other", .left = 0, .top = 0, .width = 2400, .height = 1200},
        .controls = noControls,
    };
    class Other : public Form {
    public:
        Other() : Form(otherDefinition) {}
    } other;
    other.show();
    // The main window from init() and frmOther.
    QCOMPARE(int(Form::loadedForms().size()), 2);
    choose(QStringLiteral("mnu_exit"));
    QVERIFY(Form::loadedForms().empty());
    QVERIFY(!frmMain().isLoaded());
    // A deferred deletion normally waits for the event loop. Sending those events here, for all
    // receivers, carries them out now, so the lookup below can tell that the window is really
    // gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!testing::windowOf("frmMain"));
}

// Escape closes dialogs; the main window is none, and closing it would end
// the program.
void MainWindowTest::escapeLeavesTheMainWindowOpen()
{
    QWidget* window = testing::windowOf("frmMain");
    // Sent to the widget with the focus, where a real key press would arrive, or to the window if
    // none has it.
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
    QVERIFY(frmMain().isLoaded());
    QVERIFY(window->isVisible());
}

// Each row is a menu's letter with Alt, then an item's letter without it. An empty expectation
// stands for the program's end, a name starting with "frm" for a window, and other names for a
// panel of the main window.
void MainWindowTest::menusOpenFromTheKeyboard_data()
{
    QTest::addColumn<int>("menuKey");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("itemKey");
    QTest::addColumn<QString>("expected"); // the window or panel that the item brings up

    QTest::newRow("Alt+H, N: installation planning")
        << int(Qt::Key_H) << "mnu_help" << int(Qt::Key_N) << "picMainPlanning";
    QTest::newRow("Alt+H, L: volume management") << int(Qt::Key_H) << "mnu_help" << int(Qt::Key_L) << "picMainLVM";
    QTest::newRow("Alt+H, P: product information") << int(Qt::Key_H) << "mnu_help" << int(Qt::Key_P) << "frmAbout";
    QTest::newRow("Alt+F, E: exit") << int(Qt::Key_F) << "mnu_file" << int(Qt::Key_E) << "";
}

// Drives the menus by their underlined letters from start to end, waiting for the drop-down to
// open before the second key is sent to it.
void MainWindowTest::menusOpenFromTheKeyboard()
{
    QFETCH(int, menuKey);
    QFETCH(QString, menu);
    QFETCH(int, itemKey);
    QFETCH(QString, expected);

    QWidget* window = testing::windowOf("frmMain");
    // Qt matches Alt with a menu's letter only in the active window.
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* dropDown = window->findChild<QMenu*>(menu);
    QVERIFY(dropDown);
    // Sent to the window handle and not to a widget, so that Qt routes it as it does a key from
    // the platform.
    QTest::keyClick(window->windowHandle(), Qt::Key(menuKey), Qt::AltModifier);
    QTRY_VERIFY(dropDown->isVisible());
    QTest::keyClick(dropDown, Qt::Key(itemKey));
    // Choosing an item closes its menu. One that stays open means that the letter matched no item.
    QTRY_VERIFY(!dropDown->isVisible());
    // The empty case has to come first: after Exit the main window is unloaded and has no panel
    // left to ask about.
    if (expected.isEmpty())
        QVERIFY(!frmMain().isLoaded());
    else if (expected.startsWith(u"frm"))
        QVERIFY(testing::windowOf(expected.toStdString()));
    else
        QVERIFY(frmMain().control(expected.toStdString()).visible());
}

ORVWIN_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
