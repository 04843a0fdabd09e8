#include "ui/viewer/frm_text_definition.h"

namespace {

using enum ControlKind;

// Multi-line, both scroll bars (so lines are never wrapped), read-only.
constexpr ControlProps DocumentBox{.backColor = White, .multiLine = true, .scrollBars = 3, .locked = true};

// clang-format off
constexpr ControlDef controls[] = {
//   No.  Kind     Name       Container  Caption  Left  Top   Width  Height  TabIndex  Further properties
    {1,  TextBox, "txtText", "frmText", "",      120,  120,  3852,  3492,   0,        DocumentBox},
};

} // namespace

const WindowDefinition frmTextDefinition{
    .window = {
        .name = "frmText",
        .caption = "", // set by Load
        .left = 4128, .top = 2784, .width = 7680, .height = 5340,
        .borderStyle = BorderStyle::Sizable,
        .controlBox = true, .minButton = false, .maxButton = false,
        .icon = {},
    },
    .controls = controls,
};
// clang-format on
