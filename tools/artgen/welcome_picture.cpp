/*
 * Hands the rendered space scene straight to the quantizer, asking for 256 colours.
 */
#include "welcome_picture.h"

#include "colour_quantizer.h"
#include "space_render.h"

namespace artgen {

IndexedImage drawWelcomePicture()
{
    return quantize(renderSpaceScene(), 256);
}

} // namespace artgen
