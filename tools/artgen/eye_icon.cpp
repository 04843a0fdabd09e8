#include "eye_icon.h"

#include "det_math.h"

#include <functional>
#include <vector>

namespace artgen {

namespace {

// How the eye is laid out in a square of a given size. The eye is symmetric
// about the centre pixel (centre, centre); the last row and column stay
// clear, as in hand-drawn icons of odd width.
struct EyeLayout {
    int centre;            // pixel index of the eye's centre, both axes
    double halfWidth;      // from the centre to the corners of the eye
    double outerHeight;    // the lids' outer edge above the centre
    double outerRoundness; // exponent of the outer edge's superellipse
    double openingHeight;  // the edge of the opening between the lids
    int outline;           // width of the black edges
    double irisRadius;
    double pupilRadius;
};

EyeLayout layoutFor(int size)
{
    if (size >= 32)
        return {15, 15.55, 13.4, 1.8, 8.4, 2, 7.4, 3.2};
    return {7, 7.7, 7.4, 1.7, 4.4, 1, 3.6, 1.2};
}

// Half the height of a lens of two circular arcs through (+-w, 0), at dx.
double lensHalfHeight(double w, double h, double dx)
{
    if (dx < -w || dx > w)
        return -1.0;
    const double radius = (w * w + h * h) / (2.0 * h);
    return dmath::sqrt(radius * radius - dx * dx) - (radius - h);
}

// Inside the superellipse |dx / w|^p + |dy / h|^p <= 1.
bool insideSuperellipse(double w, double h, double p, double dx, double dy)
{
    const double ax = dx < 0 ? -dx / w : dx / w;
    const double ay = dy < 0 ? -dy / h : dy / h;
    const double sx = ax == 0.0 ? 0.0 : dmath::pow(ax, p);
    const double sy = ay == 0.0 ? 0.0 : dmath::pow(ay, p);
    return sx + sy <= 1.0;
}

using Region = std::function<bool(int x, int y)>;

// Distance, in 4-connected steps, from each pixel of a region to the
// nearest pixel outside it; 0 outside.
std::vector<int> stepsToOutside(const Region& inside, int size)
{
    const int far = 1 << 20;
    std::vector<int> d(std::size_t(size) * size, 0);
    auto at = [&](int x, int y) -> int& { return d[std::size_t(y) * size + x]; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            at(x, y) = inside(x, y) ? far : 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (at(x, y) == 0)
                    continue;
                const int nx[] = {x - 1, x + 1, x, x};
                const int ny[] = {y, y, y - 1, y + 1};
                int nearest = far;
                for (int i = 0; i < 4; ++i) {
                    const bool beyond = nx[i] < 0 || ny[i] < 0 || nx[i] >= size || ny[i] >= size;
                    const int n = beyond ? 0 : at(nx[i], ny[i]);
                    nearest = n < nearest ? n : nearest;
                }
                if (nearest + 1 < at(x, y)) {
                    at(x, y) = nearest + 1;
                    changed = true;
                }
            }
        }
    }
    return d;
}

// The colour of a lid pixel, by how far it lies inside the eye's outer edge:
// curved grey lines that follow the lid, lit from above.
Vga lidColour(int stepsIn, bool upper)
{
    const int band = stepsIn % 3;
    if (upper)
        return band == 0 ? Vga::LightGrey : (band == 1 ? Vga::White : Vga::DarkGrey);
    return band == 0 ? Vga::DarkGrey : (band == 1 ? Vga::LightGrey : Vga::White);
}

} // namespace

IconPicture drawEyeIcon(int size)
{
    const EyeLayout l = layoutFor(size);
    const Region eye = [&](int x, int y) {
        return insideSuperellipse(l.halfWidth, l.outerHeight, l.outerRoundness, x - l.centre, y - l.centre);
    };
    const Region opening = [&](int x, int y) {
        const double h = lensHalfHeight(l.halfWidth, l.openingHeight, x - l.centre);
        return h >= 0.0 && y - l.centre >= -h && y - l.centre <= h;
    };
    const std::vector<int> inEye = stepsToOutside(eye, size);
    const std::vector<int> inOpening = stepsToOutside(opening, size);

    IconPicture icon(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::size_t i = std::size_t(y) * size + x;
            if (inEye[i] == 0)
                continue;
            const double dx = x - l.centre;
            const double dy = y - l.centre;
            const double d = dmath::sqrt(dx * dx + dy * dy);

            Vga c;
            if (inEye[i] <= l.outline) {
                c = Vga::Black;
            } else if (inOpening[i] == 0) {
                c = lidColour(inEye[i] - l.outline - 1, dy < 0);
            } else if (inOpening[i] <= l.outline) {
                c = Vga::Black;
            } else if (d <= l.pupilRadius) {
                c = Vga::Black;
            } else if (d <= l.irisRadius - 1.0) {
                c = Vga::DarkBlue;
            } else if (d <= l.irisRadius) {
                c = Vga::Blue;
            } else {
                c = Vga::White;
            }
            icon.set(x, y, c);
        }
    }

    // A catch-light on the iris towards the upper left, where the light
    // comes from.
    const int g = size >= 32 ? 3 : 1;
    icon.set(l.centre - g, l.centre - g, Vga::White);
    if (size >= 32) {
        icon.set(l.centre - g + 1, l.centre - g, Vga::White);
        icon.set(l.centre - g, l.centre - g + 1, Vga::White);
    }
    return icon;
}

} // namespace artgen
