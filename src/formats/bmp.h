// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Reads a Windows bitmap file (BITMAPFILEHEADER + info header) in any depth, including RLE4,
// RLE8 and bit fields. The bitmap keeps the file's pixel format where the layout allows.
Bitmap ReadBmp(std::span<const std::uint8_t> data);

// Writes a Windows bitmap file in the bitmap's own pixel format.
std::vector<std::uint8_t> WriteBmp(const Bitmap& bitmap);

// The same file in two parts, for pictures too large to hold twice: the headers and palette
// (after WriteBmp's checks, which throw as there), then the pixel rows written into `file`.
std::vector<std::uint8_t> BmpFileHead(const Bitmap& bitmap);
void WriteBmpRows(const Bitmap& bitmap, std::FILE* file);

}  // namespace vistrel
