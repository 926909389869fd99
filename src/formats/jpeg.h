// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Decodes a JPEG file at full size into a 24-bit bitmap (grey and CMYK files are converted).
Bitmap DecodeJpeg(std::span<const std::uint8_t> data);

// Encodes a bitmap as baseline colour JPEG.
std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality = 90);

}  // namespace vistrel
