#pragma once

#include "images.h"

namespace artgen {

// The welcome picture: a space station above the Earth, 480 x 360 pixels,
// reduced to 256 colours that all occur in it.
IndexedImage drawWelcomePicture();

} // namespace artgen
