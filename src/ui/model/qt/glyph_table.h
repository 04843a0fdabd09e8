#pragma once

#include <QRawFont>

#include <vector>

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

    double width(char16_t unit)
    {
        const float known = widths_[unit];
        return known >= 0 ? known : lookUp(unit);
    }
    quint32 glyph(char16_t unit)
    {
        if (widths_[unit] < 0)
            lookUp(unit);
        return glyphs_[unit];
    }

    // Where the character after `unit` starts, when `unit` starts at `x`
    // (pixels from the start of its line): a tab reaches the next stop.
    double advance(char16_t unit, double x)
    {
        if (unit == u'\t')
            return nextTabStop(x);
        return x + width(unit);
    }
    double nextTabStop(double x) const;
    double tabStop() const { return tabStop_; }

private:
    double lookUp(char16_t unit);

    QRawFont font_;
    double tabStop_;
    std::vector<float> widths_;   // < 0: not looked up yet
    std::vector<quint32> glyphs_;
};
