// Vistrel - picture viewer and organiser.
#include "picture/foreign_loaders.h"

#include "formats/foreign/tiff_libtiff.h"
#include "picture/raster_graphic.h"

namespace vistrel {

namespace {

// Straight alpha composed over white, rounded: colour * a / 255 + 255 - a.
Bitmap OverWhite(const Bitmap& bgra) {
  Bitmap out = Bitmap::Unfilled(bgra.width(), bgra.height(), PixelFormat::k24);
  for (int y = 0; y < bgra.height(); ++y) {
    const std::uint8_t* in = bgra.row(y);
    std::uint8_t* o = out.row(y);
    for (int x = 0; x < bgra.width(); ++x, in += 4, o += 3) {
      const unsigned a = in[3];
      for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((in[c] * a + 255u * (255u - a) + 127u) / 255u);
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<Graphic> LoadLibtiffGraphic(std::span<const std::uint8_t> bytes) {
  LibtiffPicture tiff = DecodeTiffWithLibtiff(bytes);
  Bitmap pixels = tiff.bitmap.format() == PixelFormat::k32 ? OverWhite(tiff.bitmap) : std::move(tiff.bitmap);
  auto graphic = std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(pixels));
  graphic->setPageCount(tiff.page_count);
  return graphic;
}

}  // namespace vistrel
