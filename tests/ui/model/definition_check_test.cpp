// Every window's definition is sound, and the check finds each kind of
// fault that would otherwise show only as a window that misbehaves. A
// fault found while the program runs ends it with its reason.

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

#include <QProcess>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

// Lets a data column carry a pointer to a window's definition, so that a row refers to the real
// one and holds no copy.
Q_DECLARE_METATYPE(const WindowDefinition*)

namespace {

using enum ControlKind;

// clang-format off
constexpr ControlDef soundControls[] = {
    {1, PictureBox,    "picBox",  "frmProbe", "",   0, 0,   600, 600, 0},
    {2, CommandButton, "cmdIn",   "picBox",   "In", 0, 0,   300, 300, 1},
    {3, Label,         "lblText", "frmProbe", "",   0, 700, 600, 300, NoTabIndex},
};
// The numbers go on from the controls' 1 to 3 because controls and menus share one numbering. The
// last field names the menu above: none for mnu_file, mnu_file for mnu_exit.
constexpr MenuDef soundMenus[] = {{4, "mnu_file", "&File", ""}, {5, "mnu_exit", "&Exit", "mnu_file"}};

// Each table from here on breaks a single rule and keeps the others, since findsEachFault()
// accepts exactly one problem. Here the numbers and tab indices differ and only the name repeats.
constexpr ControlDef nameTwice[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {2, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 1},
};
// The fault is reported against the second holder of the number, cmdB.
constexpr ControlDef numberTwice[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {1, CommandButton, "cmdB", "frmProbe", "", 0, 0, 300, 300, 1},
};
// Sound by itself; it supplies the control whose number the menu below takes again.
constexpr ControlDef oneButton[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
};
constexpr MenuDef menuNumberOfAControl[] = {{1, "mnu_file", "&File", ""}};
// No control or window carries the name fraGone.
constexpr ControlDef missingContainer[] = {
    {1, CommandButton, "cmdA", "fraGone",  "", 0, 0, 300, 300, 0},
};
// The container exists this time, but a button is not a kind that can hold other controls, unlike
// the picture box in soundControls.
constexpr ControlDef buttonAsContainer[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {2, CommandButton, "cmdB", "cmdA",     "", 0, 0, 300, 300, 1},
};
// The check looks at the tab indices in order and expects position n to hold n. With 0 and 2,
// position 1 holds 2, hence "index 1 is 2".
constexpr ControlDef tabGap[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {2, CommandButton, "cmdB", "frmProbe", "", 0, 0, 300, 300, 2},
};
// Position 0 holds 1, so a single control is enough to break the rule that indices start at 0.
constexpr ControlDef tabFromOne[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 1},
};
// With 0 and 0, position 1 holds 0, which is reported as "index 1 is 0".
constexpr ControlDef tabTwice[] = {
    {1, CommandButton, "cmdA", "frmProbe", "", 0, 0, 300, 300, 0},
    {2, CommandButton, "cmdB", "frmProbe", "", 0, 0, 300, 300, 0},
};
constexpr ControlDef namedByNothing[] = {
    {1, PictureBox,    "picA", "frmProbe", "", 0, 0, 300, 300, 0, {.labelledBy = "lblGone"}},
};
// Used without any controls, so the only fault is the parent menu that is not defined.
constexpr MenuDef menuUnderNothing[] = {{1, "mnu_exit", "&Exit", "mnu_file"}};
// clang-format on

constexpr WindowSettings probe{
    .name = "frmProbe", .caption = "Probe", .left = 0, .top = 0, .width = 1200, .height = 1200};

// The base case: it must stay free of problems, because the tests of Click handlers and of
// control() blame every fault they see on what they add to it.
const WindowDefinition soundDefinition{probe, soundControls, soundMenus};

// A form with one empty Click handler for a name of the caller's choice. Constructing it with a
// name that is not defined does not end the program: the fault is kept for problems() to report
// and takes effect when the form is shown.
class ProbeForm : public Form {
public:
    explicit ProbeForm(const char* clickName, const WindowDefinition& definition = soundDefinition) : Form(definition)
    {
        onClick(clickName, [] {});
    }
};

bool mentions(const std::vector<std::string>& problems, const QString& fault)
{
    return std::any_of(problems.begin(), problems.end(), [&fault](const std::string& problem) {
        return QString::fromStdString(problem).contains(fault);
    });
}

// The faults found while the program runs, each provoked in a process of
// its own (this program, started with --fault NAME), which they end.
int provokeFault(std::string_view name)
{
    // In each branch one thing is wrong. Here cmdA is a defined name for the handler, so only the
    // repeated name in the table is left to report.
    if (name == "show") {
        static const WindowDefinition faulty{probe, nameTwice};
        ProbeForm("cmdA", faulty).show();
    } else if (name == "click") {
        ProbeForm("cmdGone").show();
    } else if (name == "control") {
        // This form is sound and shows without trouble; asking it for a control that it lacks is
        // what ends the program.
        ProbeForm form("cmdIn");
        form.show();
        form.control("cmdGone");
    } else if (name == "start-up") {
        // The sound form comes first in the list, so the check has to go on past it to reach the
        // faulty one.
        static const WindowDefinition faulty{probe, tabGap};
        ProbeForm sound("cmdIn");
        ProbeForm form("cmdA", faulty);
        Form::requireSound({&sound, &form});
    }
    // An unknown fault name ends up here too. The parent process then sees a normal exit where it
    // expects a crash, and its test fails.
    return 0; // not reached when the fault ends the program
}

} // namespace

// Works at two levels: most tests read the lists of problems that definitionProblems() and
// Form::problems() return, while the fault tests start this program again and watch it end.
class DefinitionCheckTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowIsSound_data()
    {
        QTest::addColumn<const WindowDefinition*>("definition");
        // The column holds a function and not the form, so a window object is first asked for when
        // its row runs.
        QTest::addColumn<std::function<Form&()>>("window");
        // The return type is spelled out because a lambda without it would return the form by
        // value instead of a reference to the one window.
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
        // The condition in the message keeps front() away from an empty list.
        QVERIFY2(problems.empty(), problems.empty() ? "" : problems.front().c_str());
        // Making the window class registers its Click handlers, each of
        // which must name a control or menu item of the definition; start-up
        // checks every one of the windows.
        const Form& form = window();
        // Guards the table above: a row that pairs a window with another window's definition fails
        // here.
        QCOMPARE(form.name(), definition->window.name);
        const std::vector<std::string> formProblems = form.problems();
        QVERIFY2(formProblems.empty(), formProblems.empty() ? "" : formProblems.front().c_str());
        const std::vector<Form*> all = allWindows();
        // Compares addresses, so the list must contain this very object and not just a form of the
        // same name.
        QVERIFY(std::find(all.begin(), all.end(), &form) != all.end());
    }

    void findsEachFault_data()
    {
        QTest::addColumn<WindowDefinition>("definition");
        QTest::addColumn<QString>("fault");
        // The second column is a fragment of the message, enough to tell which rule was broken and
        // by which name or number.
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
        // One fault must give one message; follow-on problems from the same mistake would fail
        // here.
        QCOMPARE(problems.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(problems.front()).contains(fault), problems.front().c_str());
        // Building a form from a faulty definition is allowed. It has no Click handlers, so it
        // reports the definition's one problem and nothing of its own, with "window frmProbe: "
        // put in front.
        const Form form(definition);
        QCOMPARE(form.problems(), std::vector<std::string>{"window frmProbe: " + problems.front()});
    }

    // A handler may name a control or a menu item, so both are tried before the name that is
    // neither.
    void clickHandlersNameWhatIsDefined()
    {
        QVERIFY(definitionProblems(soundDefinition).empty());
        QVERIFY(ProbeForm("cmdIn").problems().empty());
        QVERIFY(ProbeForm("mnu_exit").problems().empty());
        const std::vector<std::string> problems = ProbeForm("cmdGone").problems();
        QCOMPARE(problems.size(), std::size_t(1));
        QVERIFY(mentions(problems, QStringLiteral("a Click handler for cmdGone")));
    }

    // Qt calls the windows' code from its event loop, which no exception
    // may leave: a fault found there ends the program with its reason.
    void faultEndsTheProgramWithItsReason_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a faulty window shown") << "show"
                                               << "window frmProbe: the name \"cmdA\" is given twice";
        QTest::newRow("a Click handler for nothing")
            << "click"
            << "window frmProbe: a Click handler for cmdGone, which it does not define";
        QTest::newRow("a control it lacks") << "control"
                                            << "no control named cmdGone in frmProbe";
        QTest::newRow("a faulty window at start-up")
            << "start-up"
            << "window frmProbe: the tab indices do not run from 0 without gaps or repeats";
    }
    // Starts this program again with --fault and the row's name, so that the abort ends the child
    // and not the test run. The reason is then looked for in the child's error output.
    void faultEndsTheProgramWithItsReason()
    {
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments(
            {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--fault"), fault});
#ifdef Q_OS_UNIX
        // The abort leaves no core file behind.
        child.setChildProcessModifier([] {
            // Runs in the child between fork and exec, so the limit applies to the child alone.
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        });
#endif
        child.start();
        // Allows 30 seconds, so a fault that fails to end the child cannot hold up the run for
        // good.
        QVERIFY(child.waitForFinished(30000));
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        // A crash exit means that a signal ended the child, as an abort does. Returning from main,
        // with whatever code, would count as a normal exit.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QVERIFY2(errors.contains(reason), qPrintable(errors));
    }

    void kindRules()
    {
        // Labels and images are drawn on their container; everything else
        // is a child window above them.
        QVERIFY(!isWindowed(Label));
        QVERIFY(!isWindowed(Image));
        // Frame is in this list but not in the next: it is a child window of its own, yet it does
        // not take the focus.
        for (ControlKind kind : {CommandButton, OptionButton, TextBox, Frame, PictureBox})
            QVERIFY(isWindowed(kind));
        for (ControlKind kind : {CommandButton, OptionButton, TextBox, PictureBox})
            QVERIFY(takesFocus(kind));
        for (ControlKind kind : {Label, Frame, Image})
            QVERIFY(!takesFocus(kind));

        // clang-format off
        ControlDef box{1, TextBox, "txtBox", "frmProbe", "", 0, 0, 600, 600, 0,
                       {.multiLine = true, .scrollBars = 3, .locked = true}};
        // clang-format on
        QVERIFY(isDocumentView(box));
        // Only this value differs from the box accepted above, so the refusal is due to the scroll
        // bars.
        box.props.scrollBars = 2; // wrapped at the box's width
        QVERIFY(!isDocumentView(box));
        // Taken off the wrapped setting first, so that the next refusal does not rest on the case
        // above.
        box.props.scrollBars = 1;
        box.props.locked = false; // editable
        QVERIFY(!isDocumentView(box));
    }
};

// Written out instead of using the shared test macro, because the program has a second role as the
// child process that provokes a fault.
int main(int argc, char** argv)
{
    QtToolkitSession session(argc, argv);
    // The session has to be built first. Qt takes its own options out of the arguments, so the
    // child's five, counting the program name, -platform and offscreen, are down to three by now.
    if (argc == 3 && std::string_view(argv[1]) == "--fault")
        return provokeFault(argv[2]);
    // The same check of all windows that is made at start-up. A faulty window ends the program
    // here with its reason, before any test runs.
    Form::requireSound(allWindows());
    DefinitionCheckTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return testing::runTests(test, argc, argv);
}

#include "definition_check_test.moc"
