#pragma once

#include <cstdint>
#include <vector>

namespace artgen {

// A PNG file of 8-bit RGBA pixels (rows top to bottom). The image data is
// kept in stored, uncompressed deflate blocks: the output then depends on
// nothing but the pixels, whatever compression library is around.
std::vector<std::uint8_t> encodePngRgba(int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace artgen
