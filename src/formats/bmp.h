// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Reads a Windows bitmap file (BITMAPFILEHEADER + info header) in any depth, including RLE4,
// RLE8 and bit fields. The bitmap keeps the file's pixel format where the layout allows.
Bitmap ReadBmp(std::span<const std::uint8_t> data);

// Writes a Windows bitmap file in the bitmap's own pixel format.
std::vector<std::uint8_t> WriteBmp(const Bitmap& bitmap);

}  // namespace vistrel
