#pragma once

#include <QRawFont>

#include <array>

// Horizontal positions and widths of text, in 1/64 of a pixel: whole
// numbers, so that a line's positions add up exactly and quickly however
// long it is.
using TextUnits = qint64;
inline constexpr TextUnits UnitsPerPixel = 64;

inline double toPixels(TextUnits units)
{
    return double(units) / UnitsPerPixel;
}

// The glyph and the advance width of each of the 256 Windows-1252
// characters in one font, looked up once, so that measuring a line is a
// table look-up per byte. Text is laid out one glyph per character,
// without kerning or shaping: right for the Windows-1252 documents the
// program shows, which the standard font covers entirely; a character that
// the font lacks shows as the font's missing-glyph box.
class GlyphTable {
public:
    // `tabColumns` average character widths from one tab stop to the next.
    GlyphTable(const QRawFont& font, double averageCharWidth, int tabColumns);

    const QRawFont& font() const { return font_; }

    TextUnits width(char byte) const { return widths_[quint8(byte)]; }
    quint32 glyph(char byte) const { return glyphs_[quint8(byte)]; }

    // Where the character after `byte` starts, when `byte` starts at `x`
    // (from the start of its line): a tab reaches the next stop.
    TextUnits advance(char byte, TextUnits x) const
    {
        if (byte == '\t')
            return nextTabStop(x);
        return x + width(byte);
    }
    TextUnits nextTabStop(TextUnits x) const { return (x / tabStop_ + 1) * tabStop_; }
    TextUnits tabStop() const { return tabStop_; }

    // The widths by byte for a fast pass over a long text, with -1 for the
    // bytes that take the slow way: tab, CR and LF.
    const std::array<qint32, 256>& passWidths() const { return passWidths_; }

private:
    QRawFont font_;
    TextUnits tabStop_;
    std::array<qint32, 256> widths_{};
    std::array<qint32, 256> passWidths_{};
    std::array<quint32, 256> glyphs_{};
};
