/*
 * Reduces a true-colour picture to an indexed one with a fixed number of palette entries. The
 * first stages work on the list of distinct colours and their counts: a median cut picks the
 * palette and a few rounds of averaging improve it. Dithering then gives each pixel an index, and
 * the last two stages change palette and indices together so that they keep matching. Indices are
 * single bytes, so the palette can hold at most 256 entries. A picture without enough distinct
 * colours ends in an exception.
 */
#include "colour_quantizer.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace artgen {

namespace {

// Differences in green show most, in blue least.
constexpr int weightR = 3, weightG = 4, weightB = 2;

// Packs a colour into 24 bits, red highest. Equal colours get equal keys, and each key is below 1
// << 24, the size of the tables in NearestCache.
std::uint32_t key(Rgb8 c)
{
    return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
}

Rgb8 fromKey(std::uint32_t k)
{
    return {std::uint8_t(k >> 16), std::uint8_t(k >> 8), std::uint8_t(k)};
}

// Weighted squared distance, good for comparing only, so no root is taken. A difference of 10
// costs 400 in green but 200 in blue. For levels from 0 to 255 the largest result is 9 * 255 * 255
// = 585225, well within an int.
int distance(int r, int g, int b, Rgb8 p)
{
    const int dr = r - p.r, dg = g - p.g, db = b - p.b;
    return weightR * dr * dr + weightG * dg * dg + weightB * db * db;
}

struct WeightedColour {
    Rgb8 colour;
    std::uint32_t count;
};

// The picture's distinct colours with how often each occurs, in key order.
std::vector<WeightedColour> histogram(const RgbImage& image)
{
    std::vector<std::uint32_t> keys;
    keys.reserve(image.pixels.size());
    for (const Rgb8& p : image.pixels)
        keys.push_back(key(p));
    std::sort(keys.begin(), keys.end());
    std::vector<WeightedColour> out;
    // Each pass consumes one run of equal keys: the sorted keys 5, 5, 9 give counts of 2 and 1.
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t j = i;
        while (j < keys.size() && keys[j] == keys[i])
            ++j;
        out.push_back({fromKey(keys[i]), std::uint32_t(j - i)});
        i = j;
    }
    return out;
}

int channel(Rgb8 c, int axis)
{
    return axis == 0 ? c.r : (axis == 1 ? c.g : c.b);
}

int axisWeight(int axis)
{
    return axis == 0 ? weightR : (axis == 1 ? weightG : weightB);
}

// A box of the median cut: a range of the colour list.
struct Box {
    std::size_t begin, end;
    double error = 0.0; // weighted squared spread around the mean
    int axis = 0;       // the axis with the largest spread
};

void measure(const std::vector<WeightedColour>& colours, Box& box)
{
    double n = 0.0, sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i) {
        const double w = colours[i].count;
        n += w;
        for (int a = 0; a < 3; ++a) {
            const double v = channel(colours[i].colour, a);
            sum[a] += w * v;
            sq[a] += w * v * v;
        }
    }
    box.error = 0.0;
    double widest = -1.0;
    for (int a = 0; a < 3; ++a) {
        // The sum of squared deviations, computed without a second pass over the colours. Green
        // levels 10 and 20, once each, give 500 - 30 * 30 / 2 = 50, times the weight 4 is 200.
        const double spread = axisWeight(a) * (sq[a] - sum[a] * sum[a] / n);
        box.error += spread;
        if (spread > widest) {
            widest = spread;
            box.axis = a;
        }
    }
    // A single colour cannot be split. The exact zero keeps a rounding residue from making
    // medianCut choose such a box.
    if (box.end - box.begin < 2)
        box.error = 0.0;
}

// The boxes always divide the whole list between them without overlap. Works on its own copy of
// the list, since splitting reorders it, and needs at least one colour. Returns fewer than count
// entries when no box with any spread is left.
std::vector<Rgb8> medianCut(std::vector<WeightedColour> colours, int count)
{
    std::vector<Box> boxes{{0, colours.size()}};
    measure(colours, boxes[0]);
    while (int(boxes.size()) < count) {
        std::size_t worst = 0;
        for (std::size_t i = 1; i < boxes.size(); ++i)
            if (boxes[i].error > boxes[worst].error)
                worst = i;
        Box box = boxes[worst];
        if (box.error <= 0.0)
            break;
        const int axis = box.axis;
        // Sorts only this box's range, so the ranges of the other boxes stay valid. The stable
        // sort leaves colours with equal levels in their earlier order, which makes the split the
        // same with every standard library.
        std::stable_sort(colours.begin() + std::ptrdiff_t(box.begin), colours.begin() + std::ptrdiff_t(box.end),
                         [axis](const WeightedColour& a, const WeightedColour& b) {
                             return channel(a.colour, axis) < channel(b.colour, axis);
                         });
        // Split at the weighted median along that axis, keeping both halves
        // non-empty.
        std::uint64_t total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i)
            total += colours[i].count;
        std::uint64_t running = 0;
        std::size_t split = box.begin + 1;
        // Counts of 5, 1, 2 split after the first colour, as 2 * 5 >= 8. Counts of 1, 1, 6 never
        // reach half before the loop ends, so the split falls before the last colour, which the
        // upper half keeps.
        for (std::size_t i = box.begin; i < box.end - 1; ++i) {
            running += colours[i].count;
            split = i + 1;
            if (2 * running >= total)
                break;
        }
        Box low{box.begin, split}, high{split, box.end};
        measure(colours, low);
        measure(colours, high);
        boxes[worst] = low;
        boxes.push_back(high);
    }
    std::vector<Rgb8> palette;
    for (const Box& box : boxes) {
        double n = 0.0, sum[3] = {0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i) {
            n += colours[i].count;
            for (int a = 0; a < 3; ++a)
                sum[a] += double(colours[i].count) * channel(colours[i].colour, a);
        }
        // The cast truncates, so adding 0.5 rounds to the nearest level. A mean of 255 gives 255.5
        // and still fits.
        palette.push_back(
            {std::uint8_t(sum[0] / n + 0.5), std::uint8_t(sum[1] / n + 0.5), std::uint8_t(sum[2] / n + 0.5)});
    }
    return palette;
}

// Linear search; on a tie the earliest entry wins. The palette must not be empty.
std::size_t nearest(const std::vector<Rgb8>& palette, int r, int g, int b)
{
    std::size_t best = 0;
    int bestDistance = distance(r, g, b, palette[0]);
    for (std::size_t i = 1; i < palette.size(); ++i) {
        const int d = distance(r, g, b, palette[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Moves each entry to the mean of the colours nearest to it.
void refine(std::vector<Rgb8>& palette, const std::vector<WeightedColour>& colours, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> sum(palette.size() * 3, 0.0), n(palette.size(), 0.0);
        for (const WeightedColour& c : colours) {
            const std::size_t i = nearest(palette, c.colour.r, c.colour.g, c.colour.b);
            n[i] += c.count;
            sum[3 * i] += double(c.count) * c.colour.r;
            sum[3 * i + 1] += double(c.count) * c.colour.g;
            sum[3 * i + 2] += double(c.count) * c.colour.b;
        }
        // Entries move only after all colours are assigned, so a round compares against one fixed
        // palette. An entry that attracted no colour stays where it is, which also avoids a
        // division by zero.
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (n[i] > 0.0)
                palette[i] = {std::uint8_t(sum[3 * i] / n[i] + 0.5), std::uint8_t(sum[3 * i + 1] / n[i] + 0.5),
                              std::uint8_t(sum[3 * i + 2] / n[i] + 0.5)};
    }
}

// Nearest palette entry for any colour, remembered once found: the dithered
// colours repeat a lot, the black sky most of all.
class NearestCache {
public:
    // One slot for each possible 24-bit key, so a lookup needs no hashing, at the price of 16 MiB
    // for the indices plus the flags.
    explicit NearestCache(const std::vector<Rgb8>& palette)
        : palette_(palette), known_(1u << 24, false), index_(1u << 24, 0)
    {
    }

    // The levels must lie in 0 to 255, because the key keeps only their low eight bits; dither
    // clamps them first.
    std::uint8_t lookup(int r, int g, int b)
    {
        const std::uint32_t k = key({std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)});
        if (!known_[k]) {
            index_[k] = std::uint8_t(nearest(palette_, r, g, b));
            known_[k] = true;
        }
        return index_[k];
    }

private:
    // Held by reference: the palette must outlive the cache and stay unchanged, or remembered
    // indices would be out of date.
    const std::vector<Rgb8>& palette_;
    std::vector<bool> known_;
    std::vector<std::uint8_t> index_;
};

// Floyd-Steinberg, left to right and right to left on alternate rows, with
// the errors kept in sixteenths of a level.
void dither(const RgbImage& image, IndexedImage& out)
{
    const int w = image.width, h = image.height;
    NearestCache cache(out.palette);
    // Pixel x uses slot x + 1. The spare slot at each end takes the error pushed past the
    // picture's sides, which is never read, so the loop needs no edge tests.
    std::vector<int> errThis(std::size_t(w + 2) * 3, 0), errNext(std::size_t(w + 2) * 3, 0);
    for (int y = 0; y < h; ++y) {
        const bool leftToRight = y % 2 == 0;
        // After the swap this buffer still holds the errors of the row just finished.
        std::fill(errNext.begin(), errNext.end(), 0);
        for (int step = 0; step < w; ++step) {
            const int x = leftToRight ? step : w - 1 - step;
            const int dir = leftToRight ? 1 : -1;
            const Rgb8 p = image.at(x, y);
            int want[3];
            for (int a = 0; a < 3; ++a) {
                const int e = errThis[std::size_t(x + 1) * 3 + a];
                // Rounds sixteenths to the nearest level, the same way for both signs: 24 gives 2
                // and -24 gives -2. Plain integer division would pull both towards zero.
                const int v = channel(p, a) + (e >= 0 ? (e + 8) / 16 : -((-e + 8) / 16));
                want[a] = std::clamp(v, 0, 255);
            }
            const std::uint8_t index = cache.lookup(want[0], want[1], want[2]);
            out.at(x, y) = index;
            const Rgb8 got = out.palette[index];
            for (int a = 0; a < 3; ++a) {
                // Measured from the clamped value, so what the clamp cut off is not carried on to
                // the neighbours.
                const int err = want[a] - channel(got, a);
                // The shares 7, 3, 5 and 1 add up to 16, so the full error is handed on without
                // rounding. Using dir mirrors the pattern on rows that run right to left.
                errThis[std::size_t(x + 1 + dir) * 3 + a] += err * 7;
                errNext[std::size_t(x + 1 - dir) * 3 + a] += err * 3;
                errNext[std::size_t(x + 1) * 3 + a] += err * 5;
                errNext[std::size_t(x + 1 + dir) * 3 + a] += err * 1;
            }
        }
        std::swap(errThis, errNext);
    }
}

// Gives every unused entry to the pixel whose colour its current entry
// matches worst (among entries used more than once), so that no entry is
// wasted and the worst mismatches improve.
void useEveryEntry(const RgbImage& image, IndexedImage& out)
{
    std::vector<std::uint32_t> uses(out.palette.size(), 0);
    for (std::uint8_t i : out.indices)
        ++uses[i];
    // Entries with the same colour as an earlier one count as unused.
    for (std::size_t i = 0; i < out.palette.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (out.palette[i] == out.palette[j] && uses[i] > 0) {
                // The earliest entry of the same colour takes over all the pixels. The count of
                // entry i is then zero, so later values of j skip it.
                for (std::uint8_t& px : out.indices)
                    if (px == i)
                        px = std::uint8_t(j);
                uses[j] += uses[i];
                uses[i] = 0;
            }
    for (std::size_t entry = 0; entry < out.palette.size(); ++entry) {
        if (uses[entry] > 0)
            continue;
        std::size_t worstPixel = 0;
        int worstDistance = -1;
        for (std::size_t px = 0; px < out.indices.size(); ++px) {
            const Rgb8 c = image.pixels[px];
            const std::uint8_t current = out.indices[px];
            // Taking the only pixel of an entry would leave that entry unused in turn.
            if (uses[current] < 2)
                continue;
            const int d = distance(c.r, c.g, c.b, out.palette[current]);
            // A colour already in the palette would only create another duplicate.
            bool taken = false;
            for (const Rgb8& e : out.palette)
                taken = taken || e == c;
            if (!taken && d > worstDistance) {
                worstDistance = d;
                worstPixel = px;
            }
        }
        // No pixel qualified: each has its exact colour in the palette already or is the only user
        // of its entry.
        if (worstDistance < 0)
            throw std::runtime_error("too few distinct colours to fill the palette");
        // The old entry's count must drop before the pixel's index is overwritten.
        --uses[out.indices[worstPixel]];
        out.palette[entry] = image.pixels[worstPixel];
        out.indices[worstPixel] = std::uint8_t(entry);
        uses[entry] = 1;
    }
}

// Orders the palette from dark to light, which keeps the file tidy and
// makes it easier to inspect; ties are broken by the colour itself.
void sortPalette(IndexedImage& out)
{
    std::vector<std::size_t> order(out.palette.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Whole-number weights that add up to 1000 keep the comparison exact, with results from 0 to
    // 255000.
    auto luma = [&](std::size_t i) {
        const Rgb8 c = out.palette[i];
        return 299 * c.r + 587 * c.g + 114 * c.b;
    };
    // The entries all differ by now, so the key settles every tie and the order does not depend on
    // how the library sorts.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (luma(a) != luma(b))
            return luma(a) < luma(b);
        return key(out.palette[a]) < key(out.palette[b]);
    });
    std::vector<std::uint8_t> newIndex(order.size());
    std::vector<Rgb8> palette(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Maps old positions to new ones: if order[0] is 5, pixels that held 5 get 0.
        newIndex[order[i]] = std::uint8_t(i);
        palette[i] = out.palette[order[i]];
    }
    out.palette = palette;
    for (std::uint8_t& px : out.indices)
        px = newIndex[px];
}

} // namespace

// The number of colours must be from 1 to 256. Unused entries can only be found once dithering has
// set the indices, and sorting comes last because the stage before it still replaces palette
// entries.
IndexedImage quantize(const RgbImage& image, int colours)
{
    const std::vector<WeightedColour> hist = histogram(image);
    IndexedImage out(image.width, image.height);
    out.palette = medianCut(hist, colours);
    refine(out.palette, hist, 4);
    out.palette.resize(std::size_t(colours)); // a picture with too few colours gets black entries, then fails below
    dither(image, out);
    useEveryEntry(image, out);
    sortPalette(out);
    return out;
}

} // namespace artgen
