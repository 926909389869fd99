// Vistrel - picture viewer and organiser.
#include "formats/transform/invert.h"

namespace vistrel {

// Flips every bit of each colour byte (200 becomes 55), so inverting twice restores the 24-bit
// picture; bytes past width * 3 stay untouched.
void InvertBitmap(Bitmap& bitmap) {
  if (bitmap.format() != PixelFormat::k24) bitmap = bitmap.toRgb24();
  const std::size_t row_bytes = static_cast<std::size_t>(bitmap.width()) * 3;
  for (int y = 0; y < bitmap.height(); ++y) {
    std::uint8_t* p = bitmap.row(y);
    for (std::size_t i = 0; i < row_bytes; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
  }
}

}  // namespace vistrel
