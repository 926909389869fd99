// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// One icon image: 24-bit colour pixels and a transparency mask, both row 0 on top.
struct IconImage {
  Bitmap color;                          // 24 bits per pixel
  std::vector<std::uint8_t> transparent;  // width * height bytes, 1 where the pixel is transparent
  // Empty, or width * height opacities (0 transparent, 255 opaque) for images that carry an alpha
  // channel; `transparent` then marks the pixels of opacity 0.
  std::vector<std::uint8_t> alpha;
};

// Reads a Windows icon (or cursor) file. Of several images the largest is taken (most pixels,
// then most bits per pixel, then the first in the directory). BMP-style images of 1, 4, 8, 24
// and 32 bits use their AND mask; a 32-bit image whose alpha bytes are not all zero uses its
// alpha channel instead. PNG-compressed images keep their alpha channel (or are opaque).
IconImage ReadIco(std::span<const std::uint8_t> data);

// Writes a one-image icon of the bitmap (the caller stretches it to the icon size first, at most
// 256 by 256). The colour of the bottom-left pixel is the transparent colour: the mask marks
// every pixel of that colour, and those pixels are stored black in the colour part, as icons
// expect. The colour part is stored at 8 bits per pixel with a palette of the colours present;
// a picture with more than 256 such colours is first reduced to the 6x6x6 colour cube (each
// channel rounded to the nearest multiple of 51).
std::vector<std::uint8_t> WriteIco(const Bitmap& bitmap);

}  // namespace vistrel
