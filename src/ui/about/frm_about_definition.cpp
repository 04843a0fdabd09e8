#include "ui/about/frm_about_definition.h"

#include "ui/model/pictures.h"

namespace {

using enum ControlKind;

// clang-format off
constexpr ControlDef controls[] = {
//   No. Kind           Name        Container   Caption                              Left  Top   Width Height TabIndex Further properties
    {1, Label,         "lblTitle", "frmAbout", "",                                  1440, 600,  6252, 372,   0},
    {2, Frame,         "Frame1",   "frmAbout", " Technical Support and Contact ",   240,  1440, 7452, 1332,  1},
    {3, Label,         "lblRow1",  "Frame1",   "",                                  240,  360,  6012, 612,   2},
    {4, CommandButton, "cmdOK",    "frmAbout", "&OK",                               6360, 3000, 1212, 492,   3},
    // The pictures do nothing: no Tab stops, which a screen reader would
    // read as a nameless "panel" and "image".
    {5, PictureBox,    "Picture1", "frmAbout", "",                                  240,  360,  972,  852,   4,     {.borderStyle = 1, .tabStop = false}},
    // 24 twips wider than Picture1, which cuts it off.
    {6, PictureBox,    "Picture2", "Picture1", "",                                  0,    0,    996,  852,   5,     {.borderStyle = 0, .tabStop = false, .picture = pictures::diskette}},
};

} // namespace

// Frame1 ends at 240 + 7452 = 7692 of the width 7920, and cmdOK at 3000 + 492 = 3492 of the height
// 3720.
const WindowDefinition frmAboutDefinition{
    .window = {
        .name = "frmAbout",
        .caption = "Orvanta - Product Information",
        .left = 3480, .top = 1680, .width = 7920, .height = 3720,
        .borderStyle = BorderStyle::FixedDialog,
        .controlBox = true, .minButton = false, .maxButton = false,
        .dialog = true,
    },
    .controls = controls,
};
// clang-format on
