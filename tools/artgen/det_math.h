#pragma once

// Elementary functions built only from +, -, *, / and sqrt, which IEEE 754
// rounds exactly. The C library's sin, exp and pow may differ in the last
// bit between library versions, and the compiler may fold them with its own
// arithmetic at some optimisation levels; with these the rendered pictures
// come out byte for byte the same in every build.
namespace artgen::dmath {

inline constexpr double pi = 3.14159265358979323846;

double floor(double x);
double sqrt(double x);
double sin(double x);
double cos(double x);
double exp(double x);
double log(double x);
double pow(double base, double exponent); // base > 0
double clamp(double x, double lo, double hi);
double smoothstep(double edge0, double edge1, double x);
double mix(double a, double b, double t);

} // namespace artgen::dmath
