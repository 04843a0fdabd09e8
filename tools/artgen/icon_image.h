#pragma once

#include "images.h"

#include <array>
#include <cstdint>
#include <vector>

namespace artgen {

// The sixteen colours of the standard palette, in index order.
enum class Vga : std::uint8_t {
    Black,
    DarkRed,
    DarkGreen,
    DarkYellow,
    DarkBlue,
    DarkMagenta,
    DarkCyan,
    DarkGrey,
    LightGrey,
    Red,
    Green,
    Yellow,
    Blue,
    Magenta,
    Cyan,
    White
};

const std::array<Rgb8, 16>& standardPalette();

// One square icon picture: a 16-colour index per pixel and its transparency.
struct IconPicture {
    int size = 0;
    std::vector<Vga> colour;       // rows top to bottom
    std::vector<bool> transparent; // rows top to bottom

    explicit IconPicture(int s) : size(s), colour(std::size_t(s) * s, Vga::Black), transparent(std::size_t(s) * s, true)
    {
    }
    Vga colourAt(int x, int y) const { return colour[std::size_t(y) * size + x]; }
    bool transparentAt(int x, int y) const { return transparent[std::size_t(y) * size + x]; }
    void set(int x, int y, Vga c)
    {
        colour[std::size_t(y) * size + x] = c;
        transparent[std::size_t(y) * size + x] = false;
    }
    int transparentCount() const;
};

// The picture as it is stored inside an icon file or an icon resource: the
// information header (height doubled for the two planes), the palette, the
// 4-bit colour plane and the 1-bit AND mask, both bottom row first.
std::vector<std::uint8_t> encodeIconImage(const IconPicture& picture);

// An icon file holding the pictures in the given order.
std::vector<std::uint8_t> encodeIconFile(const std::vector<IconPicture>& pictures);

// The picture as straight-alpha RGBA, rows top to bottom, for PNG output.
std::vector<std::uint8_t> iconToRgba(const IconPicture& picture);

} // namespace artgen
