#pragma once

#include "images.h"

#include <cstdint>
#include <vector>

namespace artgen {

// Uncompressed Windows bitmaps with the 40-byte information header, rows
// bottom first and padded to a multiple of four bytes.
std::vector<std::uint8_t> encodeBmp24(const RgbImage& image, std::int32_t pixelsPerMetre);
std::vector<std::uint8_t> encodeBmp8(const IndexedImage& image, std::int32_t pixelsPerMetre);

} // namespace artgen
