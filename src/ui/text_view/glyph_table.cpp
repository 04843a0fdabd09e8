/*
 * Fills the per-byte glyph and width tables once, in whole units.
 */
#include "ui/text_view/glyph_table.h"

#include "ui/text_view/ansi_characters.h"

#include <QPointF>

#include <algorithm>
#include <cmath>

// The tab stop is at least 1 because nextTabStop() divides by it.
GlyphTable::GlyphTable(const QRawFont& font, double averageCharWidth, int tabColumns)
    : font_(font), tabStop_(std::max<TextUnits>(1, std::llround(averageCharWidth * tabColumns * UnitsPerPixel)))
{
    const std::array<char16_t, 256>& characters = ansiCharacters();
    for (std::size_t byte = 0; byte < characters.size(); ++byte) {
        const QChar character(characters[byte]);
        quint32 glyph = 0;
        int count = 1;
        // Glyph 0 is the font's missing-glyph box.
        if (!font_.glyphIndexesForChars(&character, 1, &glyph, &count) || count != 1)
            glyph = 0;
        QPointF advance;
        font_.advancesForGlyphIndexes(&glyph, &advance, 1);
        glyphs_[byte] = glyph;
        // An advance of 5.34 pixels becomes 342 units. Widths are never negative, which leaves -1
        // free as the marker in passWidths_.
        widths_[byte] = qint32(std::clamp<qint64>(std::llround(advance.x() * UnitsPerPixel), 0, 1 << 20));
        passWidths_[byte] = widths_[byte];
    }
    for (const char slow : {'\t', '\r', '\n'})
        passWidths_[quint8(slow)] = -1;
}
