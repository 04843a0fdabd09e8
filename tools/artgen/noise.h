#pragma once

#include "vec3.h"

#include <cstdint>

namespace artgen {

// Gradient noise in three dimensions, about -1..1, built on an integer hash
// of the lattice points: no tables, no floating-point state, the same value
// for the same point in every build.
double gradientNoise(const Vec3& p, std::uint32_t seed);

// Sum of octaves of gradient noise, each twice the frequency and half the
// amplitude of the one before; roughly -1..1.
double fractalNoise(const Vec3& p, int octaves, std::uint32_t seed);

} // namespace artgen

namespace artgen {

// As fractalNoise, but leaves out the octaves finer than a pixel covers
// (footprint: the size of a pixel in the units of p), fading each one out
// as it approaches that size, so that distant, foreshortened ground does not
// sparkle.
double filteredFractalNoise(const Vec3& p, int octaves, std::uint32_t seed, double footprint);

} // namespace artgen
