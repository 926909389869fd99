// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Reads a Windows bitmap file (BITMAPFILEHEADER + info header) in any depth, including RLE4,
// RLE8 and bit fields. The bitmap keeps the file's pixel format where the layout allows.
Bitmap ReadBmp(std::span<const std::uint8_t> data);

// ReadBmp of a file's bytes, with the same results and errors, but rows stored as a bitmap holds
// them go straight from the file into the bitmap: the file is not held in memory beside it.
Bitmap ReadBmpFile(const std::string& path);

// Writes a Windows bitmap file in the bitmap's own pixel format.
std::vector<std::uint8_t> WriteBmp(const Bitmap& bitmap);

// The same file in two parts, for pictures too large to hold twice: the headers and palette
// (after WriteBmp's checks, which throw as there), then the pixel rows written into `file`.
std::vector<std::uint8_t> BmpFileHead(const Bitmap& bitmap);
void WriteBmpRows(const Bitmap& bitmap, std::FILE* file);

}  // namespace vistrel
