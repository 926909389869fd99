// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"

namespace vistrel {

inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool HasPngSignature(std::span<const std::uint8_t> data);

// Decodes a PNG file into a 24-bit bitmap; transparent pixels are composed over white.
Bitmap DecodePng(std::span<const std::uint8_t> data);

}  // namespace vistrel
