// Vistrel - picture viewer and organiser.
// The ".411" camera thumbnail: 64 x 48 pixels in groups of four luminances sharing one colour pair.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/bitmap.h"

namespace vistrel {

inline constexpr int k411Width = 64;
inline constexpr int k411Height = 48;
inline constexpr std::size_t k411FileSize = 4608;  // 48 rows x 16 groups x 6 bytes

// Decodes the data into a new 64 x 48 24-bit bitmap. Only the first 4608 bytes are used; groups
// the data does not reach (a short file) stay white.
Bitmap Decode411(std::span<const std::uint8_t> data);

// Reads a ".411" file. A missing file gives the white 64 x 48 bitmap; a file that exists but
// cannot be read throws Error(Io).
Bitmap Read411File(const std::string& path);

}  // namespace vistrel
