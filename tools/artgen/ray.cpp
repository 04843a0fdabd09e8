/*
 * Solves the ray-sphere quadratic with its leading term dropped, which holds only for unit-length
 * directions.
 */
#include "ray.h"

namespace artgen {

double hitSphere(const Ray& ray, const Vec3& centre, double radius, double minT)
{
    const Vec3 oc = ray.origin - centre;
    const double b = dot(oc, ray.direction);
    const double c = dot(oc, oc) - radius * radius;
    const double disc = b * b - c;
    if (disc < 0.0)
        return -1.0;
    const double root = dmath::sqrt(disc);
    double t = -b - root;
    if (t > minT)
        return t;
    // From inside the sphere the nearer root lies behind the origin, so the exit point counts.
    t = -b + root;
    return t > minT ? t : -1.0;
}

} // namespace artgen
