#include "det_math.h"

#include <cmath>

namespace artgen::dmath {

namespace {

constexpr double ln2 = 0.69314718055994530942;

// sin on [-pi/4, pi/4] by its Taylor series, to well below double rounding.
double sinKernel(double x)
{
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 10; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

double cosKernel(double x)
{
    const double x2 = x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 10; ++n) {
        term *= -x2 / ((2.0 * n - 1.0) * (2.0 * n));
        sum += term;
    }
    return sum;
}

// Multiplies by 2^k; powers of two are exact, so this is exact too.
double scaleByPowerOfTwo(double x, int k)
{
    while (k > 0) {
        x *= 2.0;
        --k;
    }
    while (k < 0) {
        x *= 0.5;
        ++k;
    }
    return x;
}

} // namespace

double floor(double x)
{
    return std::floor(x); // exact by definition
}

double sqrt(double x)
{
    return std::sqrt(x); // correctly rounded by IEEE 754
}

double sin(double x)
{
    // Reduce to [-pi/4, pi/4] around a multiple of pi/2. The arguments used
    // here are small, so the plain reduction loses nothing that shows.
    const double quadrant = floor(x / (pi / 2.0) + 0.5);
    const double r = x - quadrant * (pi / 2.0);
    const long q = static_cast<long>(quadrant);
    switch (((q % 4) + 4) % 4) {
    case 0:
        return sinKernel(r);
    case 1:
        return cosKernel(r);
    case 2:
        return -sinKernel(r);
    default:
        return -cosKernel(r);
    }
}

double cos(double x)
{
    return sin(x + pi / 2.0);
}

double exp(double x)
{
    if (x < -700.0)
        return 0.0;
    if (x > 700.0)
        x = 700.0;
    const double k = floor(x / ln2 + 0.5);
    const double r = x - k * ln2;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 18; ++n) {
        term *= r / n;
        sum += term;
    }
    return scaleByPowerOfTwo(sum, static_cast<int>(k));
}

double log(double x)
{
    if (x <= 0.0)
        return -745.0;
    // Bring x into [0.75, 1.5) by powers of two, then use the series of
    // atanh: log(m) = 2 * atanh((m - 1) / (m + 1)).
    int k = 0;
    while (x >= 1.5) {
        x *= 0.5;
        ++k;
    }
    while (x < 0.75) {
        x *= 2.0;
        --k;
    }
    const double s = (x - 1.0) / (x + 1.0);
    const double s2 = s * s;
    double term = s;
    double sum = 0.0;
    for (int n = 0; n < 30; ++n) {
        sum += term / (2.0 * n + 1.0);
        term *= s2;
    }
    return 2.0 * sum + k * ln2;
}

double pow(double base, double exponent)
{
    return exp(exponent * log(base));
}

double clamp(double x, double lo, double hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}

double smoothstep(double edge0, double edge1, double x)
{
    const double t = clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

double mix(double a, double b, double t)
{
    return a + (b - a) * t;
}

} // namespace artgen::dmath
