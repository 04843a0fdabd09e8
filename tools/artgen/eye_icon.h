#pragma once

#include "icon_image.h"

namespace artgen {

// The application icon: a stylised eye, drawn for a 32 or a 16 pixel square.
IconPicture drawEyeIcon(int size);

} // namespace artgen
