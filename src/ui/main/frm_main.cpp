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
    // Each navigation label and picture, and the Help items where there are
    // any, run their section's method and do nothing else.
    onClick("lblWelcome", [this] { DoWelcome(); });
    onClick("picWelcome", [this] { DoWelcome(); });
    onClick("lblOverview", [this] { DoOverview(); });
    onClick("picOverView", [this] { DoOverview(); });
    onClick("lblContents", [this] { DoContents(); });
    onClick("picContents", [this] { DoContents(); });
    onClick("mnu_contents", [this] { DoContents(); });
    onClick("lblPlanning", [this] { DoPlanning(); });
    onClick("picPlanning", [this] { DoPlanning(); });
    onClick("mnu_planning", [this] { DoPlanning(); });
    onClick("lblLVM", [this] { DoLVM(); });
    onClick("picLVM", [this] { DoLVM(); });
    onClick("mnu_lvm", [this] { DoLVM(); });
    onClick("lblInstall", [this] { DoInstall(); });
    onClick("picInstall", [this] { DoInstall(); });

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
