// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>

#include "formats/bitmap.h"

namespace vistrel {

// A 24-bit bitmap of one colour, for pictures the window tests write and show.
inline Bitmap Filled(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  Bitmap bmp(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bmp.row(y)[3 * x] = b;
      bmp.row(y)[3 * x + 1] = g;
      bmp.row(y)[3 * x + 2] = r;
    }
  return bmp;
}

}  // namespace vistrel
