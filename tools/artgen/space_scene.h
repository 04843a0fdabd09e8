#pragma once

#include "vec3.h"

namespace artgen {

// Where things are in the welcome picture. Camera space: the camera at the
// origin looking along -z, x to the right, y up; lengths in kilometres.
namespace scene {

inline constexpr int width = 480;
inline constexpr int height = 360;

// Focal length in pixels: 60 degrees across the picture's width.
inline constexpr double focal = 415.69;

// Towards the sun: high on the left, a little behind the camera.
Vec3 sunDirection();
Colour sunColour();

// The sun's place in the picture (outside it, beyond the upper left
// corner), where the glare is centred.
double sunPixelX();
double sunPixelY();

inline constexpr double earthRadius = 6371.0;
inline constexpr double atmosphereHeight = 60.0; // the glow's extent above the ground
Vec3 earthCentre();
Vec3 earthNorth(); // unit axis of the Earth, for latitude

} // namespace scene

} // namespace artgen
