#pragma once

#include "ui/model/window_definition.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <string_view>

class QWidget;

// A definition's values as Qt takes them.

// A caption or name of a definition (Windows-1252) as display text.
QString fromBytes(std::string_view text);
// The path of a picture supplied with the program.
QString resourcePath(std::string_view path);
QColor toQColor(Colour colour);
QFont toQFont(const FontDef& font);
void setColour(QWidget* widget, QPalette::ColorRole role, Colour colour);
