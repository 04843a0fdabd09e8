/*
 * Finds where a ray meets one solid of the station. intersect moves the ray into the solid's own
 * frame, where a box is axis-aligned and a cylinder runs along z, takes the nearest crossing
 * accepted for that kind of solid, and turns its normal back into world space. Truss boxes are
 * also tested with trussMemberAt, so a ray can slip through a gap and meet the opposite face. A
 * negative t stands for no hit.
 */
#include "station_shapes.h"

namespace artgen {

namespace {

Vec3 toLocal(const Shape& s, const Vec3& p)
{
    return {dot(p, s.u), dot(p, s.v), dot(p, s.w)};
}

Vec3 toWorld(const Shape& s, const Vec3& p)
{
    return s.u * p.x + s.v * p.y + s.w * p.z;
}

double fract(double x)
{
    return x - dmath::floor(x);
}

struct LocalHit {
    double t = -1.0;
    Vec3 normal;
};

// Both crossings of the box's surface (entry and exit), by slabs.
void boxCrossings(const Vec3& o, const Vec3& d, const Vec3& h, LocalHit& entry, LocalHit& exit)
{
    double tNear = -1e300, tFar = 1e300;
    Vec3 nNear, nFar;
    const double oc[3] = {o.x, o.y, o.z};
    const double dc[3] = {d.x, d.y, d.z};
    const double hc[3] = {h.x, h.y, h.z};
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 n;
        (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = 1.0;
        // A ray parallel to this pair of faces never crosses them: it misses the box if it starts
        // outside them, otherwise they set no limit. This also avoids a division by zero.
        if (dc[axis] == 0.0) {
            if (oc[axis] < -hc[axis] || oc[axis] > hc[axis]) {
                entry.t = exit.t = -1.0;
                return;
            }
            continue;
        }
        double t0 = (-hc[axis] - oc[axis]) / dc[axis];
        double t1 = (hc[axis] - oc[axis]) / dc[axis];
        Vec3 n0 = -n, n1 = n;
        // Towards negative coordinates the positive face comes first, so times and normals swap
        // together. With half 1, origin 3 and direction -1, 4 and 2 become 2 and 4.
        if (t0 > t1) {
            const double t = t0;
            t0 = t1;
            t1 = t;
            const Vec3 nn = n0;
            n0 = n1;
            n1 = nn;
        }
        if (t0 > tNear) {
            tNear = t0;
            nNear = n0;
        }
        if (t1 < tFar) {
            tFar = t1;
            nFar = n1;
        }
    }
    if (tNear > tFar) {
        entry.t = exit.t = -1.0;
        return;
    }
    entry = {tNear, nNear};
    exit = {tFar, nFar};
}

LocalHit cylinderHit(const Vec3& o, const Vec3& d, double radius, double halfLength, double minT)
{
    LocalHit best;
    auto consider = [&](double t, const Vec3& n) {
        if (t > minT && (best.t < 0.0 || t < best.t))
            best = {t, n};
    };
    const double a = d.x * d.x + d.y * d.y;
    if (a > 0.0) {
        const double b = o.x * d.x + o.y * d.y;
        const double c = o.x * o.x + o.y * o.y - radius * radius;
        const double disc = b * b - a * c;
        if (disc >= 0.0) {
            const double root = dmath::sqrt(disc);
            // Both roots are tried, as the nearer may lie beyond the cylinder's ends while the
            // farther is still on its wall.
            for (double t : {(-b - root) / a, (-b + root) / a}) {
                const Vec3 p = o + d * t;
                if (p.z >= -halfLength && p.z <= halfLength)
                    consider(t, Vec3{p.x, p.y, 0.0} / radius);
            }
        }
    }
    if (d.z != 0.0) {
        for (double side : {-1.0, 1.0}) {
            const double t = (side * halfLength - o.z) / d.z;
            const Vec3 p = o + d * t;
            if (p.x * p.x + p.y * p.y <= radius * radius)
                consider(t, Vec3{0.0, 0.0, side});
        }
    }
    return best;
}

} // namespace

bool trussMemberAt(const Shape& shape, const Vec3& local, const Vec3& localNormal)
{
    // Square bays along the truss's length (u), each with its four edge
    // members and one diagonal across every face.
    const double bay = 2.0 * shape.half.y;
    // Flooring keeps the pattern regular for negative x: with half.y 0.55 a bay is 1.1 long, and x
    // = -0.275 gives -0.25, hence 0.75.
    const double along = fract(local.x / bay);
    const double across = localNormal.y != 0.0 ? local.z : local.y;
    const double acrossHalf = localNormal.y != 0.0 ? shape.half.z : shape.half.y;
    const double s = (across + acrossHalf) / (2.0 * acrossHalf); // 0..1 across the face
    const double member = 0.12;
    if (localNormal.x != 0.0)
        return true; // end plates
    if (s < member || s > 1.0 - member)
        return true; // longerons along the edges
    if (along < member * 0.8 || along > 1.0 - member * 0.8)
        return true; // frames
    const double diagonal = along - s;
    return diagonal > -member * 0.9 && diagonal < member * 0.9;
}

ShapeHit intersect(const Shape& shape, const Ray& ray, double minT)
{
    // The frame is orthonormal, so lengths are kept and a t found here holds for the world ray
    // too.
    const Vec3 o = toLocal(shape, ray.origin - shape.centre);
    const Vec3 d = toLocal(shape, ray.direction);
    LocalHit hit;
    switch (shape.kind) {
    case Shape::Box: {
        LocalHit entry, exit;
        boxCrossings(o, d, shape.half, entry, exit);
        if (entry.t < 0.0 && exit.t < 0.0)
            break;
        // Entry comes first, so the nearer crossing wins; for a ray starting inside, entry.t is
        // negative and the exit is taken.
        for (const LocalHit& c : {entry, exit}) {
            if (c.t <= minT)
                continue;
            if (shape.surface == Surface::Truss && !trussMemberAt(shape, o + d * c.t, c.normal))
                continue;
            hit = c;
            break;
        }
        break;
    }
    case Shape::Cylinder:
        hit = cylinderHit(o, d, shape.half.x, shape.half.z, minT);
        break;
    case Shape::Sphere: {
        const double t = hitSphere(Ray{o, d}, {}, shape.half.x, minT);
        if (t > 0.0)
            hit = {t, (o + d * t) / shape.half.x};
        break;
    }
    }
    ShapeHit out;
    if (hit.t <= minT)
        return out;
    out.t = hit.t;
    out.local = o + d * hit.t;
    out.localNormal = hit.normal;
    out.normal = toWorld(shape, hit.normal);
    // An exit crossing has its outward normal along the ray. Only the world normal is flipped;
    // localNormal stays outward.
    if (dot(out.normal, ray.direction) > 0.0)
        out.normal = -out.normal;
    // The hit refers to the caller's shape, which must outlive it.
    out.shape = &shape;
    return out;
}

} // namespace artgen
