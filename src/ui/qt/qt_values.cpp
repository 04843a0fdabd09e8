/*
 * Converts the values of a window definition into Qt's strings, colours, fonts and palettes.
 */
#include "ui/qt/qt_values.h"

#include "cd/ansi_text.h"

#include <QWidget>

QString fromBytes(std::string_view text)
{
    return ansiToDisplay(QByteArrayView(text.data(), qsizetype(text.size())));
}

QString resourcePath(std::string_view path)
{
    return QString::fromLatin1(path.data(), qsizetype(path.size()));
}

QColor toQColor(Colour colour)
{
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QFont toQFont(const FontDef& font)
{
    QFont result(fromBytes(font.face));
    result.setPointSizeF(font.points);
    result.setWeight(QFont::Weight(font.weight));
    result.setItalic(font.italic);
    result.setStyleHint(QFont::SansSerif);
    return result;
}

void setColour(QWidget* widget, QPalette::ColorRole role, Colour colour)
{
    // Changing a copy of the current palette keeps the colours already set for other roles.
    QPalette palette = widget->palette();
    palette.setColor(role, toQColor(colour));
    widget->setPalette(palette);
}
