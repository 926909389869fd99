// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Reads a WBMP type 0 file (wireless bitmap, 1 bit per pixel, 1 = white) into a 1-bit bitmap
// whose palette is black (index 0) and white (index 1). Extension headers are refused.
Bitmap ReadWbmp(std::span<const std::uint8_t> data);

// Writes WBMP type 0. Each pixel becomes white when white is nearer than black by squared RGB
// distance; the two distances can never be equal (their difference is 255 * (2 * (r+g+b) - 765),
// never zero), so there is no tie to break: r+g+b >= 383 is white.
std::vector<std::uint8_t> WriteWbmp(const Bitmap& bitmap);

}  // namespace vistrel
