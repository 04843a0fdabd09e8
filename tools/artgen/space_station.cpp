#include "space_station.h"

#include "noise.h"
#include "space_scene.h"

namespace artgen {

namespace {

constexpr double trussHalfLength = 17.0;
constexpr double wingLength = 11.0;
constexpr double wingHalfWidth = 1.55;
constexpr double moduleLevel = -2.3; // the modules hang below the truss

double fract(double x)
{
    return x - dmath::floor(x);
}

// Blinn-Phong highlight with the sun, the exponent a power of two.
double highlight(const Vec3& normal, const Vec3& toEye, int doublings)
{
    const Vec3 halfway = normalize(scene::sunDirection() + toEye);
    double h = dmath::clamp(dot(normal, halfway), 0.0, 1.0);
    for (int i = 0; i < doublings; ++i)
        h *= h;
    return h;
}

} // namespace

SpaceStation::SpaceStation()
{
    // The station is seen from a little below and in front, its truss
    // running from the upper left towards the camera on the right.
    origin_ = {6.0, 5.5, -50.0};
    axisX_ = normalize(Vec3{1.0, -0.10, 0.42});
    const Vec3 up = normalize(Vec3{0.10, 1.0, 0.35});
    axisY_ = normalize(up - axisX_ * dot(up, axisX_));
    axisZ_ = cross(axisX_, axisY_);

    // Truss and its solar wings.
    add(Shape::Box, Surface::Truss, {0, 0, 0}, {trussHalfLength, 0.55, 0.55}, {1, 0, 0}, {0, 1, 0});
    for (double x : {-15.0, -11.2, 11.2, 15.0}) {
        addWing(x, 1.0);
        addWing(x, -1.0);
    }
    // Radiators above the middle of the truss, turned partly away from us.
    for (double x : {-5.0, 5.0})
        add(Shape::Box, Surface::Radiator, {x, 4.2, 0.0}, {1.3, 3.4, 0.04}, {0.9, 0, 0.45}, {0, 1, 0});

    // Pressurised modules below the truss: a row along the truss around a
    // spherical node, a second row through the node across it, and the
    // strut that holds them.
    add(Shape::Box, Surface::DarkMetal, {0, -1.3, 0}, {0.4, 0.8, 0.4}, {1, 0, 0}, {0, 1, 0});
    add(Shape::Sphere, Surface::WhiteHull, {0, moduleLevel, 0}, {1.75, 0, 0}, {1, 0, 0}, {0, 1, 0});
    addAlongX(Surface::WhiteHull, 1.4, 6.4, moduleLevel, 0.0, 1.35);
    addAlongX(Surface::DarkMetal, 6.4, 7.3, moduleLevel, 0.0, 0.7);
    addAlongX(Surface::GoldFoil, -4.6, -1.4, moduleLevel, 0.0, 1.3);
    addAlongX(Surface::DarkMetal, -5.4, -4.6, moduleLevel, 0.0, 1.0);
    addAlongX(Surface::WhiteHull, -9.0, -5.4, moduleLevel, 0.0, 1.15);
    addAlongZ(Surface::WhiteHull, 1.4, 7.0, 0.0, moduleLevel, 1.25);
    addAlongZ(Surface::DarkMetal, 7.0, 7.8, 0.0, moduleLevel, 0.6);
    addAlongZ(Surface::GoldFoil, -7.5, -1.4, 0.0, moduleLevel, 1.15);
    addAlongZ(Surface::DarkMetal, -8.4, -7.5, 0.0, moduleLevel, 0.7);
    // The far module's own small wings.
    for (double side : {-1.0, 1.0})
        add(Shape::Box, Surface::SolarCells, {side * 4.4, moduleLevel, -6.0}, {3.0, 0.03, 0.8}, {1, 0, 0},
            normalize(Vec3{0.0, 1.0, 0.5}));

    for (const Shape& s : shapes_)
        boundRadius_.push_back(length(s.half) + 1e-3);
}

void SpaceStation::add(Shape::Kind kind, Surface surface, const Vec3& centre, const Vec3& half, const Vec3& u,
                       const Vec3& v)
{
    // u and v are given in the station's frame; w completes them.
    Shape s;
    s.kind = kind;
    s.surface = surface;
    s.centre = origin_ + axisX_ * centre.x + axisY_ * centre.y + axisZ_ * centre.z;
    const Vec3 lu = normalize(u);
    const Vec3 lv = normalize(v - lu * dot(v, lu));
    const Vec3 lw = cross(lu, lv);
    auto toCamera = [&](const Vec3& a) { return axisX_ * a.x + axisY_ * a.y + axisZ_ * a.z; };
    s.u = toCamera(lu);
    s.v = toCamera(lv);
    s.w = toCamera(lw);
    s.half = half;
    shapes_.push_back(s);
}

void SpaceStation::addAlongX(Surface surface, double x0, double x1, double y, double z, double radius)
{
    // A cylinder's axis is its frame's w: make w the station's x.
    add(Shape::Cylinder, surface, {(x0 + x1) / 2.0, y, z}, {radius, radius, (x1 - x0) / 2.0}, {0, 1, 0}, {0, 0, 1});
}

void SpaceStation::addAlongZ(Surface surface, double z0, double z1, double x, double y, double radius)
{
    add(Shape::Cylinder, surface, {x, y, (z0 + z1) / 2.0}, {radius, radius, (z1 - z0) / 2.0}, {1, 0, 0}, {0, 1, 0});
}

void SpaceStation::addWing(double x, double side)
{
    // A wing reaches out along the station's y from the truss; it is turned
    // about its own length to face between the sun and the camera.
    const double reach = 1.0 + wingLength / 2.0;
    const Vec3 facing = normalize(Vec3{0.0, 0.0, 1.0} * 1.0 + Vec3{-0.55, 0.0, 0.0});
    add(Shape::Box, Surface::SolarCells, {x, side * reach, 0.0}, {wingHalfWidth, wingLength / 2.0, 0.03},
        cross(Vec3{0, 1, 0}, facing), {0, 1, 0});
    // The mast that carries it.
    add(Shape::Cylinder, Surface::DarkMetal, {x, side * 0.8, 0.0}, {0.12, 0.12, 0.5}, {1, 0, 0}, {0, 0, 1});
}

namespace {

// Whether the ray passes within radius + spread * distance of the point.
bool passesNear(const Ray& ray, const Vec3& centre, double radius, double spread)
{
    const Vec3 oc = centre - ray.origin;
    const double t = dot(oc, ray.direction);
    if (t < -radius)
        return false;
    const double d2 = dot(oc, oc) - t * t;
    const double r = radius + spread * (t > 0.0 ? t : 0.0);
    return d2 <= r * r;
}

} // namespace

std::vector<const Shape*> SpaceStation::partsNear(const Ray& ray, double spread) const
{
    std::vector<const Shape*> near;
    for (std::size_t i = 0; i < shapes_.size(); ++i)
        if (passesNear(ray, shapes_[i].centre, boundRadius_[i], spread))
            near.push_back(&shapes_[i]);
    return near;
}

ShapeHit SpaceStation::hit(const Ray& ray, const std::vector<const Shape*>& parts)
{
    ShapeHit best;
    for (const Shape* s : parts) {
        const ShapeHit h = intersect(*s, ray, 1e-4);
        if (h.t > 0.0 && (best.t < 0.0 || h.t < best.t))
            best = h;
    }
    return best;
}

bool SpaceStation::inShadow(const Vec3& point) const
{
    const Ray toSun{point, scene::sunDirection()};
    for (std::size_t i = 0; i < shapes_.size(); ++i)
        if (passesNear(toSun, shapes_[i].centre, boundRadius_[i], 0.0) && intersect(shapes_[i], toSun, 1e-3).t > 0.0)
            return true;
    return false;
}

Colour SpaceStation::shade(const Ray& ray, const ShapeHit& h) const
{
    const Vec3 point = ray.at(h.t);
    const Vec3 n = h.normal;
    const Vec3 toEye = -ray.direction;
    const Vec3 sun = scene::sunDirection();
    const double lit = inShadow(point + n * 1e-3) ? 0.0 : 1.0;
    const double diffuse = dmath::clamp(dot(n, sun), 0.0, 1.0) * lit;

    // Light from the Earth below: blue and dim.
    const Vec3 toEarth = normalize(scene::earthCentre() - point);
    const double earthshine = dmath::clamp(0.5 + 0.5 * dot(n, toEarth), 0.0, 1.0);
    const Colour earthLight = Colour{0.030, 0.050, 0.085} * earthshine + Colour{0.004, 0.004, 0.006};

    Colour albedo{0.7, 0.7, 0.7};
    double shine = 0.0;
    int sharpness = 5;
    const Vec3& q = h.local;
    switch (h.shape->surface) {
    case Surface::WhiteHull: {
        albedo = {0.78, 0.78, 0.76};
        // Seams between the hull's rings, and panels of blanket.
        const bool side = h.localNormal.z == 0.0 && h.shape->kind == Shape::Cylinder;
        if (side && fract(q.z / 1.6 + 0.5) < 0.06)
            albedo = {0.35, 0.35, 0.36};
        const double blanket = gradientNoise(Vec3{q.x * 1.3, q.y * 1.3, q.z * 0.9} + h.shape->centre, 71u);
        albedo = albedo * (0.92 + 0.10 * blanket);
        shine = 0.25;
        break;
    }
    case Surface::GoldFoil: {
        const double crinkle = gradientNoise(q * 4.0 + h.shape->centre, 73u);
        albedo = Colour{0.62, 0.42, 0.14} * (0.85 + 0.25 * crinkle);
        shine = 0.9;
        sharpness = 4;
        break;
    }
    case Surface::Truss:
        albedo = {0.52, 0.52, 0.54};
        shine = 0.3;
        break;
    case Surface::SolarCells: {
        if (h.localNormal.z == 0.0) {
            albedo = {0.5, 0.5, 0.5}; // the panel's thin edge
            break;
        }
        // Cells in a grid, with bright gaps between them and a frame.
        const double cu = fract((q.x + h.shape->half.x) / 0.52);
        const double cv = fract((q.y + h.shape->half.y) / 0.52);
        const bool gap = cu < 0.08 || cv < 0.08;
        const bool frame = q.x < -h.shape->half.x + 0.07 || q.x > h.shape->half.x - 0.07
                           || fract((q.y + h.shape->half.y) / 2.75) < 0.03;
        albedo = gap || frame ? Colour{0.42, 0.40, 0.36} : Colour{0.020, 0.040, 0.15};
        shine = gap || frame ? 0.3 : 0.8;
        sharpness = 5;
        break;
    }
    case Surface::Radiator: {
        albedo = fract(q.y / 0.55) < 0.12 ? Colour{0.45, 0.45, 0.46} : Colour{0.70, 0.70, 0.71};
        shine = 0.2;
        break;
    }
    case Surface::DarkMetal:
        albedo = {0.22, 0.22, 0.24};
        shine = 0.5;
        break;
    }

    const Colour sunlight = scene::sunColour();
    Colour c = mul(albedo, sunlight) * diffuse + mul(albedo, earthLight);
    c += sunlight * (shine * highlight(n, toEye, sharpness) * lit * (diffuse > 0.0 ? 1.0 : 0.0));
    return c;
}

} // namespace artgen
