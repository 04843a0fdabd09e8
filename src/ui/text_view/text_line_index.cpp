/*
 * Finds lines and horizontal positions in a text from one summary entry per block. build() counts
 * the breaks and restarts the measuring; line look-ups search those counts, then scan the block
 * they land in. Horizontal look-ups add up widths from a nearby checkpoint, and run the measuring
 * pass further when it is not set yet. They need the glyphs that pass used, so new glyphs call for
 * restartMeasuring() first. Even the const look-ups write to the shared block cache.
 */
#include "ui/text_view/text_line_index.h"

#include "ui/text_view/line_break_count.h"

void TextLineIndex::build(QByteArrayView text)
{
    text_ = text;
    const qsizetype size = text.size();
    // Rounded up: 5000 bytes make 2 blocks and 3 entries. An empty text makes the single entry 0,
    // so lineCount() is 1.
    const qsizetype blocks = (size + Spacing - 1) / Spacing;
    breaksBefore_.assign(std::size_t(blocks + 1), 0);
    qsizetype breaks = 0;
    for (qsizetype block = 0; block < blocks; ++block) {
        breaksBefore_[std::size_t(block)] = breaks;
        const qsizetype from = block * Spacing;
        breaks += countLineBreaks(text, from, std::min(size, from + Spacing));
    }
    breaksBefore_.back() = breaks;
    // Cached starts are keyed by block number alone: the previous text's would be taken for this
    // one's.
    cache_ = {};
    restartMeasuring();
}

// A start is listed under the block of the break before it, so the last one may be the next
// block's first byte. The reference points into the cache and holds until its slot is refilled.
const std::vector<qsizetype>& TextLineIndex::startsIn(qsizetype block) const
{
    static const std::vector<qsizetype> none;
    if (breaksBefore_[std::size_t(block)] == breaksBefore_[std::size_t(block + 1)])
        return none;
    for (const CachedBlock& cached : cache_)
        if (cached.block == block)
            return cached.starts;
    CachedBlock& cached = cache_[nextInCache_];
    nextInCache_ = (nextInCache_ + 1) % cache_.size();
    cached.block = block;
    cached.starts.clear();
    const qsizetype end = std::min(text_.size(), (block + 1) * Spacing);
    for (qsizetype i = block * Spacing; i < end; ++i)
        if ((text_[i] == '\n' || text_[i] == '\r') && isLineBreakAt(text_, i))
            cached.starts.push_back(i + 1);
    return cached.starts;
}

qsizetype TextLineIndex::lineStart(qsizetype line) const
{
    if (line <= 0)
        return 0;
    // The block that holds this line's break before it: the last one with
    // fewer breaks before it than the line's number.
    const auto after = std::upper_bound(breaksBefore_.begin(), breaksBefore_.end(), line - 1);
    const qsizetype block = qsizetype(after - breaksBefore_.begin()) - 1;
    return startsIn(block)[std::size_t(line - 1 - breaksBefore_[std::size_t(block)])];
}

qsizetype TextLineIndex::lineEnd(qsizetype line) const
{
    if (line + 1 >= lineCount())
        return text_.size();
    const qsizetype start = lineStart(line);
    qsizetype end = lineStart(line + 1) - 1; // the break's last character
    // For a text that begins with LF, `end > start` prevents a read at -1.
    if (text_[end] == '\n' && end > start && text_[end - 1] == '\r')
        --end;
    return end;
}

qsizetype TextLineIndex::lineOf(qsizetype position) const
{
    const qsizetype block = position / Spacing;
    // A text's end on a block boundary has no block of its own; it lies on the last line.
    if (block + 1 >= qsizetype(breaksBefore_.size()))
        return breaksBefore_.back();
    const std::vector<qsizetype>& starts = startsIn(block);
    const auto after = std::upper_bound(starts.begin(), starts.end(), position);
    return breaksBefore_[std::size_t(block)] + qsizetype(after - starts.begin());
}

void TextLineIndex::restartMeasuring()
{
    checkpoints_.assign(std::size_t(text_.size() / Spacing + 1), 0);
    measuredTo_ = 0;
    x_ = 0;
    widest_ = 0;
}

bool TextLineIndex::measureSome(const GlyphTable& glyphs, qsizetype bytes)
{
    measureTo(measuredTo_ + std::max<qsizetype>(1, bytes), glyphs);
    return measured();
}

void TextLineIndex::measureTo(qsizetype position, const GlyphTable& glyphs)
{
    // This pass touches every byte of what may be a large document:
    // ordinary characters take one table look-up; line ends and tabs take
    // the slow way.
    const qsizetype size = text_.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const std::array<qint32, 256>& widths = glyphs.passWidths();
    TextUnits x = x_;
    while (measuredTo_ < std::min(position, size)) {
        const qsizetype block = measuredTo_;
        checkpoints_[std::size_t(block / Spacing)] = x;
        const qsizetype blockEnd = std::min(size, block + Spacing);
        for (qsizetype i = block; i < blockEnd; ++i) {
            const unsigned char byte = bytes[i];
            const qint32 width = widths[byte];
            if (width >= 0) {
                x += width;
                continue;
            }
            if (byte == '\t') {
                x = glyphs.nextTabStop(x);
                continue;
            }
            if (byte == '\r' && i + 1 < size && bytes[i + 1] == '\n')
                continue; // the LF ends the line
            // Whatever else has a negative width counts as a line end here.
            widest_ = std::max(widest_, x);
            x = 0;
        }
        measuredTo_ = blockEnd;
    }
    // A text of a whole number of blocks has a checkpoint at its very end,
    // where its last line may end: it is the x of that line's end.
    if (measuredTo_ == size && size % Spacing == 0)
        checkpoints_.back() = x;
    x_ = x;
}

qsizetype TextLineIndex::knownCheckpoints() const
{
    if (measured())
        return qsizetype(checkpoints_.size());
    // After 8192 bytes, checkpoints 0 and 1 are set; 2 is written when its block is begun.
    return (measuredTo_ + Spacing - 1) / Spacing;
}

TextUnits TextLineIndex::checkpoint(qsizetype index, const GlyphTable& glyphs)
{
    // The extra byte makes the pass begin the checkpoint's block; without it the entry could stay
    // unset.
    if (index >= knownCheckpoints())
        measureTo(index * Spacing + 1, glyphs);
    return checkpoints_[std::size_t(index)];
}

TextUnits TextLineIndex::xOf(qsizetype line, qsizetype position, const GlyphTable& glyphs)
{
    const qsizetype start = lineStart(line);
    qsizetype from = position / Spacing * Spacing;
    TextUnits x = 0;
    // In a line from 100, position 10000 starts at checkpoint 2 (byte 8192) and adds 1808
    // advances.
    if (from > start)
        x = checkpoint(from / Spacing, glyphs);
    else
        from = start;
    for (qsizetype i = from; i < position; ++i)
        x = glyphs.advance(text_[i], x);
    return x;
}

qsizetype TextLineIndex::characterAt(qsizetype line, TextUnits x, const GlyphTable& glyphs, TextUnits* left)
{
    const qsizetype start = lineStart(line);
    const qsizetype end = lineEnd(line);
    // The last checkpoint inside the line at or left of x; positions only
    // grow along a line, so a binary search finds it, once the checkpoints
    // are known up to one beyond x or to the line's end.
    const qsizetype firstInLine = start / Spacing + 1;
    const qsizetype lastInLine = end / Spacing;
    qsizetype from = start;
    TextUnits fromX = 0;
    if (firstInLine <= lastInLine && x > 0) {
        // Until a checkpoint inside the line is known, the last known one lies at or before its
        // start and says nothing about x. Each turn measures one more block.
        while (knownCheckpoints() <= lastInLine
               && (knownCheckpoints() <= firstInLine || checkpoints_[std::size_t(knownCheckpoints() - 1)] <= x))
            measureTo(measuredTo_ + 1, glyphs);
        const auto begin = checkpoints_.begin() + std::ptrdiff_t(firstInLine);
        // Entries not yet set are 0 and would break the ascending order the search needs.
        const auto stop = checkpoints_.begin() + std::ptrdiff_t(std::min(lastInLine + 1, knownCheckpoints()));
        const auto after = std::upper_bound(begin, stop, x);
        if (after != begin) {
            from = qsizetype(after - checkpoints_.begin() - 1) * Spacing;
            fromX = *(after - 1);
        }
    }
    for (qsizetype i = from; i < end; ++i) {
        const TextUnits next = glyphs.advance(text_[i], fromX);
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

qsizetype TextLineIndex::boundaryAt(qsizetype line, TextUnits x, const GlyphTable& glyphs)
{
    TextUnits left = 0;
    const qsizetype character = characterAt(line, x, glyphs, &left);
    if (character >= lineEnd(line))
        return character;
    const TextUnits right = glyphs.advance(text_[character], left);
    // Between edges 100 and 110, 106 gives the boundary after the character (6 > 4); 105 is a tie
    // and gives the one before.
    return x - left > right - x ? character + 1 : character;
}
