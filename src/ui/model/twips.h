#pragma once

#include <cmath>

// Twips to pixels at a screen's logical resolution: 1440 twips to the
// logical inch, so a pixel is 15 twips at 96 dpi and 12 twips at 120 dpi.
// Each value is rounded to the nearest pixel on its own (halves away from
// zero), so controls of equal size in twips are always equal in pixels.
class TwipsScale {
public:
    explicit TwipsScale(double dotsPerInch) : dpi_(dotsPerInch > 0 ? dotsPerInch : 96.0) {}

    int toPixels(int twips) const { return int(std::lround(twips * dpi_ / 1440.0)); }
    int toTwips(int pixels) const { return int(std::lround(pixels * 1440.0 / dpi_)); }
    double dotsPerInch() const { return dpi_; }

private:
    double dpi_;
};
