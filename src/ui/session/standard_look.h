#pragma once

class QApplication;
class QFont;
class QPalette;

// The desktop look that the windows are designed for: the standard scheme
// (black text on a light grey dialog face, white edit fields) and the
// standard dialog font that every control without a font of its own uses.
//
// The design's face, "MS Sans Serif", is not on a Linux desktop, and the
// usual default font there is wider: the captions would no longer fit their
// labels and buttons. Liberation Sans has the metrics of the common Windows
// sans serif and fits every caption at 8 points, at 96 and at 120 dpi.
inline constexpr const char* StandardFontFace = "Liberation Sans";
inline constexpr double StandardFontPoints = 8.0;

QFont standardDialogFont();
QPalette standardPalette();

// Applies the look to the whole application: style, palette, the standard
// font, and the design's face names mapped to fonts that are installed.
void applyStandardLook(QApplication& application);
