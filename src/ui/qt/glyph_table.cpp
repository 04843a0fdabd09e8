#include "ui/qt/glyph_table.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

namespace {
constexpr std::size_t CodeUnits = 0x10000;
}

GlyphTable::GlyphTable(const QRawFont& font, double averageCharWidth, int tabColumns)
    : font_(font),
      tabStop_(std::max<TextUnits>(1, std::llround(averageCharWidth * tabColumns * UnitsPerPixel))),
      widths_(CodeUnits, -1),
      glyphs_(CodeUnits, 0)
{
}

TextUnits GlyphTable::lookUp(char16_t unit)
{
    quint32 glyph = 0;
    QPointF advance;
    // A lone surrogate has no glyph of its own: it shows as the missing
    // glyph, as any character the font lacks.
    const QChar character(unit);
    int count = 1;
    if (!character.isSurrogate())
        font_.glyphIndexesForChars(&character, 1, &glyph, &count);
    if (count != 1)
        glyph = 0;
    font_.advancesForGlyphIndexes(&glyph, &advance, 1);
    glyphs_[unit] = glyph;
    widths_[unit] = qint32(std::clamp<qint64>(std::llround(advance.x() * UnitsPerPixel), 0, 1 << 20));
    return widths_[unit];
}
