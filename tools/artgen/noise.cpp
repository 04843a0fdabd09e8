/*
 * Computes repeatable noise by hashing the integer lattice points around a position into gradient
 * directions and blending their contributions. The two fractal sums call the single-octave
 * function at rising frequency and falling amplitude, then divide by the total amplitude. Nothing
 * is stored between calls, so a result depends only on the arguments.
 */
#include "noise.h"

namespace artgen {

namespace {

std::uint32_t hash3(std::int64_t x, std::int64_t y, std::int64_t z, std::uint32_t seed)
{
    // Each coordinate is mixed in after the previous one has been scrambled, so swapping x and y
    // changes the hash. Negative coordinates wrap to large unsigned values, which is well defined.
    std::uint64_t h = seed * 0x9e3779b97f4a7c15ULL;
    h ^= static_cast<std::uint64_t>(x) * 0xc2b2ae3d27d4eb4fULL;
    h = (h ^ (h >> 29)) * 0xbf58476d1ce4e5b9ULL;
    h ^= static_cast<std::uint64_t>(y) * 0x165667b19e3779f9ULL;
    h = (h ^ (h >> 32)) * 0x94d049bb133111ebULL;
    h ^= static_cast<std::uint64_t>(z) * 0x27d4eb2f165667c5ULL;
    h = (h ^ (h >> 31)) * 0xbf58476d1ce4e5b9ULL;
    return static_cast<std::uint32_t>(h >> 32);
}

// The twelve edge directions of a cube, as in improved Perlin noise.
double gradientDot(std::uint32_t h, double x, double y, double z)
{
    switch (h % 12) {
    case 0:
        return x + y;
    case 1:
        return -x + y;
    case 2:
        return x - y;
    case 3:
        return -x - y;
    case 4:
        return x + z;
    case 5:
        return -x + z;
    case 6:
        return x - z;
    case 7:
        return -x - z;
    case 8:
        return y + z;
    case 9:
        return -y + z;
    case 10:
        return y - z;
    default:
        return -y - z;
    }
}

double fade(double t)
{
    // Rises from 0 to 1 with zero first and second derivatives at both ends, so neighbouring cells
    // join without visible creases; the midpoint 0.5 maps to 0.5.
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

} // namespace

double gradientNoise(const Vec3& p, std::uint32_t seed)
{
    // Floor, not truncation, keeps the fractions in 0..1 for negative input too: -0.25 lies in
    // cell -1 at fraction 0.75.
    const double fx = dmath::floor(p.x), fy = dmath::floor(p.y), fz = dmath::floor(p.z);
    const auto ix = static_cast<std::int64_t>(fx);
    const auto iy = static_cast<std::int64_t>(fy);
    const auto iz = static_cast<std::int64_t>(fz);
    const double x = p.x - fx, y = p.y - fy, z = p.z - fz;
    const double u = fade(x), v = fade(y), w = fade(z);

    double corners[8];
    for (int c = 0; c < 8; ++c) {
        // The bits of c select the corner: c = 5 is binary 101, so dx = 1, dy = 0, dz = 1. The
        // blends below rely on this order, pairing corners that differ only in x first, then y,
        // then z.
        const int dx = c & 1, dy = (c >> 1) & 1, dz = (c >> 2) & 1;
        corners[c] = gradientDot(hash3(ix + dx, iy + dy, iz + dz, seed), x - dx, y - dy, z - dz);
    }
    const double x00 = dmath::mix(corners[0], corners[1], u);
    const double x10 = dmath::mix(corners[2], corners[3], u);
    const double x01 = dmath::mix(corners[4], corners[5], u);
    const double x11 = dmath::mix(corners[6], corners[7], u);
    return dmath::mix(dmath::mix(x00, x10, v), dmath::mix(x01, x11, v), w);
}

double fractalNoise(const Vec3& p, int octaves, std::uint32_t seed)
{
    double sum = 0.0;
    double amplitude = 0.5;
    double frequency = 1.0;
    double norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed and a shifted origin, so the lattice
        // planes of the octaves do not line up.
        const Vec3 q = p * frequency + Vec3{17.31 * i, -9.17 * i, 5.53 * i};
        sum += amplitude * gradientNoise(q, seed + 101u * std::uint32_t(i));
        norm += amplitude;
        amplitude *= 0.5;
        frequency *= 2.03;
    }
    // Dividing by the summed amplitudes keeps the range independent of the octave count; three
    // octaves sum to 0.875.
    return sum / norm;
}

} // namespace artgen

namespace artgen {

double filteredFractalNoise(const Vec3& p, int octaves, std::uint32_t seed, double footprint)
{
    double sum = 0.0;
    double amplitude = 0.5;
    double frequency = 1.0;
    double norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        const double cycles = frequency * footprint; // noise cycles per pixel
        const double weight = 1.0 - dmath::smoothstep(0.25, 0.5, cycles);
        // Frequency only grows, so once one octave has faded out the finer ones would too, and the
        // loop can end.
        if (weight <= 0.0)
            break;
        const Vec3 q = p * frequency + Vec3{17.31 * i, -9.17 * i, 5.53 * i};
        sum += weight * amplitude * gradientNoise(q, seed + 101u * std::uint32_t(i));
        // The norm takes the full amplitude, without the weight, so a fading octave lowers the
        // contrast smoothly instead of boosting the coarser ones.
        norm += amplitude;
        amplitude *= 0.5;
        frequency *= 2.03;
    }
    // If even the first octave is too fine for the pixel, the norm is still 0 and the result is
    // the noise's mean value, 0.
    return norm > 0.0 ? sum / norm : 0.0;
}

} // namespace artgen
