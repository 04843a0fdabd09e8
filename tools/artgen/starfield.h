#pragma once

#include "vec3.h"

#include <vector>

namespace artgen {

// Stars at fixed, pseudo-random places, as light per pixel (rows top to
// bottom), each spread over the pixels around its exact position.
std::vector<Colour> drawStarfield(int width, int height);

} // namespace artgen
