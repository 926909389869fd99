// Vistrel - picture viewer and organiser.
#include "formats/transform/flip.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

// Mirrors 24-bit pictures, either into a second bitmap or within one. FlipBitmap reads source rows
// top down and picks the destination row and copy direction from the flags; FlipBitmapInPlace
// swaps pixels, then whole rows. Both refuse other formats before changing anything.
bool FlipBitmap(const Bitmap& source, Bitmap& destination, bool vertical, bool horizontal) {
  // The copy works on 3-byte pixels; other layouts would be torn apart.
  if (source.format() != PixelFormat::k24) return false;
  const int width = source.width();
  const int height = source.height();
  // Mirrored rows written into the picture being read would overwrite rows still needed, so a copy
  // becomes the source; its different address ends the recursion after one level.
  if (&source == &destination) {
    const Bitmap copy = source;
    return FlipBitmap(copy, destination, vertical, horizontal);
  }
  destination.reset(width, height, PixelFormat::k24);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = source.row(y);
    std::uint8_t* d = destination.row(vertical ? height - 1 - y : y);
    if (!horizontal) {
      std::memcpy(d, s, row_bytes);
      continue;
    }
    // Starts one past the last pixel, hence the step back before each read.
    const std::uint8_t* sp = s + row_bytes;
    for (int x = 0; x < width; ++x) {
      sp -= 3;
      d[0] = sp[0];
      d[1] = sp[1];
      d[2] = sp[2];
      d += 3;
    }
  }
  return true;
}

bool FlipBitmapInPlace(Bitmap& bitmap, bool vertical, bool horizontal) {
  if (bitmap.format() != PixelFormat::k24) return false;
  const int width = bitmap.width();
  const int height = bitmap.height();
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  if (horizontal) {
    for (int y = 0; y < height; ++y) {
      std::uint8_t* left = bitmap.row(y);
      // With width 5 the offsets run 0/12, 3/9, then meet at 6, leaving the middle pixel alone.
      std::uint8_t* right = left + row_bytes - 3;
      for (; left < right; left += 3, right -= 3) std::swap_ranges(left, left + 3, right);
    }
  }
  if (vertical) {
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
      std::swap_ranges(bitmap.row(top), bitmap.row(top) + row_bytes, bitmap.row(bottom));
  }
  return true;
}

}  // namespace vistrel
