#include "space_render.h"

#include "earth_view.h"
#include "space_scene.h"
#include "space_station.h"
#include "starfield.h"

namespace artgen {

namespace {

constexpr int stationSamples = 4; // per axis, on and around the station
constexpr double exposure = 1.35;
constexpr double glareReach = 330.0;     // pixels from the sun
constexpr double rayTurnCos = 0.9781476; // cos 12 degrees
constexpr double rayTurnSin = 0.2079117;

Ray cameraRay(double px, double py)
{
    const Vec3 d{(px - scene::width / 2.0) / scene::focal, -(py - scene::height / 2.0) / scene::focal, -1.0};
    return Ray{{0.0, 0.0, 0.0}, normalize(d)};
}

// The sun just beyond the upper left corner: a bright glare that spills
// into the picture, six rays and a faint wide halo.
Colour sunGlare(double px, double py)
{
    const double dx = px - scene::sunPixelX(), dy = py - scene::sunPixelY();
    const double r = dmath::sqrt(dx * dx + dy * dy);
    // The glare ends at a finite distance, so that the sky beyond it stays
    // truly black.
    const double window = r >= glareReach ? 0.0 : (1.0 - r / glareReach) * (1.0 - r / glareReach);
    const double r2 = r * r / (60.0 * 60.0);
    const double core = 4.0 / ((1.0 + r2) * (1.0 + r2) * (1.0 + r2));
    const double halo = 0.06 / (1.0 + r2 * 0.5);
    // Six faint rays, as a camera's aperture draws them: |cos 3a|, with a
    // the angle around the sun (turned a little off the picture's edges),
    // from the triple-angle formula.
    const double c = r > 0.0 ? (dx * rayTurnCos - dy * rayTurnSin) / r : 1.0;
    double rays = c * (4.0 * c * c - 3.0);
    rays = rays < 0.0 ? -rays : rays;
    for (int i = 0; i < 6; ++i)
        rays *= rays; // to the 64th power: narrow rays
    const double spikes = 0.35 * rays * dmath::exp(-r / 140.0);
    return (Colour{1.0, 0.93, 0.80} * (core + spikes) + Colour{0.85, 0.85, 0.85} * halo) * window;
}

std::uint8_t toByte(double linear)
{
    // Filmic-ish roll-off of the highlights, then gamma 2.2.
    const double mapped = 1.0 - dmath::exp(-linear * exposure);
    const double encoded = mapped <= 0.0 ? 0.0 : dmath::pow(mapped, 1.0 / 2.2);
    return static_cast<std::uint8_t>(dmath::clamp(encoded, 0.0, 1.0) * 255.0 + 0.5);
}

struct Background {
    Colour light;
    Colour starTransmittance;
};

bool hitsGround(const Ray& ray)
{
    return hitSphere(ray, scene::earthCentre(), scene::earthRadius) > 0.0;
}

Background backgroundAt(double px, double py, double pixelAngle)
{
    // The ground's edge against the sky needs a few samples; elsewhere the
    // Earth and the air vary slowly across a pixel.
    const bool a = hitsGround(cameraRay(px, py));
    const bool edge = a != hitsGround(cameraRay(px + 1.0, py)) || a != hitsGround(cameraRay(px, py + 1.0))
                      || a != hitsGround(cameraRay(px + 1.0, py + 1.0));
    if (!edge) {
        const EarthSample centre = viewEarth(cameraRay(px + 0.5, py + 0.5), pixelAngle);
        return {centre.radiance, centre.transmittance};
    }
    Background b;
    const double offsets[4][2] = {{0.125, 0.375}, {0.375, 0.875}, {0.625, 0.125}, {0.875, 0.625}};
    for (const auto& o : offsets) {
        const EarthSample s = viewEarth(cameraRay(px + o[0], py + o[1]), pixelAngle);
        b.light += s.radiance * 0.25;
        b.starTransmittance += s.transmittance * 0.25;
    }
    return b;
}

} // namespace

RgbImage renderSpaceScene()
{
    const double pixelAngle = 1.0 / scene::focal;
    const SpaceStation station;
    const std::vector<Colour> stars = drawStarfield(scene::width, scene::height);

    RgbImage image(scene::width, scene::height);
    for (int y = 0; y < scene::height; ++y) {
        for (int x = 0; x < scene::width; ++x) {
            const Background bg = backgroundAt(x, y, pixelAngle);
            const Colour behind = bg.light + mul(stars[std::size_t(y) * scene::width + x], bg.starTransmittance);

            Colour c = behind;
            const std::vector<const Shape*> parts = station.partsNear(cameraRay(x + 0.5, y + 0.5), pixelAngle);
            if (!parts.empty()) {
                c = {};
                for (int sy = 0; sy < stationSamples; ++sy) {
                    for (int sx = 0; sx < stationSamples; ++sx) {
                        const Ray ray = cameraRay(x + (sx + 0.5) / stationSamples, y + (sy + 0.5) / stationSamples);
                        const ShapeHit h = SpaceStation::hit(ray, parts);
                        c += h.t > 0.0 ? station.shade(ray, h) : behind;
                    }
                }
                c = c / double(stationSamples * stationSamples);
            }
            c += sunGlare(x + 0.5, y + 0.5);
            image.at(x, y) = {toByte(c.x), toByte(c.y), toByte(c.z)};
        }
    }
    return image;
}

} // namespace artgen
