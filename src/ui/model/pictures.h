#pragma once

#include <string_view>

// The pictures supplied with the program, compiled in as resources.
namespace pictures {
inline constexpr std::string_view diskette = ":/pictures/diskette.bmp";
inline constexpr std::string_view welcome = ":/pictures/welcome.bmp";
inline constexpr std::string_view applicationIcon = ":/pictures/orvwin.ico";
} // namespace pictures
