/*
 * Turns a palette picture into the bytes of an icon or into plain RGBA. The encoder for a single
 * image writes header, palette, colour plane and mask in that order, and the file encoder runs it
 * on each picture, then puts a directory in front that points at the results. The RGBA path looks
 * colours up in the same palette table, so both outputs agree on what an index means. None of
 * these functions changes the picture it is given.
 */
#include "icon_image.h"

#include "byte_buffer.h"

namespace artgen {

const std::array<Rgb8, 16>& standardPalette()
{
    // The order must match the Vga enumerators, because their values are used directly as indices:
    // Vga::LightGrey is 8 and so picks {192, 192, 192}.
    static const std::array<Rgb8, 16> palette = {{
        {0, 0, 0},
        {128, 0, 0},
        {0, 128, 0},
        {128, 128, 0},
        {0, 0, 128},
        {128, 0, 128},
        {0, 128, 128},
        {128, 128, 128},
        {192, 192, 192},
        {255, 0, 0},
        {0, 255, 0},
        {255, 255, 0},
        {0, 0, 255},
        {255, 0, 255},
        {0, 255, 255},
        {255, 255, 255},
    }};
    return palette;
}

int IconPicture::transparentCount() const
{
    int n = 0;
    for (bool t : transparent)
        n += t ? 1 : 0;
    return n;
}

namespace {

std::uint32_t rowBytes(int width, int bitsPerPixel)
{
    // Rows are padded to whole 32-bit units. A 16-pixel row at 1 bit needs 2 bytes but takes 4; at
    // 4 bits it fills exactly 8.
    return ((std::uint32_t(width) * bitsPerPixel + 31) / 32) * 4;
}

} // namespace

std::vector<std::uint8_t> encodeIconImage(const IconPicture& picture)
{
    const int n = picture.size;
    const std::uint32_t colourRow = rowBytes(n, 4);
    const std::uint32_t maskRow = rowBytes(n, 1);

    ByteBuffer out;
    out.u32(40);
    out.i32(n);
    out.i32(2 * n); // colour plane and mask stacked
    out.u16(1);
    out.u16(4);
    out.u32(0); // BI_RGB
    out.u32((colourRow + maskRow) * std::uint32_t(n));
    out.i32(0);
    out.i32(0);
    out.u32(0);
    out.u32(0);
    for (const Rgb8& c : standardPalette()) {
        // Palette entries are stored blue first, with a fourth byte that stays zero.
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        out.u8(0);
    }
    for (int y = n - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < n; x += 2, ++written) {
            // A transparent pixel is black in the colour plane, so the AND
            // mask and the XOR plane together leave the screen unchanged.
            auto index = [&](int px) { return picture.transparentAt(px, y) ? 0 : int(picture.colourAt(px, y)); };
            // The left pixel goes into the high nibble, so DarkBlue (4) followed by White (15)
            // gives 0x4F. With an odd width the last low nibble is 0.
            const int hi = index(x);
            const int lo = x + 1 < n ? index(x + 1) : 0;
            out.u8(std::uint8_t((hi << 4) | lo));
        }
        out.zeros(colourRow - written);
    }
    for (int y = n - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < n; x += 8, ++written) {
            std::uint8_t bits = 0;
            // The leftmost pixel takes the highest bit, and a set bit means transparent. The
            // second condition stops the last byte from reading past the row when the width is no
            // multiple of 8.
            for (int b = 0; b < 8 && x + b < n; ++b)
                if (picture.transparentAt(x + b, y))
                    bits |= std::uint8_t(0x80 >> b);
            out.u8(bits);
        }
        out.zeros(maskRow - written);
    }
    return out.bytes();
}

std::vector<std::uint8_t> encodeIconFile(const std::vector<IconPicture>& pictures)
{
    std::vector<std::vector<std::uint8_t>> images;
    for (const IconPicture& p : pictures)
        images.push_back(encodeIconImage(p));

    ByteBuffer out;
    out.u16(0);
    out.u16(1); // icon, not cursor
    out.u16(std::uint16_t(pictures.size()));
    // Image data begins after the 6-byte header and one 16-byte entry per picture. With two
    // pictures the first image starts at 38; if that is the 32-pixel one, 744 bytes long, the
    // second starts at 782. The images are appended below in the same order, which keeps these
    // offsets true.
    std::uint32_t offset = 6 + 16 * std::uint32_t(pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        out.u8(std::uint8_t(pictures[i].size));
        out.u8(std::uint8_t(pictures[i].size));
        out.u8(16); // colours
        out.u8(0);
        out.u16(1); // planes
        out.u16(4); // bits per pixel
        out.u32(std::uint32_t(images[i].size()));
        out.u32(offset);
        offset += std::uint32_t(images[i].size());
    }
    for (const auto& image : images)
        out.append(image);
    return out.bytes();
}

std::vector<std::uint8_t> iconToRgba(const IconPicture& picture)
{
    std::vector<std::uint8_t> rgba;
    rgba.reserve(std::size_t(picture.size) * picture.size * 4);
    for (int y = 0; y < picture.size; ++y) {
        for (int x = 0; x < picture.size; ++x) {
            const bool clear = picture.transparentAt(x, y);
            const Rgb8 c = clear ? Rgb8{} : standardPalette()[std::size_t(picture.colourAt(x, y))];
            rgba.insert(rgba.end(), {c.r, c.g, c.b, std::uint8_t(clear ? 0 : 255)});
        }
    }
    return rgba;
}

} // namespace artgen
