// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Reads a Truevision Targa file of image type 1, 2, 3 (colour-mapped, true colour, grey) or
// their run-length encoded forms 9, 10, 11. The result is always a 24-bit bitmap: the picture
// is drawn from its colour pixels, so an alpha channel or attribute bit is dropped.
Bitmap ReadTga(std::span<const std::uint8_t> data);

// Writes an uncompressed true-colour Targa file: 18-byte header (type 2, no identifier, no
// colour map, 24 bits, descriptor 0) followed by the rows, bottom row first.
std::vector<std::uint8_t> WriteTga(const Bitmap& bitmap);

}  // namespace vistrel
