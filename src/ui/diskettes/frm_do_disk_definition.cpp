#include "ui/diskettes/frm_do_disk_definition.h"

namespace {

using enum ControlKind;

// clang-format off
// Stored order is the stacking order, first on top. Both drive choices
// stand on the form, so they are one group: choosing one clears the other.
constexpr ControlDef controls[] = {
//   No. Kind           Name           Container    Caption         Left  Top   Width Height TabIndex Other
    {5, OptionButton,  "optB",        "frmDoDisk", "To drive B:",  480,  2040, 1332, 372,  4,       {.value = false}},
    {4, OptionButton,  "optA",        "frmDoDisk", "To drive A:",  480,  1680, 1452, 372,  3,       {.value = true}},
    {3, CommandButton, "cmdCancel",   "frmDoDisk", "Cancel",       5160, 840,  972,  372,  1},
    {2, CommandButton, "cmdOK",       "frmDoDisk", "&Continue",    5160, 360,  972,  372,  0},
    {1, Label,         "lblInstruct", "frmDoDisk", "",             480,  360,  4452, 1092, 2},
};

} // namespace

const WindowDefinition frmDoDiskDefinition{
    .window = {
        .name = "frmDoDisk",
        // Replaced by Load with the diskette's title before it is seen.
        .caption = "Orvanta - Create diskette",
        .left = 4104, .top = 2772, .width = 6588, .height = 2760,
        .borderStyle = BorderStyle::FixedDialog,
        .controlBox = true, .minButton = false, .maxButton = false,
        .dialog = true,
    },
    .controls = controls,
};
// clang-format on
