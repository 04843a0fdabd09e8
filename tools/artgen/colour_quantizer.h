#pragma once

#include "images.h"

namespace artgen {

// Reduces a true-colour picture to a palette of exactly `colours` entries,
// every one of which some pixel uses, with error-diffusion dithering.
//
// The palette comes from a median cut on the picture's colours, split where
// the spread is largest, then refined by a few rounds of k-means; the
// pixels are mapped with Floyd-Steinberg dithering in serpentine order.
// Entries that no pixel ends up using are given to the pixels that the
// palette matches worst.
IndexedImage quantize(const RgbImage& image, int colours);

} // namespace artgen
