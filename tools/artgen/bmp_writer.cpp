/*
 * Turns pictures into complete BMP files in memory. Both encoders take the same path: the headers
 * first, then a colour table in the 8-bit case, then the pixel rows from the bottom up. The
 * headers state the sizes before the data exists, so the table and the padded rows must come out
 * exactly as long as computed there.
 */
#include "bmp_writer.h"

#include "byte_buffer.h"

namespace artgen {

namespace {

constexpr std::uint32_t fileHeaderSize = 14;
constexpr std::uint32_t infoHeaderSize = 40;

// Rounds the row's bits up to whole 32-bit words. A row of 23 pixels at 24 bits has 552 bits,
// which makes 18 words or 72 bytes: 69 of colour and 3 of padding.
std::uint32_t paddedRowBytes(int width, int bitsPerPixel)
{
    return ((std::uint32_t(width) * bitsPerPixel + 31) / 32) * 4;
}

void writeHeaders(ByteBuffer& out, int width, int height, int bitsPerPixel, std::uint32_t paletteBytes,
                  std::int32_t pixelsPerMetre)
{
    const std::uint32_t pixelBytes = paddedRowBytes(width, bitsPerPixel) * std::uint32_t(height);
    const std::uint32_t dataOffset = fileHeaderSize + infoHeaderSize + paletteBytes;
    out.text("BM");
    out.u32(dataOffset + pixelBytes);
    out.u16(0);
    out.u16(0);
    out.u32(dataOffset);

    out.u32(infoHeaderSize);
    out.i32(width);
    out.i32(height); // positive: bottom row first
    out.u16(1);      // planes
    out.u16(std::uint16_t(bitsPerPixel));
    out.u32(0); // BI_RGB, no compression
    out.u32(pixelBytes);
    out.i32(pixelsPerMetre);
    out.i32(pixelsPerMetre);
    out.u32(0); // colours used: all that the depth allows
    out.u32(0); // important colours: all
}

void padRow(ByteBuffer& out, std::size_t written, std::uint32_t rowBytes)
{
    // The subtraction is unsigned, so written must not exceed rowBytes.
    out.zeros(rowBytes - written);
}

} // namespace

std::vector<std::uint8_t> encodeBmp24(const RgbImage& image, std::int32_t pixelsPerMetre)
{
    ByteBuffer out;
    writeHeaders(out, image.width, image.height, 24, 0, pixelsPerMetre);
    const std::uint32_t rowBytes = paddedRowBytes(image.width, 24);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgb8& p = image.at(x, y);
            out.u8(p.b);
            out.u8(p.g);
            out.u8(p.r);
        }
        padRow(out, std::size_t(image.width) * 3, rowBytes);
    }
    return out.bytes();
}

std::vector<std::uint8_t> encodeBmp8(const IndexedImage& image, std::int32_t pixelsPerMetre)
{
    ByteBuffer out;
    writeHeaders(out, image.width, image.height, 8, 256 * 4, pixelsPerMetre);
    // The table has 256 entries whatever the palette's size, because the headers already count
    // 1024 bytes for it and put the pixels at offset 1078.
    for (int i = 0; i < 256; ++i) {
        const Rgb8 c = i < int(image.palette.size()) ? image.palette[std::size_t(i)] : Rgb8{};
        out.u8(c.b);
        out.u8(c.g);
        out.u8(c.r);
        out.u8(0);
    }
    const std::uint32_t rowBytes = paddedRowBytes(image.width, 8);
    for (int y = image.height - 1; y >= 0; --y) {
        for (int x = 0; x < image.width; ++x)
            out.u8(image.at(x, y));
        padRow(out, std::size_t(image.width), rowBytes);
    }
    return out.bytes();
}

} // namespace artgen
