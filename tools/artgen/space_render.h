#pragma once

#include "images.h"

namespace artgen {

// Renders the welcome picture's scene in true colour.
RgbImage renderSpaceScene();

} // namespace artgen
