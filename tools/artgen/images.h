/*
 * Plain pixel containers, stored row by row in one vector, whose constructors size that vector
 * from width and height.
 */
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace artgen {

struct Rgb8 {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

// True-colour picture, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<Rgb8> pixels;

    RgbImage(int w, int h, Rgb8 fill = {}) : width(w), height(h), pixels(std::size_t(w) * h, fill) {}
    // The caller keeps x and y in range: with width 10, x = 10 in row 0 would address the first
    // pixel of row 1.
    Rgb8& at(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    const Rgb8& at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Palette picture, rows top to bottom.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;
    // Starts empty; the constructor fills only the indices, with 0.
    std::vector<Rgb8> palette;

    IndexedImage(int w, int h) : width(w), height(h), indices(std::size_t(w) * h, 0) {}
    std::uint8_t& at(int x, int y) { return indices[std::size_t(y) * width + x]; }
    std::uint8_t at(int x, int y) const { return indices[std::size_t(y) * width + x]; }
};

} // namespace artgen
