/*
 * Builds byte sequences in memory and saves them to disk. The wider writers split a number into
 * bytes and pass them to u8, so the byte order is the same on every processor.
 */
#include "byte_buffer.h"

#include <fstream>
#include <stdexcept>

namespace artgen {

void ByteBuffer::u16(std::uint16_t v)
{
    u8(static_cast<std::uint8_t>(v & 0xff));
    u8(static_cast<std::uint8_t>(v >> 8));
}

void ByteBuffer::u32(std::uint32_t v)
{
    u16(static_cast<std::uint16_t>(v & 0xffff));
    u16(static_cast<std::uint16_t>(v >> 16));
}

void ByteBuffer::u32be(std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        u8(static_cast<std::uint8_t>((v >> shift) & 0xff));
}

void ByteBuffer::text(std::string_view s)
{
    for (char c : s)
        u8(static_cast<std::uint8_t>(c));
}

void ByteBuffer::append(const std::vector<std::uint8_t>& more)
{
    bytes_.insert(bytes_.end(), more.begin(), more.end());
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the check below also catches a late write error,
    // besides a failed open.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace artgen
