/*
 * Builds a PNG in memory from raw RGBA bytes. The pixel rows, each led by a filter byte, are
 * wrapped in a zlib stream, and every chunk is framed with its length and checksum. Two checksums
 * are involved: Adler-32 covers the uncompressed rows inside the stream, CRC-32 covers each chunk.
 */
#include "png_writer.h"

#include "byte_buffer.h"

#include <array>
#include <string_view>

namespace artgen {

namespace {

std::uint32_t crc32(const std::vector<std::uint8_t>& data, std::size_t from)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // Eight shift steps per byte value, lowest bit first, with the polynomial in its
            // bit-reversed form to match.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = from; i < data.size(); ++i)
        c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

std::uint32_t adler32(const std::vector<std::uint8_t>& data)
{
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t v : data) {
        // b adds the already updated a, so the order of these lines matters: the single byte 1
        // gives a = 2 and b = 2. Reducing at each step keeps both sums within 16 bits.
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void chunk(ByteBuffer& out, std::string_view type, const std::vector<std::uint8_t>& payload)
{
    // The length counts the payload alone, while the CRC also covers the four type letters.
    out.u32be(std::uint32_t(payload.size()));
    ByteBuffer body;
    body.text(type);
    body.append(payload);
    out.append(body.bytes());
    out.u32be(crc32(body.bytes(), 0));
}

std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& raw)
{
    ByteBuffer z;
    z.u8(0x78); // deflate, 32 KiB window
    z.u8(0x01); // no preset dictionary; check bits make 0x7801 a multiple of 31
    std::size_t pos = 0;
    // The body runs at least once, so empty input still yields the final block a valid stream
    // needs. 70000 bytes become blocks of 65535 and 4465, because the length field has 16 bits.
    do {
        const std::size_t len = std::min<std::size_t>(65535, raw.size() - pos);
        const bool last = pos + len == raw.size();
        z.u8(last ? 1 : 0); // BFINAL, BTYPE 00 (stored)
        z.u16(std::uint16_t(len));
        // Stored blocks repeat their length as its one's complement, which decoders check.
        z.u16(std::uint16_t(~len & 0xffff));
        z.append(std::vector<std::uint8_t>(raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + len)));
        pos += len;
    } while (pos < raw.size());
    z.u32be(adler32(raw));
    return z.bytes();
}

} // namespace

std::vector<std::uint8_t> encodePngRgba(int width, int height, const std::vector<std::uint8_t>& rgba)
{
    ByteBuffer out;
    out.append({0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});

    ByteBuffer header;
    header.u32be(std::uint32_t(width));
    header.u32be(std::uint32_t(height));
    header.u8(8); // bits per channel
    header.u8(6); // RGBA
    header.u8(0); // deflate
    header.u8(0); // adaptive filtering
    header.u8(0); // not interlaced
    chunk(out, "IHDR", header.bytes());

    std::vector<std::uint8_t> raw;
    const std::size_t stride = std::size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        // The caller must supply width * height * 4 bytes, as the row ranges are taken straight
        // from that size.
        raw.insert(raw.end(), rgba.begin() + std::ptrdiff_t(y * stride),
                   rgba.begin() + std::ptrdiff_t((y + 1) * stride));
    }
    chunk(out, "IDAT", zlibStored(raw));
    chunk(out, "IEND", {});
    return out.bytes();
}

} // namespace artgen
