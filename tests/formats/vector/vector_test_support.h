// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/bitmap.h"
#include "support/temp_dir.h"

namespace vistrel::test {

inline std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>((r << 16) | (g << 8) | b);
}

inline std::string HexRgb(std::uint32_t rgb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(rgb));
  return text;
}

// The number of pixels of exactly this colour inside the rectangle.
inline int CountColour(const Bitmap& b, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (b.pixelRgb(x, y) == rgb) ++n;
  return n;
}

}  // namespace vistrel::test
