// The control model at run time: building a window from a definition
// (geometry, stacking, clipping, pictures, tab order), and the form
// lifecycle (show, modal show, unload, the last window).
#include "test_support.h"
#include "ui/model/form.h"
#include "ui/model/pictures.h"
#include "ui/model/twips.h"
#include "ui/qt/label_widget.h"
#include "ui/qt/picture_box_widget.h"

#include <QAccessible>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

namespace {

using enum ControlKind;

// clang-format off
constexpr ControlDef fixtureControls[] = {
//   No. Kind          Name         Container     Caption       Left  Top   Width Height TabIndex Further properties
    {1,  CommandButton, "cmdFirst",  "frmFixture", "&First",     120,  120,  1200, 372,   2},
    {2,  CommandButton, "cmdUnder",  "frmFixture", "Under",      600,  240,  1200, 372,   1},
    {3,  PictureBox,    "picBox",    "frmFixture", "",           120,  1200, 1200, 900,   3,  {.backColor = White}},
    {4,  PictureBox,    "picInner",  "picBox",     "",           600,  0,    1200, 300,   4,  {.backColor = Navy, .borderStyle = 0}},
    {5,  PictureBox,    "picAuto",   "frmFixture", "",           2400, 120,  100,  100,   5,  {.borderStyle = 0, .autoSize = true, .picture = pictures::diskette}},
    {6,  Label,         "lblText",   "frmFixture", "one\rtwo\r", 120,  2400, 1500, 500,   0},
    {7,  Frame,         "fraGroup",  "frmFixture", "",           2400, 1200, 1800, 1500,  6},
    {8,  OptionButton,  "optA",      "fraGroup",   "A",          120,  240,  900,  300,   7,  {.value = true}},
    {9,  OptionButton,  "optB",      "fraGroup",   "B",          120,  600,  900,  300,   8},
    {10, PictureBox,    "picHidden", "frmFixture", "",           2400, 2900, 600,  300,   9,  {.visible = false}},
};

// The caption holds the byte 0x80, which Windows-1252 reads as the euro sign. FixtureForm
// recognises this definition by its address, so tests have to use this object and not a copy of
// it.
const WindowDefinition fixtureDefinition{
    .window = {
        .name = "frmFixture", .caption = "Fixture \x80",
        .left = 1440, .top = 1440, .width = 4800, .height = 3600,
        .borderStyle = BorderStyle::FixedDialog},
    .controls = fixtureControls,
};
// clang-format on

constexpr ControlDef otherControls[] = {
    {1, CommandButton, "cmdOther", "frmOther", "Other", 120, 120, 1200, 372, 0},
};

// It names neither cmdFirst nor lblText, so a form built from it gets no click handlers. Its
// window name differs from the fixture's, which lets the tests find both windows while they are
// open together.
const WindowDefinition otherDefinition{
    .window = {.name = "frmOther", .caption = "Other", .left = 0, .top = 0, .width = 2400, .height = 1200},
    .controls = otherControls,
};

// Counts its own lifecycle calls and clicks. The counters belong to the form object and not to its
// window, so they run on over an unload and a second show.
class FixtureForm : public Form {
public:
    // Handlers are registered here, before show() has built a window, and by control name.
    explicit FixtureForm(const WindowDefinition& definition = fixtureDefinition) : Form(definition)
    {
        // The addresses are compared, not the contents: cmdFirst and lblText exist in
        // fixtureDefinition alone.
        if (&definition != &fixtureDefinition)
            return; // a second window, with controls of its own
        onClick("cmdFirst", [this] { ++clicks; });
        onClick("lblText", [this] { ++labelClicks; });
    }
    int loads = 0;
    int resizes = 0;
    int unloads = 0;
    int clicks = 0;
    int labelClicks = 0;

protected:
    // Records how many resizes came before the load, so that a test can check the order of the two
    // afterwards, when both counters have already moved on.
    void Form_Load() override
    {
        ++loads;
        resizesAtLoad = resizes;
    }
    void Form_Resize() override { ++resizes; }
    void Form_Unload() override { ++unloads; }

public:
    // Stays -1 until Form_Load has run, so that "not loaded" differs from 0, "loaded before any
    // resize".
    int resizesAtLoad = -1;
};

// Expected positions go through the real screen resolution, so the same test holds at several of
// them: 600 twips are 40 pixels at 96 DPI (600 / 15) and 50 at 120 DPI (600 / 12).
int pixels(int twips)
{
    return TwipsScale(testing::screenDpi()).toPixels(twips);
}

} // namespace

// Qt Test runs each private slot as a test of its own, with cleanup() after each. The class is
// declared in a .cpp file, so the moc output has to be included at the end.
class FormRuntimeTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The modal test's observer holds references to that test's local variables. It must be
        // gone before a later test shows a form.
        Form::setShowObserver({});
        // A failed check returns from its test at once, so windows may still be open here. The
        // next test looks its windows up by name and would find the old ones.
        testing::closeAllWindows();
    }

    void convertsTwipsAtTheScreenResolution();
    void placesControlsRelativeToTheirContainer();
    void stacksFirstListedWindowedControlOnTop();
    void clipsAtTheContainersInnerEdge();
    void autoSizeTakesThePicturesPixelSize();
    void labelBreaksAtCarriageReturnsAndIsReadable();
    void ordersTabByTabIndexAndFocusesTheFirst();
    void fixedDialogKeepsItsSystemMenuAndSize();
    void captionsAreWindows1252();
    void showBuildsOnceAndLoadsBeforeTheFirstResize();
    void unloadDiscardsRunTimeState();
    void modalShowBlocksOtherWindowsAndReturnsAfterClose();
    void lastWindowClosingEndsTheProgram();
    void clickRunsItsHandlerOnly();
};

void FormRuntimeTest::convertsTwipsAtTheScreenResolution()
{
    // An inch has 1440 twips, so a pixel is 15 twips at 96 DPI and 12 at 120 DPI.
    const TwipsScale at96(96), at120(120);
    QCOMPARE(at96.toPixels(15), 1);
    QCOMPARE(at120.toPixels(12), 1);
    QCOMPARE(at96.toPixels(276), 18);   // 18.4
    QCOMPARE(at96.toPixels(5292), 353); // 352.8
    QCOMPARE(at120.toPixels(5292), 441);
    // -7 / 15 is -0.47 and rounds to 0; -8 / 15 is -0.53 and rounds to -1, where cutting off the
    // fraction would give 0.
    QCOMPARE(at96.toPixels(-7), 0);
    QCOMPARE(at96.toPixels(-8), -1); // halves away from zero
    QCOMPARE(at96.toTwips(23), 345);
    QCOMPARE(at120.toTwips(23), 276);
}

void FormRuntimeTest::placesControlsRelativeToTheirContainer()
{
    FixtureForm form;
    form.show();
    auto* inner = testing::widgetOf<QWidget>("frmFixture", "picInner");
    auto* box = testing::widgetOf<PictureBoxWidget>("frmFixture", "picBox");
    QVERIFY(inner && box);
    // The parent is the box's inner surface, not the box itself, so a contained control's position
    // counts from inside the border.
    QCOMPARE(inner->parentWidget(), box->surface());
    QCOMPARE(inner->geometry(), QRect(pixels(600), 0, pixels(1200), pixels(300)));
    auto* optA = testing::widgetOf<QRadioButton>("frmFixture", "optA");
    QCOMPARE(optA->parentWidget()->objectName(), QStringLiteral("fraGroup"));
    QCOMPARE(optA->pos(), QPoint(pixels(120), pixels(240)));

    // Moving a control from code: the widget follows, the twips read back.
    form.control("picBox").setLeft(240);
    // 240 and 60 divide evenly by both 15 and 12, so the way to pixels and back loses nothing and
    // the twips can be compared exactly.
    form.control("picBox").setTop(60);
    QCOMPARE(box->pos(), QPoint(pixels(240), pixels(60)));
    QCOMPARE(form.control("picBox").left(), 240);
    QCOMPARE(form.control("picBox").top(), 60);
}

void FormRuntimeTest::stacksFirstListedWindowedControlOnTop()
{
    FixtureForm form;
    form.show();
    QWidget* window = testing::windowOf("frmFixture");
    auto* first = testing::widgetOf<QWidget>("frmFixture", "cmdFirst");
    auto* under = testing::widgetOf<QWidget>("frmFixture", "cmdUnder");
    auto* label = testing::widgetOf<QWidget>("frmFixture", "lblText");
    const QObjectList& siblings = first->parentWidget()->children();
    // Later children are drawn above earlier ones.
    QVERIFY(siblings.indexOf(first) > siblings.indexOf(under));
    // The label is listed after cmdUnder like other controls, but so are its siblings; what counts
    // is that it lies below the buttons, which are windowed controls.
    QVERIFY(siblings.indexOf(label) < siblings.indexOf(under));
    // Where the two buttons overlap, the first listed one takes the click.
    const QPoint overlap = under->geometry().topLeft() + QPoint(2, 2);
    // At 96 DPI the point is (42, 18): cmdUnder starts at (40, 16), and cmdFirst covers x 8 to 87
    // and y 8 to 32. Both contain it, and childAt() returns the topmost.
    QCOMPARE(first->parentWidget()->childAt(overlap), first);
    Q_UNUSED(window);
}

void FormRuntimeTest::clipsAtTheContainersInnerEdge()
{
    FixtureForm form;
    form.show();
    auto* box = testing::widgetOf<PictureBoxWidget>("frmFixture", "picBox");
    auto* inner = testing::widgetOf<QWidget>("frmFixture", "picInner");
    // The navy inner box reaches past its container's right edge; drawn,
    // it ends at the inner edge and the border stays the border.
    QVERIFY(box->surface()->mapTo(box, inner->geometry().topRight()).x() > box->width());
    // grab() renders the box together with its children, so the image shows the clipping that the
    // geometry alone does not.
    const QImage drawn = box->grab().toImage();
    const QColor navy(0, 0, 0x80);
    // Two pixels below the surface's top edge, which is inside picInner: that starts at 0 and is
    // 20 pixels high at 96 DPI.
    const int row = box->surface()->geometry().top() + 2;
    // QRect::right() is the last column inside the rectangle, so this is the last pixel the inner
    // box may paint. The next check takes the outermost column of the box, which belongs to the
    // border.
    QCOMPARE(drawn.pixelColor(box->surface()->geometry().right(), row), navy);
    QVERIFY(drawn.pixelColor(box->width() - 1, row) != navy);
}

void FormRuntimeTest::autoSizeTakesThePicturesPixelSize()
{
    FixtureForm form;
    form.show();
    auto* picture = testing::widgetOf<QWidget>("frmFixture", "picAuto");
    // The definition stores 100 by 100 twips, about 7 pixels at 96 DPI. The picture's size
    // replaces it.
    QCOMPARE(picture->size(), QSize(23, 21));
    const int twipsPerPixel = testing::screenDpi() == 120 ? 12 : 15;
    // The new size is also what the control reports in twips: 23 pixels read back as 345 at 96
    // DPI, or 276 at 120 DPI.
    QCOMPARE(form.control("picAuto").width(), 23 * twipsPerPixel);
    QCOMPARE(form.control("picAuto").height(), 21 * twipsPerPixel);
}

void FormRuntimeTest::labelBreaksAtCarriageReturnsAndIsReadable()
{
    FixtureForm form;
    form.show();
    auto* label = testing::widgetOf<LabelWidget>("frmFixture", "lblText");
    // The caption ends in a carriage return, which must not show as a third, empty line.
    QCOMPARE(label->visibleLines(), (QStringList{"one", "two"}));
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    // Qt keeps the returned interface in its own cache, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::StaticText);
    QVERIFY(accessible->text(QAccessible::Name).contains(QStringLiteral("one")));
}

void FormRuntimeTest::ordersTabByTabIndexAndFocusesTheFirst()
{
    FixtureForm form;
    form.show();
    QWidget* window = testing::windowOf("frmFixture");
    // cmdUnder has TabIndex 1, cmdFirst 2: the label (0) takes no focus.
    QCOMPARE(window->focusWidget()->objectName(), QStringLiteral("cmdUnder"));
    QStringList order;
    QWidget* widget = window->focusWidget();
    // Six steps cover the controls up to optA. optB would come next, and picHidden is invisible.
    for (int i = 0; i < 6; ++i) {
        order << widget->objectName();
        widget = widget->nextInFocusChain();
        // Qt's focus chain also links widgets that take no focus, such as the label, and hidden
        // ones. The chain is a ring, so the search ends at the latest on the widget it started
        // from.
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(window))
            widget = widget->nextInFocusChain();
    }
    QCOMPARE(order, (QStringList{"cmdUnder", "cmdFirst", "picBox", "picInner", "picAuto", "optA"}));
}

void FormRuntimeTest::fixedDialogKeepsItsSystemMenuAndSize()
{
    FixtureForm form;
    form.show();
    QWidget* window = testing::windowOf("frmFixture");
    const Qt::WindowFlags flags = window->windowFlags();
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // size() and geometry() leave out the window frame, so the definition's width and height
    // describe the client area: 320 by 240 pixels at 96 DPI.
    QCOMPARE(window->size(), QSize(pixels(4800), pixels(3600)));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(window->minimumSize(), window->maximumSize());
    QCOMPARE(window->geometry().topLeft(), QPoint(pixels(1440), pixels(1440)));
    QCOMPARE(form.clientArea(), (TwipsRect{0, 0, 4800, 3600}));
}

void FormRuntimeTest::captionsAreWindows1252()
{
    FixtureForm form;
    form.show();
    // In Latin-1 the byte 0x80 would be a control character, so this check tells the two encodings
    // apart. The é below has the same code in both.
    QCOMPARE(testing::windowOf("frmFixture")->windowTitle(), QStringLiteral("Fixture \u20ac"));
    form.setCaption("caf\xe9");
    // The form gives back the bytes it was given; the conversion to Unicode shows in the window
    // title only.
    QCOMPARE(form.caption(), QByteArray("caf\xe9"));
    QCOMPARE(testing::windowOf("frmFixture")->windowTitle(), QStringLiteral("caf\u00e9"));
    QCOMPARE(testing::widgetOf<QPushButton>("frmFixture", "cmdFirst")->text(), QStringLiteral("&First"));
}

void FormRuntimeTest::showBuildsOnceAndLoadsBeforeTheFirstResize()
{
    FixtureForm form;
    QVERIFY(!form.isLoaded());
    form.show();
    QCOMPARE(form.loads, 1);
    // 0 means that Form_Load ran before the first Form_Resize; the single resize counted below
    // came after it.
    QCOMPARE(form.resizesAtLoad, 0);
    QCOMPARE(form.resizes, 1);
    QWidget* window = testing::windowOf("frmFixture");
    form.show(); // already loaded: only to the front
    QCOMPARE(form.loads, 1);
    // The same pointer shows that the second show() kept the window and built no new one.
    QCOMPARE(testing::windowOf("frmFixture"), window);
    QCOMPARE(int(Form::loadedForms().size()), 1);
}

void FormRuntimeTest::unloadDiscardsRunTimeState()
{
    FixtureForm form;
    form.show();
    form.control("picBox").setVisible(false);
    form.setCaption("changed");
    form.unload();
    QVERIFY(!form.isLoaded());
    QCOMPARE(form.unloads, 1);
    // No event loop runs in this test, so deletions that Qt has postponed are carried out here by
    // hand. Without this the old window could still be found by its name.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!testing::windowOf("frmFixture"));

    // The form object can be shown again. Its window is built afresh from the definition, so the
    // hidden box and the changed caption are gone.
    form.show();
    QCOMPARE(form.loads, 2);
    QVERIFY(form.control("picBox").visible());
    QCOMPARE(form.caption(), QByteArray("Fixture \x80"));
}

void FormRuntimeTest::modalShowBlocksOtherWindowsAndReturnsAfterClose()
{
    FixtureForm opener(otherDefinition);
    opener.show();
    FixtureForm modal;
    bool blockedWhileOpen = false;
    // showModal() returns only after the window has closed, so what happens while it is open has
    // to be checked from inside, through this observer.
    Form::setShowObserver([&](Form& shown) {
        if (&shown != &modal)
            return;
        // The timer fires once the modal window's event loop runs. The references it holds stay
        // valid, since the test function is still waiting in showModal().
        QTimer::singleShot(0, [&] {
            QWidget* other = testing::windowOf("frmOther");
            // The other window must still be there and visible: modal blocks it but does not hide
            // it.
            blockedWhileOpen =
                QApplication::activeModalWidget() == testing::windowOf("frmFixture") && other && other->isVisible();
            // Ends the modal loop. Without it showModal() would not return and the test would
            // hang.
            modal.unload();
        });
    });
    modal.showModal();
    // Returned only after the modal window closed.
    QVERIFY(blockedWhileOpen);
    QVERIFY(!modal.isLoaded());
    QCOMPARE(modal.unloads, 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(opener.isLoaded());
}

void FormRuntimeTest::lastWindowClosingEndsTheProgram()
{
    FixtureForm first;
    FixtureForm second(otherDefinition);
    first.show();
    second.show();
    bool endedTooEarly = false;
    // The user closes the first window: the second keeps the program going;
    // closing it too ends the event loop.
    QTimer::singleShot(0, [&] { testing::windowOf("frmFixture")->close(); });
    // If the loop had already ended with the first window, this timer would not fire and
    // endedTooEarly would stay false; the second form would then still be loaded, and the last
    // check of the test would fail.
    QTimer::singleShot(50, [&] {
        endedTooEarly = !second.isLoaded();
        testing::windowOf("frmOther")->close();
    });
    QTimer safety; // in case the loop never ends; stopped with the test
    safety.setSingleShot(true);
    // 99 differs from the normal exit code 0, so a loop that has to be stopped after ten seconds
    // fails the comparison below.
    connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    safety.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!endedTooEarly);
    QVERIFY(!first.isLoaded());
    QVERIFY(!second.isLoaded());
}

void FormRuntimeTest::clickRunsItsHandlerOnly()
{
    FixtureForm form;
    form.show();
    QTest::mouseClick(testing::widgetOf<QPushButton>("frmFixture", "cmdFirst"), Qt::LeftButton);
    QCOMPARE(form.clicks, 1);
    // The label takes clicks although it takes no focus.
    QTest::mouseClick(testing::widgetOf<QWidget>("frmFixture", "lblText"), Qt::LeftButton);
    QCOMPARE(form.labelClicks, 1);
    // A control without a handler does nothing.
    QTest::mouseClick(testing::widgetOf<QPushButton>("frmFixture", "cmdUnder"), Qt::LeftButton);
    // Still 1: neither the click on the label nor the one on cmdUnder reached cmdFirst's handler.
    QCOMPARE(form.clicks, 1);
    QVERIFY(form.isLoaded());
}

ORVWIN_TEST_MAIN(FormRuntimeTest)
#include "form_runtime_test.moc"
