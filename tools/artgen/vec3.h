/*
 * Vector arithmetic for positions, directions and colours alike, since Colour is just another name
 * for Vec3; nothing here clamps or checks its input.
 */
#pragma once

#include "det_math.h"

namespace artgen {

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;

    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(const Vec3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
};

inline Vec3 operator*(double s, const Vec3& v)
{
    return v * s;
}
inline Vec3 mul(const Vec3& a, const Vec3& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline double dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vec3& v)
{
    return dmath::sqrt(dot(v, v));
}
// v must not be the zero vector: its length is 0, and the division would leave no usable
// direction.
inline Vec3 normalize(const Vec3& v)
{
    return v / length(v);
}
// t is not clamped: 0 gives a, 1 gives b, and 0.25 between 2 and 6 gives 3.
inline Vec3 mix(const Vec3& a, const Vec3& b, double t)
{
    return a + (b - a) * t;
}

// A colour in linear light, each channel nominally 0..1.
using Colour = Vec3;

} // namespace artgen
