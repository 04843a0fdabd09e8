#pragma once

#include "images.h"

namespace artgen {

// A small 3.5-inch diskette, tilted, on a white ground: 23 x 21 pixels.
RgbImage drawDiskette();

} // namespace artgen
