// Vistrel - picture viewer and organiser.
// Shared by the bitmap-family fuzzers: a decoded picture must survive our own writer unchanged.
#pragma once

#include <cstdlib>

#include "formats/bitmap.h"

namespace vistrel::fuzz {

// Small pictures only, so that one input stays fast.
inline bool SmallEnough(const Bitmap& b) { return static_cast<long long>(b.width()) * b.height() <= 65536; }

inline void RequireSamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height()) std::abort();
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixelRgb(x, y) != b.pixelRgb(x, y)) std::abort();
}

}  // namespace vistrel::fuzz
