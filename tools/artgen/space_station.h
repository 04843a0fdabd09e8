#pragma once

#include "station_shapes.h"

#include <vector>

namespace artgen {

// The space station of the welcome picture: a long truss with four pairs
// of solar wings, radiators, and a cluster of pressurised modules.
class SpaceStation {
public:
    SpaceStation();

    // The parts that rays near this one may meet: those whose bounding
    // spheres come within the cone of half-angle spread around it.
    std::vector<const Shape*> partsNear(const Ray& ray, double spread) const;

    // The nearest of the given parts along the ray.
    static ShapeHit hit(const Ray& ray, const std::vector<const Shape*>& parts);

    // The light the camera receives from a hit.
    Colour shade(const Ray& ray, const ShapeHit& hit) const;

private:
    void add(Shape::Kind kind, Surface surface, const Vec3& centre, const Vec3& half, const Vec3& u, const Vec3& v);
    void addAlongX(Surface surface, double x0, double x1, double y, double z, double radius);
    void addAlongZ(Surface surface, double z0, double z1, double x, double y, double radius);
    void addWing(double x, double side);
    bool inShadow(const Vec3& point) const;

    Vec3 origin_, axisX_, axisY_, axisZ_; // the station's frame in camera space
    std::vector<Shape> shapes_;
    std::vector<double> boundRadius_; // of each shape, around its centre
};

} // namespace artgen
