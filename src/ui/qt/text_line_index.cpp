/*
 * Splits a text into lines and converts between character positions and x positions within a line.
 * build() makes one pass that notes line starts, the widest line and, every Spacing characters,
 * the x reached; the queries resume from such a checkpoint instead of measuring a long line from
 * its start. They need a build() first, and glyphs with the same widths as it used.
 */
#include "ui/qt/text_line_index.h"

#include <algorithm>

void TextLineIndex::build(QStringView text, GlyphTable& glyphs)
{
    text_ = text;
    // Even an empty text has one line, starting at 0.
    starts_ = {0};
    checkpoints_.assign(std::size_t(text.size() / Spacing + 1), 0.0);
    widest_ = 0;

    // This pass touches every character of what may be a large document:
    // ordinary characters take one table look-up; line ends, tabs and
    // characters not measured yet take the slow way.
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qint32* widths = glyphs.widths();
    const qsizetype size = text.size();
    TextUnits x = 0;
    for (qsizetype block = 0; block < size; block += Spacing) {
        // Counted from the start of the line that holds this character, not from the start of the
        // text.
        checkpoints_[std::size_t(block / Spacing)] = x;
        const qsizetype blockEnd = std::min(size, block + Spacing);
        for (qsizetype i = block; i < blockEnd; ++i) {
            const char16_t unit = units[i];
            const qint32 width = widths[unit];
            if (unit > u'\r' && width >= 0) {
                x += width;
                continue;
            }
            // CR LF is a single break and the CR adds no width: "a\r\nb" has starts 0 and 3. A
            // lone CR breaks the line below.
            if (unit == u'\r' && i + 1 < size && units[i + 1] == u'\n')
                continue; // the LF ends the line
            if (unit == u'\n' || unit == u'\r') {
                widest_ = std::max(widest_, x);
                starts_.push_back(i + 1);
                x = 0;
                continue;
            }
            x = glyphs.advance(unit, x);
        }
    }
    // The last line has no break to record its width.
    widest_ = std::max(widest_, x);
}

qsizetype TextLineIndex::lineEnd(qsizetype line) const
{
    if (line + 1 >= lineCount())
        return text_.size();
    const qsizetype start = lineStart(line);
    qsizetype end = lineStart(line + 1) - 1; // the break's last character
    // For "a\r\nb", end steps from 2 to 1. The check against start also keeps a leading LF from
    // reading before the text.
    if (text_[end] == u'\n' && end > start && text_[end - 1] == u'\r')
        --end;
    return end;
}

qsizetype TextLineIndex::lineOf(qsizetype position) const
{
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), position);
    return qsizetype(next - starts_.begin()) - 1;
}

TextUnits TextLineIndex::xOf(qsizetype line, qsizetype position, GlyphTable& glyphs) const
{
    const qsizetype start = lineStart(line);
    qsizetype from = position / Spacing * Spacing;
    TextUnits x = 0;
    // A checkpoint before the line's start belongs to an earlier line. Were Spacing 4 and start 6,
    // position 10 would resume at 8, but position 7 would be measured from 6.
    if (from > start)
        x = checkpoints_[std::size_t(from / Spacing)];
    else
        from = start;
    for (qsizetype i = from; i < position; ++i)
        x = glyphs.advance(text_[i].unicode(), x);
    return x;
}

qsizetype TextLineIndex::characterAt(qsizetype line, TextUnits x, GlyphTable& glyphs, TextUnits* left) const
{
    const qsizetype start = lineStart(line);
    const qsizetype end = lineEnd(line);
    // The last checkpoint inside the line at or left of x; positions only
    // grow along a line, so a binary search finds it.
    const std::size_t firstInLine = std::size_t(start / Spacing + 1);
    const std::size_t lastInLine = std::size_t(end / Spacing);
    qsizetype from = start;
    TextUnits fromX = 0;
    if (firstInLine <= lastInLine) {
        const auto begin = checkpoints_.begin() + std::ptrdiff_t(firstInLine);
        const auto stop = checkpoints_.begin() + std::ptrdiff_t(lastInLine) + 1;
        const auto after = std::upper_bound(begin, stop, x);
        if (after != begin) {
            from = qsizetype(after - checkpoints_.begin() - 1) * Spacing;
            fromX = *(after - 1);
        }
    }
    for (qsizetype i = from; i < end; ++i) {
        const TextUnits next = glyphs.advance(text_[i].unicode(), fromX);
        // An x exactly on a boundary goes to the character on its right.
        if (next > x) {
            if (left)
                *left = fromX;
            return i;
        }
        fromX = next;
    }
    if (left)
        *left = fromX;
    return end;
}

qsizetype TextLineIndex::boundaryAt(qsizetype line, TextUnits x, GlyphTable& glyphs) const
{
    TextUnits left = 0;
    const qsizetype character = characterAt(line, x, glyphs, &left);
    // Past the last character there is no glyph to halve.
    if (character >= lineEnd(line))
        return character;
    const TextUnits right = glyphs.advance(text_[character].unicode(), left);
    // The nearer edge wins, the left one on a tie: between 10 and 20, 15 gives the left edge and
    // 16 the right.
    return x - left > right - x ? character + 1 : character;
}
