#include "starfield.h"

#include "prng.h"

namespace artgen {

namespace {

constexpr std::uint64_t starSeed = 0x4f72766e57696e31ULL;
constexpr int starCount = 420;

// The tint of a star from its temperature class: most are white, some
// bluish, some yellow or orange.
Colour starTint(double pick)
{
    if (pick < 0.18)
        return {0.75, 0.85, 1.00};
    if (pick < 0.70)
        return {1.00, 1.00, 1.00};
    if (pick < 0.90)
        return {1.00, 0.93, 0.78};
    return {1.00, 0.78, 0.58};
}

} // namespace

std::vector<Colour> drawStarfield(int width, int height)
{
    std::vector<Colour> light(std::size_t(width) * height);
    Prng rng(starSeed);
    for (int i = 0; i < starCount; ++i) {
        const double x = rng.uniform() * width;
        const double y = rng.uniform() * height;
        // Many faint stars, few bright ones.
        const double u = rng.uniform();
        const double brightness = 0.03 + 1.2 * u * u * u * u * u * u * u;
        const Colour c = starTint(rng.uniform()) * brightness;
        // A small Gaussian-like spot; brighter stars spread a little wider.
        const double spread = 0.38 + 0.25 * brightness;
        const int x0 = int(dmath::floor(x)) - 2, y0 = int(dmath::floor(y)) - 2;
        double weights[5][5];
        double total = 0.0;
        for (int dy = 0; dy < 5; ++dy) {
            for (int dx = 0; dx < 5; ++dx) {
                const double px = x0 + dx + 0.5 - x, py = y0 + dy + 0.5 - y;
                const double w = dmath::exp(-(px * px + py * py) / (2.0 * spread * spread));
                weights[dy][dx] = w;
                total += w;
            }
        }
        for (int dy = 0; dy < 5; ++dy) {
            for (int dx = 0; dx < 5; ++dx) {
                const int px = x0 + dx, py = y0 + dy;
                if (px < 0 || py < 0 || px >= width || py >= height)
                    continue;
                light[std::size_t(py) * width + px] += c * (weights[dy][dx] / total * 1.6);
            }
        }
    }
    return light;
}

} // namespace artgen
