#include "space_scene.h"

namespace artgen::scene {

Vec3 sunDirection()
{
    return normalize(Vec3{-0.66, 0.68, 0.26});
}

Colour sunColour()
{
    return {1.00, 0.97, 0.92};
}

double sunPixelX()
{
    return -22.0;
}

double sunPixelY()
{
    return -18.0;
}

Vec3 earthCentre()
{
    // The Earth lies below and ahead, a little to the left: its horizon
    // crosses the lower part of the picture and falls towards the right.
    const double altitude = 2600.0;
    const double offAxis = 51.0 * dmath::pi / 180.0;  // from the view direction
    const double towards = -18.0 * dmath::pi / 180.0; // in the picture, from straight down
    const Vec3 down{dmath::sin(towards), -dmath::cos(towards), 0.0};
    const Vec3 ahead{0.0, 0.0, -1.0};
    const Vec3 direction = normalize(ahead * dmath::cos(offAxis) + down * dmath::sin(offAxis));
    return direction * (earthRadius + altitude);
}

Vec3 earthNorth()
{
    return normalize(Vec3{0.25, 0.55, -0.80});
}

} // namespace artgen::scene
