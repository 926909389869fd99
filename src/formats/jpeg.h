// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Decodes a JPEG file at full size into a 24-bit bitmap (grey and CMYK files are converted).
Bitmap DecodeJpeg(std::span<const std::uint8_t> data);

// Decodes a JPEG file at the smallest of libjpeg's DCT scales (1/8, 2/8, ... 8/8) whose output is
// still at least min_width x min_height, or at full size when no smaller scale reaches it. Much
// cheaper than a full decode when the picture is to be shown or stored far smaller anyway.
Bitmap DecodeJpegScaled(std::span<const std::uint8_t> data, int min_width, int min_height);

// The width and height a JPEG file declares, from its header alone. Throws Error on a bad header.
struct JpegSize {
  int width = 0;
  int height = 0;
};
JpegSize ReadJpegSize(std::span<const std::uint8_t> data);

// Encodes a bitmap as baseline colour JPEG.
std::vector<std::uint8_t> EncodeJpeg(const Bitmap& bitmap, int quality = 90);

}  // namespace vistrel
