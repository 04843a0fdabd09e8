#include "earth_view.h"

#include "noise.h"
#include "space_scene.h"

namespace artgen {

namespace {

// Relative strength of scattering in the red, green and blue: the short
// waves scatter most, which makes the air blue.
const Colour scatterWeights{0.19, 0.42, 1.0};

constexpr double scaleHeight = 13.0;   // km
constexpr double verticalDepth = 0.16; // optical depth of the air straight up, blue light
constexpr double limbDepth = 28.0;     // optical depth along a ray grazing the ground, blue light
constexpr double glowStrength = 1.15;
constexpr double hazeStrength = 0.32;

Colour expColour(const Colour& tau)
{
    return {dmath::exp(-tau.x), dmath::exp(-tau.y), dmath::exp(-tau.z)};
}

Colour oneMinus(const Colour& c)
{
    return {1.0 - c.x, 1.0 - c.y, 1.0 - c.z};
}

// Sunlight that reaches the air above a point with the sun at cosine mu
// above its horizon: reddened and dimmed towards the terminator, none on the
// night side.
Colour sunlightAt(double mu)
{
    const double lit = dmath::smoothstep(-0.12, 0.08, mu);
    if (lit <= 0.0)
        return {};
    const double path = 0.06 / (dmath::clamp(mu, 0.0, 1.0) + 0.03);
    return mul(scene::sunColour(), expColour(scatterWeights * path)) * lit;
}

// Rayleigh-like phase, a little brighter looking towards or away from the sun.
double phase(double cosAngle)
{
    return 0.75 * (1.0 + cosAngle * cosAngle);
}

struct Ground {
    Colour albedo;
    double water = 0.0; // 1 over open sea: takes the sun's glint
    double cloud = 0.0;
    double cloudThickness = 0.0; // thicker clouds are brighter
    double cityLight = 0.0;
};

Ground groundAt(const Vec3& p, double footprint)
{
    const Vec3 north = scene::earthNorth();
    const double latitude = dot(p, north); // sine of latitude

    // Continents: large-scale noise with coastlines down to the pixel.
    const double continent = filteredFractalNoise(p * 2.1, 9, 11u, footprint * 2.1);
    const double landness = dmath::smoothstep(0.02, 0.06, continent + 0.05);

    const Colour deepSea{0.004, 0.018, 0.075};
    const Colour shallowSea{0.010, 0.055, 0.120};
    const Colour sea = mix(deepSea, shallowSea, dmath::smoothstep(-0.10, 0.02, continent + 0.05));

    const double moisture = filteredFractalNoise(p * 3.7 + Vec3{4.0, 1.0, 7.0}, 6, 23u, footprint * 3.7);
    const double dryBelt = 1.0 - dmath::smoothstep(0.10, 0.30, latitude < 0 ? -latitude - 0.32 : latitude - 0.32);
    const double dryness = dmath::clamp(0.35 + 1.8 * (dryBelt * 0.30 - moisture), 0.0, 1.0);
    const Colour forest{0.022, 0.050, 0.016};
    const Colour steppe{0.080, 0.080, 0.040};
    const Colour desert{0.260, 0.190, 0.105};
    Colour land = dryness < 0.5 ? mix(forest, steppe, dryness * 2.0) : mix(steppe, desert, dryness * 2.0 - 1.0);
    const double rock = filteredFractalNoise(p * 9.0, 6, 31u, footprint * 9.0);
    land = mix(land, Colour{0.11, 0.10, 0.09}, dmath::smoothstep(0.15, 0.45, rock) * 0.6);

    Ground g;
    g.albedo = mix(sea, land, landness);
    g.water = 1.0 - landness;

    // Polar ice.
    const double ice = dmath::smoothstep(0.86, 0.90, (latitude < 0 ? -latitude : latitude) + 0.03 * continent);
    g.albedo = mix(g.albedo, Colour{0.75, 0.78, 0.82}, ice);
    g.water *= 1.0 - ice;

    // Clouds: noise displaced by noise, for swirls, with fine tufts on top.
    const Vec3 distortion{filteredFractalNoise(p * 3.0, 5, 41u, footprint * 3.0),
                          filteredFractalNoise(p * 3.0 + Vec3{3.1, 0.0, 0.0}, 5, 43u, footprint * 3.0),
                          filteredFractalNoise(p * 3.0 + Vec3{0.0, 5.7, 0.0}, 5, 47u, footprint * 3.0)};
    const Vec3 q = p * 5.0 + distortion * 2.2;
    const double cloudNoise = filteredFractalNoise(q, 8, 53u, footprint * 5.0 * 1.6);
    const double tufts = filteredFractalNoise(p * 45.0, 5, 59u, footprint * 45.0);
    const double banks = dmath::smoothstep(0.05, 0.17, cloudNoise + 0.14 * tufts + 0.02) * 0.96;
    // Fields of small cumulus between the banks, in some regions only.
    const double region = filteredFractalNoise(p * 6.0 + Vec3{9.0, 2.0, 4.0}, 3, 67u, footprint * 6.0);
    const double puffs = filteredFractalNoise(p * 34.0, 5, 71u, footprint * 34.0);
    const double cumulus = dmath::smoothstep(0.16, 0.30, puffs) * dmath::smoothstep(0.0, 0.2, region) * 0.8;
    g.cloud = banks > cumulus ? banks : cumulus;
    g.cloudThickness = dmath::smoothstep(0.05, 0.45, cloudNoise + 0.2 * tufts);

    // Towns on land, seen only on the night side.
    const double towns = filteredFractalNoise(p * 40.0, 3, 61u, footprint * 40.0);
    g.cityLight = landness * (1.0 - ice) * dmath::smoothstep(0.25, 0.45, towns);
    return g;
}

} // namespace

EarthSample viewEarth(const Ray& ray, double pixelAngle)
{
    const Vec3 centre = scene::earthCentre();
    const double radius = scene::earthRadius;
    const Vec3 sun = scene::sunDirection();
    const double cosToSun = dot(ray.direction, sun);

    EarthSample out;
    out.transmittance = {1.0, 1.0, 1.0};

    const double tClosest = dot(centre - ray.origin, ray.direction);
    if (tClosest <= 0.0)
        return out;
    const Vec3 closest = ray.at(tClosest);
    const double miss = length(closest - centre);
    const double height = miss - radius;
    if (height > scene::atmosphereHeight * 3.0)
        return out;

    const double tGround = height < 0.0 ? hitSphere(ray, centre, radius) : -1.0;
    if (tGround < 0.0) {
        // The ray grazes past the Earth through the air: the limb's glow.
        const Vec3 normal = (closest - centre) / miss;
        const Colour tau = scatterWeights * (limbDepth * dmath::exp(-height / scaleHeight));
        const Colour scattered = oneMinus(expColour(tau));
        out.radiance = mul(sunlightAt(dot(normal, sun)), scattered) * (glowStrength * phase(cosToSun));
        out.transmittance = expColour(tau);
        return out;
    }

    const Vec3 hit = ray.at(tGround);
    const Vec3 p = (hit - centre) / radius;
    const double cosView = -dot(ray.direction, p);
    const double footprint = tGround * pixelAngle / radius / dmath::clamp(cosView, 0.08, 1.0);
    const Ground g = groundAt(p, footprint);

    const double mu = dot(p, sun);
    const Colour sunlight = sunlightAt(mu);
    const double diffuse = dmath::clamp(mu, 0.0, 1.0);

    // Ground, then the clouds above it.
    Colour surface = mul(g.albedo, sunlight) * diffuse;
    if (g.water > 0.0) {
        const Vec3 halfway = normalize(sun - ray.direction);
        const double h = dmath::clamp(dot(halfway, p), 0.0, 1.0);
        const double glint = dmath::pow(h + 1e-12, 180.0) * 3.0 + dmath::pow(h + 1e-12, 24.0) * 0.12;
        surface += sunlight * (glint * g.water * dmath::smoothstep(0.0, 0.1, mu));
    }
    const Colour cloudColour = sunlight * ((0.70 + 0.25 * g.cloudThickness) * (0.15 + 0.85 * diffuse));
    surface = mix(surface, cloudColour, g.cloud);
    const double night = 1.0 - dmath::smoothstep(-0.10, 0.02, mu);
    surface += Colour{1.0, 0.62, 0.28} * (0.06 * g.cityLight * night * (1.0 - g.cloud));

    // The air between the camera and the ground: the longer the path, the
    // more the ground fades into the blue haze towards the limb.
    const double slant = verticalDepth / (cosView + verticalDepth / limbDepth);
    const Colour tau = scatterWeights * slant;
    const Colour through = expColour(tau);
    out.radiance = mul(surface, through) + mul(sunlightAt(mu), oneMinus(through)) * (hazeStrength * phase(cosToSun));
    out.transmittance = {};
    out.hitGround = true;
    return out;
}

} // namespace artgen
