#pragma once

#include "ui/qt/glyph_table.h"

#include <QStringView>

#include <deque>
#include <vector>

// The lines of a plain text and enough of their measurement to draw any
// part of any line without laying out the rest: where each line starts,
// the widest line, and the horizontal position of every 4096th character.
// Finding a character from a position, or a position from a character,
// then costs at most 4096 look-ups, however long the line.
//
// A line ends at CR LF, at LF or at a lone CR; the break itself belongs to
// no line. A text that ends with a break has an empty last line after it.
class TextLineIndex {
public:
    // Indexes `text`, which must outlive the index or the next build.
    void build(QStringView text, GlyphTable& glyphs);

    qsizetype lineCount() const { return qsizetype(starts_.size()); }
    qsizetype lineStart(qsizetype line) const { return starts_[std::size_t(line)]; }
    // Where the line's text ends, before its break.
    qsizetype lineEnd(qsizetype line) const;
    // The line that holds the character at `position` (or the break after it).
    qsizetype lineOf(qsizetype position) const;
    // The widest line.
    TextUnits widest() const { return widest_; }

    // From the line's start to the character at `position`.
    TextUnits xOf(qsizetype line, qsizetype position, GlyphTable& glyphs) const;
    // The character of `line` whose box holds `x`, with the x of its left
    // edge in `left`; the line's end when `x` lies beyond its last one.
    qsizetype characterAt(qsizetype line, TextUnits x, GlyphTable& glyphs, TextUnits* left = nullptr) const;
    // The boundary between characters of `line` nearest to `x`.
    qsizetype boundaryAt(qsizetype line, TextUnits x, GlyphTable& glyphs) const;

private:
    static constexpr qsizetype Spacing = 4096;

    QStringView text_;
    // In blocks, not one array: growing never copies, so a text of nothing
    // but line ends takes no more than its eight bytes a line.
    std::deque<qsizetype> starts_;
    std::vector<TextUnits> checkpoints_; // x of character k * Spacing within its line
    TextUnits widest_ = 0;
};
