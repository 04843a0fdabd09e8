#pragma once

#include <QRawFont>

#include <vector>

// Horizontal positions and widths of text, in 1/64 of a pixel: whole
// numbers, so that a line's positions add up exactly and quickly however
// long it is.
using TextUnits = qint64;
inline constexpr TextUnits UnitsPerPixel = 64;

inline double toPixels(TextUnits units)
{
    return double(units) / UnitsPerPixel;
}

// The glyph and the advance width of every UTF-16 code unit in one font,
// looked up once per character and then kept, so that measuring a line is
// a table look-up per character. Text is laid out one glyph per code unit,
// without kerning or shaping: right for the Windows-1252 documents the
// program shows, which the standard font covers entirely; a character that
// the font lacks shows as the font's missing-glyph box.
class GlyphTable {
public:
    // `tabColumns` average character widths from one tab stop to the next.
    GlyphTable(const QRawFont& font, double averageCharWidth, int tabColumns);

    const QRawFont& font() const { return font_; }

    TextUnits width(char16_t unit)
    {
        const qint32 known = widths_[unit];
        return known >= 0 ? known : lookUp(unit);
    }
    quint32 glyph(char16_t unit)
    {
        if (widths_[unit] < 0)
            lookUp(unit);
        return glyphs_[unit];
    }

    // Where the character after `unit` starts, when `unit` starts at `x`
    // (from the start of its line): a tab reaches the next stop.
    TextUnits advance(char16_t unit, TextUnits x)
    {
        if (unit == u'\t')
            return nextTabStop(x);
        return x + width(unit);
    }
    TextUnits nextTabStop(TextUnits x) const { return (x / tabStop_ + 1) * tabStop_; }
    TextUnits tabStop() const { return tabStop_; }

    // The widths by code unit, for a fast pass over a long text; an entry
    // below 0 is not looked up yet (width() does it).
    const qint32* widths() const { return widths_.data(); }

private:
    TextUnits lookUp(char16_t unit);

    QRawFont font_;
    TextUnits tabStop_;
    std::vector<qint32> widths_; // < 0: not looked up yet
    std::vector<quint32> glyphs_;
};
