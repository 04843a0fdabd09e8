#pragma once

#include "ray.h"

#include <vector>

namespace artgen {

enum class Surface {
    WhiteHull,
    GoldFoil,
    Truss,
    SolarCells,
    Radiator,
    DarkMetal
};

// One solid of the station, in a frame of its own: u, v, w orthonormal.
struct Shape {
    enum Kind {
        Box,
        Cylinder,
        Sphere
    } kind = Box;
    Vec3 centre;
    Vec3 u{1, 0, 0}, v{0, 1, 0}, w{0, 0, 1};
    Vec3 half; // Box: half extents along u, v, w; Cylinder: radius in x and y, half length in z (w);
               // Sphere: radius in x
    Surface surface = Surface::WhiteHull;
};

struct ShapeHit {
    double t = -1.0;
    Vec3 normal;      // world space, facing the ray
    Vec3 local;       // the hit point in the shape's frame
    Vec3 localNormal; // outward, in the shape's frame
    const Shape* shape = nullptr;
};

// Nearest hit with t > minT; t < 0 if none. A truss box is open lattice
// work: the ray passes through its gaps and may meet the far side.
ShapeHit intersect(const Shape& shape, const Ray& ray, double minT);

// Whether the lattice of a truss covers this point of its surface.
bool trussMemberAt(const Shape& shape, const Vec3& local, const Vec3& localNormal);

} // namespace artgen
