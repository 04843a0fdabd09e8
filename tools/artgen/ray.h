#pragma once

#include "vec3.h"

namespace artgen {

struct Ray {
    Vec3 origin;
    Vec3 direction; // unit length
    Vec3 at(double t) const { return origin + direction * t; }
};

// Nearest t > minT where the ray meets the sphere, or a negative value.
double hitSphere(const Ray& ray, const Vec3& centre, double radius, double minT = 1e-6);

} // namespace artgen
