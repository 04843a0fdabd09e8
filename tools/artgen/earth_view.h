#pragma once

#include "ray.h"

namespace artgen {

// What a camera ray sees of the Earth and its atmosphere.
struct EarthSample {
    Colour radiance;      // light from the ground and the air along the ray
    Colour transmittance; // how much of what lies behind (the stars) shows through
    bool hitGround = false;
};

// pixelAngle: the angle one pixel spans, to filter the ground's detail.
EarthSample viewEarth(const Ray& ray, double pixelAngle);

} // namespace artgen
