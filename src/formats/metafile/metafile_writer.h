// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// A placeable Windows metafile holding the bitmap as one META_STRETCHDIB record, with the
// bounding box (0,0)-(width,height) at 96 units per inch. Sides above 32767 do not fit the
// format's 16-bit coordinates and are refused with Error(TooLarge).
std::vector<std::uint8_t> WriteWmfImage(const Bitmap& bitmap);

// An enhanced metafile holding the bitmap as one EMR_STRETCHDIBITS record, recorded for a
// 96 pixels-per-inch reference device.
std::vector<std::uint8_t> WriteEmfImage(const Bitmap& bitmap);

}  // namespace vistrel
