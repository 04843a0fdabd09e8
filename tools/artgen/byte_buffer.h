#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace artgen {

// A growing byte sequence with little-endian writers: every file format the
// generator writes (BMP, ICO, PNG chunks excepted) stores its numbers
// least significant byte first.
class ByteBuffer {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u32be(std::uint32_t v);
    void text(std::string_view s);
    void append(const std::vector<std::uint8_t>& more);
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Writes the bytes to a file, replacing it; throws std::runtime_error on failure.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

} // namespace artgen
