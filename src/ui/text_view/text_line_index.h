#pragma once

#include "ui/text_view/glyph_table.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <vector>

// The lines of a Windows-1252 text and enough of their measurement to draw
// any part of any line without laying out the rest.
//
// Counting the lines is one fast pass that keeps, for each block of 4096
// bytes, how many line breaks come before it: a line's start is then found
// by a search over the blocks and a scan of one block (the last few blocks
// scanned are kept), and the index takes 16 bytes a block, whatever the
// lines are like. Measuring (the horizontal position of every 4096th
// character, and the widest line) takes a table look-up per byte, so it is
// done in steps: measureSome() goes on from where the last step ended, and
// a position asked for before the steps reach it is measured then.
//
// A line ends at CR LF, at LF or at a lone CR; the break itself belongs to
// no line. A text that ends with a break has an empty last line after it.
class TextLineIndex {
public:
    static constexpr qsizetype Spacing = 4096;

    // Indexes `text`, which must outlive the index or the next build, and
    // starts measuring it afresh.
    void build(QByteArrayView text);

    qsizetype lineCount() const { return breaksBefore_.back() + 1; }
    qsizetype lineStart(qsizetype line) const;
    // Where the line's text ends, before its break.
    qsizetype lineEnd(qsizetype line) const;
    // The line that holds the character at `position` (or the break after it).
    qsizetype lineOf(qsizetype position) const;

    // Starts measuring again from the text's first byte, in new glyphs.
    void restartMeasuring();
    // Measures about `bytes` more of the text; true once all of it is.
    bool measureSome(const GlyphTable& glyphs, qsizetype bytes);
    bool measured() const { return measuredTo_ >= text_.size(); }
    // The widest line measured so far: the widest of all once measured().
    TextUnits widest() const { return std::max(widest_, x_); }

    // From the line's start to the character at `position`.
    TextUnits xOf(qsizetype line, qsizetype position, const GlyphTable& glyphs);
    // The character of `line` whose box holds `x`, with the x of its left
    // edge in `left`; the line's end when `x` lies beyond its last one.
    qsizetype characterAt(qsizetype line, TextUnits x, const GlyphTable& glyphs, TextUnits* left = nullptr);
    // The boundary between characters of `line` nearest to `x`.
    qsizetype boundaryAt(qsizetype line, TextUnits x, const GlyphTable& glyphs);

private:
    // The starts of the lines that begin inside block `block`.
    const std::vector<qsizetype>& startsIn(qsizetype block) const;
    // Measures whole blocks until `position` or the text's end is reached.
    void measureTo(qsizetype position, const GlyphTable& glyphs);
    // How many checkpoints, from the first, are set.
    qsizetype knownCheckpoints() const;
    TextUnits checkpoint(qsizetype index, const GlyphTable& glyphs);

    QByteArrayView text_;
    // breaksBefore_[b]: line breaks before byte b * Spacing; the last entry
    // counts them all.
    std::vector<qsizetype> breaksBefore_{0};
    // The line starts of the blocks last looked at: drawing a page of long
    // lines goes back and forth between the blocks where they end.
    struct CachedBlock {
        qsizetype block = -1;
        std::vector<qsizetype> starts;
    };
    mutable std::array<CachedBlock, 4> cache_;
    mutable std::size_t nextInCache_ = 0;

    // checkpoints_[k]: x of byte k * Spacing within its line, set for every
    // k * Spacing up to measuredTo_, the text's end included.
    std::vector<TextUnits> checkpoints_;
    qsizetype measuredTo_ = 0; // a multiple of Spacing, or the text's end
    TextUnits x_ = 0;          // at measuredTo_
    TextUnits widest_ = 0;
};
