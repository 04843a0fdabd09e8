#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// A window definition is data: the window's own settings, its controls (a
// tree through each control's container) and, for a window with a menu bar,
// its menu tree. The adapter builds toolkit windows from it; the window
// classes only change a few properties at run time.
//
// Positions and sizes are in twips (1440 to the logical inch), relative to
// the container: a window's client area, a frame's outer corner or a
// picture box's inner corner. Captions are Windows-1252 bytes.

enum class ControlKind {
    Label,
    CommandButton,
    OptionButton,
    TextBox,
    Frame,
    PictureBox,
    Image,
};

// Windowed kinds are child windows: they lie above the labels and images
// of their container, which are drawn on its surface.
constexpr bool isWindowed(ControlKind kind)
{
    return kind != ControlKind::Label && kind != ControlKind::Image;
}

// The kinds that take the focus and so have a place in the tab order.
constexpr bool takesFocus(ControlKind kind)
{
    return kind == ControlKind::CommandButton || kind == ControlKind::OptionButton || kind == ControlKind::TextBox
           || kind == ControlKind::PictureBox;
}

// Colours are 0x00BBGGRR, red in the low byte.
using Colour = std::uint32_t;
inline constexpr Colour White = 0x00FFFFFF;
inline constexpr Colour LightGrey = 0x00C0C0C0;
inline constexpr Colour Navy = 0x00800000;

struct FontDef {
    std::string_view face = {};
    double points = 0;
    int weight = 400; // 400 regular, 700 bold
    bool italic = false;
};

inline constexpr FontDef SansSerifBold96{"MS Sans Serif", 9.6, 700, false};
inline constexpr FontDef SansSerifItalic192{"MS Sans Serif", 19.2, 400, true};

// Control properties beyond name, caption and rectangle. Anything not set
// keeps its kind's default.
struct ControlProps {
    std::optional<Colour> backColor = {};
    std::optional<Colour> foreColor = {};
    std::optional<FontDef> font = {};
    std::optional<int> borderStyle = {}; // 0 none, 1 single line
    bool visible = true;
    // A control of a kind that takes the focus, kept out of the tab order:
    // a picture with nothing to do, which would be a stop without a name.
    bool tabStop = true;
    bool autoSize = false;
    bool stretch = false;
    std::string_view picture = {}; // a picture supplied with the program
    bool value = false;            // option button: selected
    bool multiLine = false;
    int scrollBars = 0;  // 3: horizontal and vertical
    bool locked = false; // text box: can be read, not changed
    // What a screen reader calls the control: the caption of the control
    // named here (a picture beside its label), or this text (Windows-1252).
    std::string_view labelledBy = {};
    std::string_view accessibleName = {};
};

// ScrollBars: 1 horizontal, 2 vertical, 3 both.
constexpr bool scrollsHorizontally(const ControlProps& props)
{
    return props.scrollBars == 1 || props.scrollBars == 3;
}
constexpr bool scrollsVertically(const ControlProps& props)
{
    return props.scrollBars == 2 || props.scrollBars == 3;
}

inline constexpr int NoTabIndex = -1;

struct ControlDef {
    int number;
    ControlKind kind;
    std::string_view name;
    std::string_view container; // the window's name, or a frame or picture box
    std::string_view caption;   // Windows-1252; the text of a text box
    int left, top, width, height;
    int tabIndex;
    ControlProps props = {};
};

// A text box that is read-only, multi-line and unwrapped holds whole
// documents: it becomes the scrolling document view.
constexpr bool isDocumentView(const ControlDef& control)
{
    return control.kind == ControlKind::TextBox && control.props.locked && control.props.multiLine
           && scrollsHorizontally(control.props);
}

struct MenuDef {
    int number;
    std::string_view name;
    std::string_view caption; // "-" makes a separator
    std::string_view under;   // empty: an item of the menu bar
};

enum class BorderStyle {
    Sizable,
    FixedDialog, // value 3: a thin fixed border, not resizable
};

struct WindowSettings {
    std::string_view name;
    std::string_view caption;
    int left, top, width, height; // the client area on the screen, in twips
    BorderStyle borderStyle = BorderStyle::Sizable;
    bool controlBox = true; // title bar with the system menu and its Close
    bool minButton = false;
    bool maxButton = false;
    std::string_view icon = {}; // empty: the window has no icon of its own
    bool dialog = false;        // a dialog to screen readers, not a main window
};

struct WindowDefinition {
    WindowSettings window;
    std::span<const ControlDef> controls;
    std::span<const MenuDef> menus = {};

    const ControlDef* find(std::string_view name) const
    {
        for (const ControlDef& control : controls)
            if (control.name == name)
                return &control;
        return nullptr;
    }
};

// Whether Tab stops at the control: a kind that takes the focus, not kept
// out of the tab order.
constexpr bool isTabStop(const ControlDef& control)
{
    return takesFocus(control.kind) && control.props.tabStop;
}
