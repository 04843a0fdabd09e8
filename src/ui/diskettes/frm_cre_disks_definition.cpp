#include "ui/diskettes/frm_cre_disks_definition.h"

namespace {

using enum ControlKind;

constexpr ControlProps DisketteButton{.font = SansSerifBold96};

// clang-format off
// Stored order is the stacking order, first on top. Control 7 was deleted
// at design and its number never reused.
constexpr ControlDef controls[] = {
//   No. Kind           Name          Container      Caption                                       Left  Top   Width Height TabIndex Other
    {6, CommandButton, "cmdDiskAll", "frmCreDisks", "All at once",                                4920, 2280, 1332, 372,  4,       DisketteButton},
    {5, CommandButton, "cmdDisk2",   "frmCreDisks", "Disk #2",                                    3360, 2280, 1332, 372,  3,       DisketteButton},
    {4, CommandButton, "cmdDisk1",   "frmCreDisks", "Disk #1",                                    1800, 2280, 1332, 372,  2,       DisketteButton},
    {3, CommandButton, "cmdDisk0",   "frmCreDisks", "Disk #0",                                    240,  2280, 1332, 372,  1,       DisketteButton},
    {1, Frame,         "Frame1",     "frmCreDisks", " Why create diskettes ?  ",                  240,  240,  5892, 1812, 0},
    {2, Label,         "lblInstruct", "Frame1",     "",                                           120,  360,  5532, 1332, 5},
    {8, Label,         "lblStatus",  "frmCreDisks", "  Please select which diskette to create",   120,  3000, 6132, 252,  6,       {.borderStyle = 1}},
};

} // namespace

const WindowDefinition frmCreDisksDefinition{
    .window = {
        .name = "frmCreDisks",
        .caption = "Orvanta - Create installation diskettes",
        .left = 4428, .top = 2268, .width = 6420, .height = 3396,
        .borderStyle = BorderStyle::FixedDialog,
        // The system menu's Close is this dialog's only way to close.
        .controlBox = true, .minButton = false, .maxButton = false,
        .dialog = true,
    },
    .controls = controls,
};
// clang-format on
