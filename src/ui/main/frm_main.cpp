#include "ui/main/frm_main.h"

#include "state/settings.h"
#include "ui/about/frm_about.h"
#include "ui/diskettes/frm_cre_disks.h"
#include "ui/main/frm_main_definition.h"
#include "ui/main/guide_documents.h"
#include "ui/main/section_texts.h"
#include "ui/viewer/readme_commands.h"

namespace {
// Where every panel stands when it is shown.
constexpr int PanelLeft = 2880;
constexpr int PanelTop = 120;
} // namespace

FrmMain::FrmMain() : Form(frmMainDefinition)
{
    // The window the viewer brings back once this one has closed.
    setMainWindow(this);
    // Each navigation label and picture, and the Help items where there are
    // any, run their section's method; a picture that has the focus, and a
    // Help item, hand the focus on to the panel shown (fromNavigation,
    // fromMenu).
    onClick("lblWelcome", [this] { DoWelcome(); });
    onClick("picWelcome", [this] { fromNavigation("picWelcome", &FrmMain::DoWelcome); });
    onClick("lblOverview", [this] { DoOverview(); });
    onClick("picOverView", [this] { fromNavigation("picOverView", &FrmMain::DoOverview); });
    onClick("lblContents", [this] { DoContents(); });
    onClick("picContents", [this] { fromNavigation("picContents", &FrmMain::DoContents); });
    onClick("mnu_contents", [this] { fromMenu(&FrmMain::DoContents); });
    onClick("lblPlanning", [this] { DoPlanning(); });
    onClick("picPlanning", [this] { fromNavigation("picPlanning", &FrmMain::DoPlanning); });
    onClick("mnu_planning", [this] { fromMenu(&FrmMain::DoPlanning); });
    onClick("lblLVM", [this] { DoLVM(); });
    onClick("picLVM", [this] { fromNavigation("picLVM", &FrmMain::DoLVM); });
    onClick("mnu_lvm", [this] { fromMenu(&FrmMain::DoLVM); });
    onClick("lblInstall", [this] { DoInstall(); });
    onClick("picInstall", [this] { fromNavigation("picInstall", &FrmMain::DoInstall); });

    onClick("cmdDisk", [] { frmCreDisks().show(); });

    onClick("mnu_exit", [this] { mnu_exit_Click(); });
    onClick("mnu_about", [] { frmAbout().show(); });

    onClick("mnu_readmeorv", [] { mnu_readmeorv_Click(); });
    onClick("mnu_readmetxt", [] { mnu_readmetxt_Click(); });
    onClick("mnu_readmeadd", [] { mnu_readmeadd_Click(); });
    onClick("cmdStartPlanGuide", [] { cmdStartPlanGuide_Click(); });
    onClick("cmdViewLVM", [] { cmdViewLVM_Click(); });
}

void FrmMain::Form_Load()
{
    readAllSettings();
    DoWelcome();
}

void FrmMain::DoWelcome()
{
    showSection({"picMainPlanning", "picMainLVM", "picMainInstall", "picMainContents"}, {}, "picMain",
                sectionTexts::welcomeStatus());
}

void FrmMain::DoOverview()
{
    // Only this: the welcome panel lies beneath every grey panel, so while
    // one of them is shown nothing visible changes.
    control("picMain").setVisible(true);
}

void FrmMain::DoContents()
{
    showSection(
        {"picMain", "picMainPlanning", "picMainLVM", "picMainInstall"},
        [this] { control("lblContentsText").setCaption(sectionTexts::contentsText()); }, "picMainContents",
        sectionTexts::contentsStatus());
}

void FrmMain::DoPlanning()
{
    showSection(
        {"picMain", "picMainLVM", "picMainInstall", "picMainContents"},
        [this] { control("lblPlanText").setCaption(sectionTexts::planningText()); }, "picMainPlanning",
        sectionTexts::planningStatus());
}

void FrmMain::DoLVM()
{
    showSection(
        {"picMain", "picMainPlanning", "picMainInstall", "picMainContents"},
        [this] { control("lblUsingLVM").setCaption(sectionTexts::lvmText()); }, "picMainLVM",
        sectionTexts::lvmStatus());
}

void FrmMain::DoInstall()
{
    showSection(
        {"picMain", "picMainLVM", "picMainPlanning", "picMainContents"},
        [this] {
            control("lblInstallText").setCaption(sectionTexts::installText());
            control("lblFloppyCD").setCaption(sectionTexts::floppyCdText());
        },
        "picMainInstall", sectionTexts::installStatus());
}

void FrmMain::mnu_exit_Click()
{
    // Ends the program: every open window closes, and with the last one
    // the program.
    Form::unloadAll();
}

void FrmMain::fromNavigation(const char* picture, void (FrmMain::*section)())
{
    // Chosen from the keyboard (or clicked, which focuses it), the
    // navigation picture hands the focus on to the panel now seen, so that
    // a screen reader reads the section's heading and text at once and the
    // next Tab reaches the panel's button.
    const bool focused = control(picture).hasFocus();
    (this->*section)();
    if (focused)
        focusPanelSeen();
}

void FrmMain::fromMenu(void (FrmMain::*section)())
{
    // A section chosen from the Help menu is read out the same way: the
    // focus would otherwise stay where it was before the menu opened.
    (this->*section)();
    focusPanelSeen();
}

void FrmMain::focusPanelSeen()
{
    // The panels from the top of the stacking order down: the first shown
    // is the one seen.
    for (const char* panel : {"picMainInstall", "picMainLVM", "picMainPlanning", "picMainContents", "picMain"}) {
        if (control(panel).visible()) {
            control(panel).setFocus();
            return;
        }
    }
}

void FrmMain::showSection(std::initializer_list<const char*> otherPanels, const std::function<void()>& fillLabels,
                          const char* panel, const QByteArray& status)
{
    for (const char* other : otherPanels)
        control(other).setVisible(false);
    // The labels are filled before their panel shows, so the definition's
    // placeholder captions never appear.
    if (fillLabels)
        fillLabels();
    // Placed before it is shown: Left, then Top.
    Control& box = control(panel);
    box.setLeft(PanelLeft);
    box.setTop(PanelTop);
    box.setVisible(true);
    control("lblStatus").setCaption(status);
}

FrmMain& frmMain()
{
    static FrmMain window;
    return window;
}
