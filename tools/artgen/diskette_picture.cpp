#include "diskette_picture.h"

#include "det_math.h"

#include <array>

namespace artgen {

namespace {

constexpr int width = 23;
constexpr int height = 21;
constexpr int subsamples = 6; // per axis

// The parts of the picture. Each pixel takes the part that covers most of
// it, which keeps the tilted edges crisp, as a drawn icon would be, instead
// of blurring the one-pixel outlines into grey.
enum Part {
    Ground,
    Outline,
    Case,
    Shutter,
    Slot,
    Label,
    LabelLine,
    PartCount
};

Rgb8 colourOf(Part p)
{
    switch (p) {
    case Ground:
        return {255, 255, 255};
    case Outline:
        return {24, 24, 32};
    case Case:
        return {120, 122, 130};
    case Shutter:
        return {206, 206, 210};
    case Slot:
        return {48, 48, 56};
    case Label:
        return {255, 255, 255};
    case LabelLine:
        return {150, 150, 160};
    default:
        return {255, 255, 255};
    }
}

struct Box {
    double left, top, right, bottom;
    bool contains(double u, double v) const { return u >= left && u <= right && v >= top && v <= bottom; }
};

// The diskette in its own square: u to the right, v downwards, side 1.
// The corner at the top right is cut off, as on the real case.
constexpr double chamfer = 0.12;
constexpr Box shutter{0.22, 0.0, 0.74, 0.40};
constexpr Box shutterSlot{0.50, 0.08, 0.66, 0.32};
constexpr Box label{0.14, 0.50, 0.86, 1.0};
constexpr double labelLine = 0.70;

bool insideCase(double u, double v, double grow)
{
    if (u < -grow || v < -grow || u > 1.0 + grow || v > 1.0 + grow)
        return false;
    return (u - v) <= (1.0 - chamfer) + grow * 1.41421356;
}

Part partAt(double u, double v, double line)
{
    if (!insideCase(u, v, line))
        return Ground;
    if (!insideCase(u, v, 0.0))
        return Outline;
    if (shutterSlot.contains(u, v))
        return Slot;
    if (shutter.contains(u, v))
        return Shutter;
    if (label.contains(u, v)) {
        if (v >= labelLine && v <= labelLine + line && u >= label.left + 0.1 && u <= label.right - 0.1)
            return LabelLine;
        return Label;
    }
    return Case;
}

} // namespace

RgbImage drawDiskette()
{
    // The square is turned by a few degrees and centred in the picture.
    const double angle = 10.0 * dmath::pi / 180.0;
    const double side = 15.0; // pixels
    const double ca = dmath::cos(angle);
    const double sa = dmath::sin(angle);
    const double cx = width / 2.0;
    const double cy = height / 2.0 + 0.3;
    const double line = 1.0 / side;

    RgbImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<int, PartCount> votes{};
            for (int sy = 0; sy < subsamples; ++sy) {
                for (int sx = 0; sx < subsamples; ++sx) {
                    const double px = x + (sx + 0.5) / subsamples - cx;
                    const double py = y + (sy + 0.5) / subsamples - cy;
                    // Turn back into the diskette's own square.
                    const double u = (ca * px + sa * py) / side + 0.5;
                    const double v = (-sa * px + ca * py) / side + 0.5;
                    ++votes[std::size_t(partAt(u, v, line))];
                }
            }
            // Ties go to the earlier part in the list, the outline before the fill.
            std::size_t best = 0;
            for (std::size_t p = 1; p < votes.size(); ++p)
                if (votes[p] > votes[best])
                    best = p;
            image.at(x, y) = colourOf(Part(best));
        }
    }
    return image;
}

} // namespace artgen
