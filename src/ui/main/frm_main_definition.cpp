/*
 * Describes the main window as constant data: shared property sets, a table of controls, a table
 * of menu items and the definition that joins them. FrmMain passes the definition to Form and then
 * reaches controls and menu items by the names given here, so a name changed here must change in
 * frm_main.cpp too. Containers, parent menus and labelledBy also refer to entries by name. The
 * five section panels have one size and are stacked with the grey ones above the white welcome
 * panel; FrmMain changes section by hiding and showing them.
 */
#include "ui/main/frm_main_definition.h"

#include "ui/model/pictures.h"

namespace {

using enum ControlKind;

// The six navigation pictures: the diskette picture at its own size, read
// out by screen readers with the label beside it.
constexpr ControlProps navigationPicture(std::string_view label)
{
    // The argument is the name of a control, not text to be spoken: picWelcome passes
    // "lblWelcome", and that label's caption is "Welcome". definitionProblems reports a name that
    // no control in the table has.
    return {.borderStyle = 0, .autoSize = true, .picture = pictures::diskette, .labelledBy = label};
}
// Scaled to its rectangle; screen readers say what it shows.
constexpr ControlProps WelcomePicture{
    .stretch = true, .picture = pictures::welcome, .accessibleName = "A space station in orbit above the Earth"};
// The panels, hidden until their section shows them; screen readers call
// each by its section's name.
constexpr ControlProps greyPanel(std::string_view section)
{
    // Here the argument is the spoken text itself, unlike the label name above. The positions that
    // the table gives these panels do not last: picMainLVM stands at 8160, 720, where a window
    // 8352 wide would cut it off, and showSection moves it to 2880, 120 before making it visible.
    return {.backColor = LightGrey, .borderStyle = 0, .visible = false, .accessibleName = section};
}
// Hidden at first like the grey panels; Form_Load shows it through DoWelcome, which also moves it
// from 6360, 4440 to the panel spot. DoOverview relies on that move, since it makes the panel
// visible without placing it.
constexpr ControlProps WhitePanel{.backColor = White, .borderStyle = 0, .visible = false, .accessibleName = "Welcome"};
// Stays visible, because no section method hides it. It holds the navigation pictures and labels,
// whose positions count from its own corner.
constexpr ControlProps NavigationBar{.backColor = White, .borderStyle = 0, .accessibleName = "Sections"};
// Gives the navigation labels the same white as the bar behind them. Each label starts at 720 and
// is 1812 wide, so it ends at 2532, exactly the bar's width. The rows are 360 apart, from 240 to
// 2040, and a picture has the same Top as its label.
constexpr ControlProps WhiteLabel{.backColor = White};

// clang-format off
// Stored order within each container is the stacking order, first on top.
constexpr ControlDef controls[] = {
//   No.  Kind           Name                 Container          Caption                   Left  Top   Width Height TabIndex  Further properties
    {38, PictureBox,    "picMainInstall",    "frmMain",         "",                       2880, 120,  5292, 4452, 23,       greyPanel("Install Orvanta")},
    {41, Frame,         "Frame1",            "picMainInstall",  "",                       120,  1560, 4812, 2052, 25},
    {39, CommandButton, "cmdDisk",           "Frame1",          "Create &Diskettes",      2880, 1560, 1692, 372,  27},
    {42, Label,         "lblFloppyCD",       "Frame1",          "lblFloppyCD",            120,  240,  4572, 1692, 26},
    {40, Label,         "lblInstallText",    "picMainInstall",  "Text...",                0,    120,  5292, 1572, 24},
    {35, PictureBox,    "picMainLVM",        "frmMain",         "",                       8160, 720,  5292, 4452, 20,       greyPanel("Volume management")},
    {36, CommandButton, "cmdViewLVM",        "picMainLVM",      "&View UsingLVM",         2040, 3480, 1572, 492,  21},
    {37, Label,         "lblUsingLVM",       "picMainLVM",      "Text...",                0,    120,  5292, 2772, 22},
    {32, PictureBox,    "picMainPlanning",   "frmMain",         "",                       7560, 480,  5292, 4452, 17,       greyPanel("Installation planning")},
    {34, CommandButton, "cmdStartPlanGuide", "picMainPlanning", "&Planning Guide",        2040, 3480, 1572, 492,  19},
    {33, Label,         "lblPlanText",       "picMainPlanning", "Text...",                0,    0,    5292, 2772, 18},
    // The CD contents panel, our own: a grey panel like its sisters.
    {43, PictureBox,    "picMainContents",   "frmMain",         "",                       8760, 960,  5292, 4452, 28,       greyPanel("CD contents")},
    {44, Label,         "lblContentsText",   "picMainContents", "Text...",                0,    120,  5292, 4212, 29},
    {1,  PictureBox,    "Picture2",          "frmMain",         "",                       120,  120,  2532, 4452, 3,        NavigationBar},
    {17, PictureBox,    "picLVM",            "Picture2",        "",                       360,  1680, 276,  252,  11,       navigationPicture("lblLVM")},
    {16, PictureBox,    "picPlanning",       "Picture2",        "",                       360,  1320, 276,  252,  10,       navigationPicture("lblPlanning")},
    {15, PictureBox,    "picInstall",        "Picture2",        "",                       360,  2040, 276,  252,  9,        navigationPicture("lblInstall")},
    {14, PictureBox,    "picContents",       "Picture2",        "",                       360,  960,  276,  252,  8,        navigationPicture("lblContents")},
    {13, PictureBox,    "picOverView",       "Picture2",        "",                       360,  600,  276,  252,  7,        navigationPicture("lblOverview")},
    {2,  PictureBox,    "picWelcome",        "Picture2",        "",                       360,  240,  276,  252,  5,        navigationPicture("lblWelcome")},
    {22, Label,         "lblInstall",        "Picture2",        "Install Orvanta",        720,  2040, 1812, 252,  16,       WhiteLabel},
    {21, Label,         "lblLVM",            "Picture2",        "Volume management",      720,  1680, 1812, 252,  15,       WhiteLabel},
    {20, Label,         "lblPlanning",       "Picture2",        "Installation planning",  720,  1320, 1812, 252,  14,       WhiteLabel},
    {19, Label,         "lblContents",       "Picture2",        "CD contents",            720,  960,  1812, 252,  13,       WhiteLabel},
    {18, Label,         "lblOverview",       "Picture2",        "Orvanta overview",       720,  600,  1812, 252,  12,       WhiteLabel},
    {3,  Label,         "lblWelcome",        "Picture2",        "Welcome",                720,  240,  1812, 252,  6,        WhiteLabel},
    {4,  PictureBox,    "picMain",           "frmMain",         "",                       6360, 4440, 5292, 4452, 0,        WhitePanel},
    {5,  Label,         "Label3",            "picMain",         "Solid ground for business computing",
                                                                                          480,  3840, 4332, 372,  2,        {.backColor = White, .foreColor = Navy, .font = SansSerifBold96}},
    {6,  Label,         "Label1",            "picMain",         "Welcome to Orvanta",     240,  360,  4812, 612,  1,        {.backColor = White, .foreColor = Navy, .font = SansSerifItalic192}},
    {7,  Image,         "Image1",            "picMain",         "",                       1320, 1080, 2772, 2556, NoTabIndex, WelcomePicture},
    {8,  Label,         "lblStatus",         "frmMain",         "",                       120,  4680, 8052, 252,  4,        {.borderStyle = 1}},
};

// An empty last column puts an item on the menu bar; otherwise it names the parent item.
// Separators, with the caption "-", still need names of their own, because definitionProblems
// rejects repeats. Numbers are shared with the controls: the menus take 9 to 12 and 23 to 31, the
// controls the rest up to 44. The letter after & is the access key, and within the Help menu N, C,
// L, R, E, A and P are all different.
constexpr MenuDef menus[] = {
//   No.  Name              Caption                    Under
    {9,  "mnu_file",       "&File",                   ""},
    {10, "mnu_exit",       "&Exit",                   "mnu_file"},
    {11, "mnu_help",       "&Help",                   ""},
    {12, "mnu_planning",   "I&nstallation Planning",  "mnu_help"},
    {23, "mnu_21",         "-",                       "mnu_help"},
    {24, "mnu_contents",   "What's on the &CD's?",    "mnu_help"},
    {25, "mnu_lvm",        "What's &LVM?",            "mnu_help"},
    {26, "mnu_22",         "-",                       "mnu_help"},
    {27, "mnu_readmeorv",  "&ReadME.Orv",             "mnu_help"},
    {28, "mnu_readmetxt",  "R&eadME.TXT",             "mnu_help"},
    {29, "mnu_readmeadd",  "Re&adME.ADD",             "mnu_help"},
    {30, "mnu_23",         "-",                       "mnu_help"},
    {31, "mnu_about",      "&Product Information",    "mnu_help"},
};

} // namespace

// Visible to other files only because the included header declares it extern; a const object at
// namespace scope is otherwise local to its file. Controls placed directly on the window give this
// name, "frmMain", as their container. A panel at the panel spot ends at 2880 + 5292 = 8172, level
// with the right end of the status line (120 + 8052), and at 120 + 4452 = 4572, just above the
// status line's top at 4680. The tab indices in use run from 0 to 29, so an added control takes 30
// or the others must be renumbered.
const WindowDefinition frmMainDefinition{
    .window = {
        .name = "frmMain",
        .caption = "Orvanta",
        .left = 3204, .top = 2088, .width = 8352, .height = 4980,
        .borderStyle = BorderStyle::FixedDialog,
        .controlBox = true, .minButton = false, .maxButton = false,
        .icon = pictures::applicationIcon,
    },
    .controls = controls,
    .menus = menus,
};
// clang-format on
