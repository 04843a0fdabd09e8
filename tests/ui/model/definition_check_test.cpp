// Every window's definition is sound, and the check finds each kind of
// fault that would otherwise show only as a window that misbehaves.

#include "test_support.h"

#include "ui/about/frm_about.h"
#include "ui/about/frm_about_definition.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/diskettes/frm_cre_disks_definition.h"
#include "ui/diskettes/frm_do_disk.h"
#include "ui/diskettes/frm_do_disk_definition.h"
#include "ui/main/frm_main.h"
#include "ui/main/frm_main_definition.h"
#include "ui/model/definition_check.h"
#include "ui/viewer/frm_text.h"
#include "ui/viewer/frm_text_definition.h"

#include <functional>
#include <stdexcept>

Q_DECLARE_METATYPE(const WindowDefinition*)

namespace {

using enum ControlKind;

constexpr ControlDef soundControls[] = {
    {1, PictureBox, "picBox", "frmProbe", "", 0, 0, 600, 600, 0},
    {2, CommandButton, "cmdIn", "picBox", "In", 0, 0, 300, 300, 1},
    {3, Label, "lblText", "frmProbe", "", 0, 700, 600, 300, NoTabIndex},
};
constexpr MenuDef soundMenus[] = {{4, "mnu_file", "&File", ""}, {5, "mnu_exit", "&Exit", "mnu_file"}};

constexpr ControlDef nameTwice[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {2, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 1},
};
constexpr ControlDef numberTwice[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {1, CommandButton, "cmdB", "frmProbe", "", 0, 0, 300, 300, 1},
};
constexpr ControlDef oneButton[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
};
constexpr MenuDef menuNumberOfAControl[] = {{1, "mnu_file", "&File", ""}};
constexpr ControlDef missingContainer[] = {
    {1, CommandButton, "cmdA", "fraGone", "", 0, 0, 300, 300, 0},
};
constexpr ControlDef buttonAsContainer[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {2, CommandButton, "cmdB", "cmdA", "", 0, 0, 300, 300, 1},
};
constexpr ControlDef tabGap[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {2, CommandButton, "cmdB", "frmProbe", "", 0, 0, 300, 300, 2},
};
constexpr ControlDef tabFromOne[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 1},
};
constexpr ControlDef tabTwice[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {2, CommandButton, "cmdB", "frmProbe", "", 0, 0, 300, 300, 0},
};
constexpr ControlDef namedByNothing[] = {
    {1, PictureBox, "picA", "frmProbe", "", 0, 0, 300, 300, 0, {.labelledBy = "lblGone"}},
};
constexpr MenuDef menuUnderNothing[] = {{1, "mnu_exit", "&Exit", "mnu_file"}};

constexpr WindowSettings probe{
    .name = "frmProbe", .caption = "Probe", .left = 0, .top = 0, .width = 1200, .height = 1200};

const WindowDefinition soundDefinition{probe, soundControls, soundMenus};

class ProbeForm : public Form {
public:
    explicit ProbeForm(const char* clickName) : Form(soundDefinition)
    {
        onClick(clickName, [] {});
    }
};

} // namespace

class DefinitionCheckTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowIsSound_data()
    {
        QTest::addColumn<const WindowDefinition*>("definition");
        QTest::addColumn<std::function<Form&()>>("window");
        QTest::newRow("frmMain") << &frmMainDefinition << std::function<Form&()>([]() -> Form& { return frmMain(); });
        QTest::newRow("frmText") << &frmTextDefinition << std::function<Form&()>([]() -> Form& { return frmText(); });
        QTest::newRow("frmCreDisks") << &frmCreDisksDefinition
                                     << std::function<Form&()>([]() -> Form& { return frmCreDisks(); });
        QTest::newRow("frmDoDisk") << &frmDoDiskDefinition
                                   << std::function<Form&()>([]() -> Form& { return frmDoDisk(); });
        QTest::newRow("frmAbout") << &frmAboutDefinition
                                  << std::function<Form&()>([]() -> Form& { return frmAbout(); });
    }
    void everyWindowIsSound()
    {
        QFETCH(const WindowDefinition*, definition);
        QFETCH(std::function<Form&()>, window);
        const std::vector<std::string> problems = definitionProblems(*definition);
        QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
        // Making the window class registers its Click handlers, each of
        // which must name a control or menu item of the definition.
        Form* form = nullptr;
        try {
            form = &window();
        } catch (const std::logic_error& error) {
            QFAIL(error.what());
        }
        QCOMPARE(form->name(), definition->window.name);
    }

    void findsEachFault_data()
    {
        QTest::addColumn<WindowDefinition>("definition");
        QTest::addColumn<QString>("fault");
        QTest::newRow("name twice") << WindowDefinition{probe, nameTwice} << "name \"cmdA\" is given twice";
        QTest::newRow("number twice") << WindowDefinition{probe, numberTwice} << "number 1 of \"cmdB\"";
        QTest::newRow("menu with a control's number")
            << WindowDefinition{probe, oneButton, menuNumberOfAControl} << "number 1 of \"mnu_file\"";
        QTest::newRow("missing container") << WindowDefinition{probe, missingContainer} << "container \"fraGone\"";
        QTest::newRow("button as container") << WindowDefinition{probe, buttonAsContainer} << "container \"cmdA\"";
        QTest::newRow("gap in tab indices") << WindowDefinition{probe, tabGap} << "index 1 is 2";
        QTest::newRow("tab indices from 1") << WindowDefinition{probe, tabFromOne} << "index 0 is 1";
        QTest::newRow("tab index twice") << WindowDefinition{probe, tabTwice} << "index 1 is 0";
        QTest::newRow("named by a missing label")
            << WindowDefinition{probe, namedByNothing} << "control \"lblGone\" that names \"picA\"";
        QTest::newRow("menu under nothing")
            << WindowDefinition{probe, {}, menuUnderNothing} << "menu \"mnu_file\" above \"mnu_exit\"";
    }
    void findsEachFault()
    {
        QFETCH(WindowDefinition, definition);
        QFETCH(QString, fault);
        const std::vector<std::string> problems = definitionProblems(definition);
        QCOMPARE(problems.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(problems.front()).contains(fault), problems.front().c_str());
        QVERIFY_THROWS_EXCEPTION(std::logic_error, Form form(definition));
    }

    void clickHandlersNameWhatIsDefined()
    {
        QVERIFY(definitionProblems(soundDefinition).empty());
        ProbeForm control("cmdIn");
        ProbeForm menu("mnu_exit");
        QVERIFY_THROWS_EXCEPTION(std::logic_error, ProbeForm("cmdGone"));
    }

    void kindRules()
    {
        // Labels and images are drawn on their container; everything else
        // is a child window above them.
        QVERIFY(!isWindowed(Label));
        QVERIFY(!isWindowed(Image));
        for (ControlKind kind : {CommandButton, OptionButton, TextBox, Frame, PictureBox})
            QVERIFY(isWindowed(kind));
        for (ControlKind kind : {CommandButton, OptionButton, TextBox, PictureBox})
            QVERIFY(takesFocus(kind));
        for (ControlKind kind : {Label, Frame, Image})
            QVERIFY(!takesFocus(kind));

        ControlDef box{1,
                       TextBox,
                       "txtBox",
                       "frmProbe",
                       "",
                       0,
                       0,
                       600,
                       600,
                       0,
                       {.multiLine = true, .scrollBars = 3, .locked = true}};
        QVERIFY(isDocumentView(box));
        box.props.scrollBars = 2; // wrapped at the box's width
        QVERIFY(!isDocumentView(box));
        box.props.scrollBars = 1;
        box.props.locked = false; // editable
        QVERIFY(!isDocumentView(box));
    }
};

ORVWIN_TEST_MAIN(DefinitionCheckTest)

#include "definition_check_test.moc"
