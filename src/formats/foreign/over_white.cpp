// Vistrel - picture viewer and organiser.
#include "formats/foreign/over_white.h"

namespace vistrel {

// Flattens transparency into a fresh 24-bit bitmap, keeping the channel order and dropping the
// alpha byte.
Bitmap ComposedOverWhite(const Bitmap& bgra) {
  if (bgra.format() != PixelFormat::k32) return bgra;
  Bitmap out = Bitmap::Unfilled(bgra.width(), bgra.height(), PixelFormat::k24);
  for (int y = 0; y < bgra.height(); ++y) {
    const std::uint8_t* in = bgra.row(y);
    std::uint8_t* o = out.row(y);
    for (int x = 0; x < bgra.width(); ++x, in += 4, o += 3) {
      const unsigned a = in[3];
      // Adding 127 rounds to nearest: colour 100 at alpha 128 gives (12800 + 32385 + 127) / 255 =
      // 177; the result never passes 255.
      for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((in[c] * a + 255u * (255u - a) + 127u) / 255u);
    }
  }
  return out;
}

}  // namespace vistrel
