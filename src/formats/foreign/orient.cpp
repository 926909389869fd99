// Vistrel - picture viewer and organiser.
#include "formats/foreign/orient.h"

#include <cstring>

#include "util/error.h"

namespace vistrel {

namespace {

int PixelBytes(const Bitmap& b) {
  if (b.format() != PixelFormat::k24 && b.format() != PixelFormat::k32)
    throw Error(ErrorCode::InvalidArgument, "Only 24- and 32-bit bitmaps are turned");
  return b.bitsPerPixel() / 8;
}

}  // namespace

Bitmap RotatedAnticlockwise(const Bitmap& source, int quarter_turns) {
  const int n = PixelBytes(source);
  const int turns = ((quarter_turns % 4) + 4) % 4;
  if (turns == 0) return source;
  const int w = source.width(), h = source.height();
  const bool sideways = turns % 2 == 1;
  Bitmap out = Bitmap::Unfilled(sideways ? h : w, sideways ? w : h, source.format());
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = source.row(y);
    for (int x = 0; x < w; ++x) {
      // Where the pixel (x, y) lands after the turn.
      int tx = x, ty = y;
      if (turns == 1) tx = y, ty = w - 1 - x;
      else if (turns == 2) tx = w - 1 - x, ty = h - 1 - y;
      else tx = h - 1 - y, ty = x;
      std::memcpy(out.row(ty) + std::size_t(tx) * n, in + std::size_t(x) * n, n);
    }
  }
  return out;
}

Bitmap Mirrored(const Bitmap& source, MirrorAxis axis) {
  const int n = PixelBytes(source);
  const int w = source.width(), h = source.height();
  Bitmap out = Bitmap::Unfilled(w, h, source.format());
  for (int y = 0; y < h; ++y) {
    if (axis == MirrorAxis::TopBottom) {
      std::memcpy(out.row(h - 1 - y), source.row(y), std::size_t(w) * n);
      continue;
    }
    const std::uint8_t* in = source.row(y);
    std::uint8_t* o = out.row(y);
    for (int x = 0; x < w; ++x) std::memcpy(o + std::size_t(w - 1 - x) * n, in + std::size_t(x) * n, n);
  }
  return out;
}

}  // namespace vistrel
