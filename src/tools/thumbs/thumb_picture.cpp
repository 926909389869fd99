// Vistrel - picture viewer and organiser.
#include "tools/thumbs/thumb_picture.h"

#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/jpeg.h"
#include "picture/bitmap_qimage.h"
#include "picture/foreign_loaders.h"
#include "picture/raster_graphic.h"
#include "picture/sandboxed_load.h"
#include "tools/thumbs/thumbs_messages.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel::thumbs {

namespace {

std::string ExtensionOf(const std::string& path) {
  std::string ext = FileExtension(path);
  if (!ext.empty()) ext.erase(0, 1);
  return ext;
}

// The raster picture as a 32-bit image: its own pixels for plain bitmaps, else drawn at its own
// size on a transparent image, so that icons and GIF or PNG transparency keep their holes.
QImage RasterSource(const Graphic& graphic) {
  if (dynamic_cast<const RasterGraphic*>(&graphic) && graphic.bitmap()) {
    const QImage view = BitmapImageView(*graphic.bitmap());
    return view.convertToFormat(view.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  }
  QImage image(graphic.width(), graphic.height(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) throw Error(ErrorCode::TooLarge, "The picture is too large to draw");
  image.fill(Qt::transparent);
  QPainter painter(&image);
  graphic.draw(painter, QRectF(0, 0, image.width(), image.height()));
  painter.end();
  return image;
}

// Lays a 32-bit image over a 24-bit bitmap with its top-left corner at (left, top), clipped.
void Compose(const QImage& image, Bitmap& target, int left, int top) {
  const bool opaque = !image.hasAlphaChannel();
  const int x0 = std::max(left, 0), x1 = std::min(left + image.width(), target.width());
  const int y0 = std::max(top, 0), y1 = std::min(top + image.height(), target.height());
  for (int y = y0; y < y1; ++y) {
    const auto* s = reinterpret_cast<const QRgb*>(image.constScanLine(y - top)) + (x0 - left);
    std::uint8_t* d = target.row(y) + 3 * static_cast<std::size_t>(x0);
    for (int x = x0; x < x1; ++x, ++s, d += 3) {
      if (opaque) {
        d[0] = static_cast<std::uint8_t>(qBlue(*s));
        d[1] = static_cast<std::uint8_t>(qGreen(*s));
        d[2] = static_cast<std::uint8_t>(qRed(*s));
        continue;
      }
      // Premultiplied source over the bitmap.
      const int keep = 255 - qAlpha(*s);
      d[0] = static_cast<std::uint8_t>(qBlue(*s) + (d[0] * keep + 127) / 255);
      d[1] = static_cast<std::uint8_t>(qGreen(*s) + (d[1] * keep + 127) / 255);
      d[2] = static_cast<std::uint8_t>(qRed(*s) + (d[2] * keep + 127) / 255);
    }
  }
}

}  // namespace

ThumbPicture::ThumbPicture(std::unique_ptr<Graphic> graphic, int width, int height)
    : graphic_(std::move(graphic)), width_(width), height_(height) {
  if (graphic_->bitmap()) source_ = RasterSource(*graphic_);
}

// The same reading in the confined decoder. For a reduced JPEG only the header is read here, for
// the picture's own size.
struct DecodedThumb {
  std::unique_ptr<Graphic> graphic;
  int width = 0;
  int height = 0;
};
DecodedThumb LoadInDecoder(sandbox::DecoderClient& decoder, const std::string& path, GraphicKind kind,
                           const std::function<ThumbSize(int, int)>& wanted, bool full_jpeg,
                           const DecodeOptions& decode) {
  sandbox::DecodeOptions options = DecoderOptionsFor(decode);
  options.registry_only = 1;
  int width = 0, height = 0;
  if (ReducedDecoderFor(kind)) {
    // The formats of outside libraries: their header read by the decoder too, then the same
    // margin of twice the thumbnail as below.
    const PictureSize size = PictureSizeThroughDecoder(decoder, path, options);
    if (size.width <= 0 || size.height <= 0) throw Error(ErrorCode::Corrupt, msg::kPictureHasNoSize);
    const ThumbSize want = wanted(size.width, size.height);
    options.reduce_to_width = 2 * want.width;
    options.reduce_to_height = 2 * want.height;
    width = size.width;
    height = size.height;
  } else if (kind == GraphicKind::Jpeg && !full_jpeg) {
    std::vector<std::uint8_t> head(256 * 1024);
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
      head.resize(std::fread(head.data(), 1, head.size(), in));
      std::fclose(in);
    } else {
      throw Error(ErrorCode::Io, path + ": " + std::strerror(errno));
    }
    const JpegSize size = ReadJpegSize(head, decode);
    if (size.width <= 0 || size.height <= 0) throw Error(ErrorCode::Corrupt, msg::kPictureHasNoSize);
    const ThumbSize want = wanted(size.width, size.height);
    options.reduce_to_width = 2 * want.width;
    options.reduce_to_height = 2 * want.height;
    width = size.width;
    height = size.height;
  }
  LoadedImage image = LoadThroughDecoder(decoder, path, options);
  std::unique_ptr<Graphic> graphic = std::move(image.graphic);
  if (!graphic || graphic->width() <= 0 || graphic->height() <= 0) throw Error(ErrorCode::Corrupt, msg::kPictureHasNoSize);
  if (width == 0) {
    width = graphic->width();
    height = graphic->height();
  }
  return {std::move(graphic), width, height};
}

ThumbPicture ThumbPicture::Load(const std::string& path, const PictureFormatEntry* entry,
                                const std::function<ThumbSize(int, int)>& wanted, bool full_jpeg,
                                const DecodeOptions& decode) {
  if (!entry || !entry->loader) throw Error(ErrorCode::UnknownFormat, "Unknown picture file extension ." + ExtensionOf(path));
  if (std::shared_ptr<sandbox::DecoderClient> decoder = ViewerDecoder(); decoder && DecodesInDecoder(entry->kind))
  {
    DecodedThumb thumb = LoadInDecoder(*decoder, path, entry->kind, wanted, full_jpeg, decode);
    return ThumbPicture(std::move(thumb.graphic), thumb.width, thumb.height);
  }
  std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  if (entry->kind == GraphicKind::Jpeg && !full_jpeg) {
    // Only the thumbnail's pixels are needed: libjpeg's DCT scaling skips most of the work. The
    // decode covers twice the thumbnail, so that the area averaging after it has whole blocks to
    // average; a decode just covering the thumbnail is shrunk by a sliver and drifts by up to half
    // a block from what the full decode gives.
    const JpegSize size = ReadJpegSize(bytes, decode);
    if (size.width <= 0 || size.height <= 0) throw Error(ErrorCode::Corrupt, msg::kPictureHasNoSize);
    const ThumbSize want = wanted(size.width, size.height);
    Bitmap pixels = DecodeJpegScaled(bytes, 2 * want.width, 2 * want.height, decode);
    return ThumbPicture(std::make_unique<RasterGraphic>(GraphicKind::Jpeg, std::move(pixels)), size.width, size.height);
  }
  // Formats of outside libraries with a scaled decode: the same margin of twice the thumbnail. A
  // header that cannot be read goes to the whole decode, which names what is wrong.
  int width = 0, height = 0;
  if (const ReducedDecoder* reduced = ReducedDecoderFor(entry->kind); reduced && reduced->header_size(bytes, decode, width, height)) {
    const ThumbSize want = wanted(width, height);
    Bitmap pixels = reduced->decode(bytes, 2 * want.width, 2 * want.height, decode);
    return ThumbPicture(std::make_unique<RasterGraphic>(GraphicKind::Bitmap, std::move(pixels)), width, height);
  }
  std::unique_ptr<Graphic> graphic = entry->loader(std::move(bytes), decode);
  if (!graphic || graphic->width() <= 0 || graphic->height() <= 0)
    throw Error(ErrorCode::Corrupt, msg::kPictureHasNoSize);
  const int w = graphic->width(), h = graphic->height();
  return ThumbPicture(std::move(graphic), w, h);
}

const QImage& ThumbPicture::scaledTo(int width, int height) {
  if (scaled_.width() == width && scaled_.height() == height) return scaled_;
  scaled_ = source_.width() == width && source_.height() == height
                ? source_
                : source_.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled_.isNull()) throw Error(ErrorCode::TooLarge, "The picture cannot be scaled to that size");
  // Scaling may hand back another 32-bit layout; composing reads plain QRgb pixels.
  if (scaled_.format() != QImage::Format_RGB32 && scaled_.format() != QImage::Format_ARGB32_Premultiplied)
    scaled_ = scaled_.convertToFormat(scaled_.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                : QImage::Format_RGB32);
  return scaled_;
}

void ThumbPicture::drawInto(Bitmap& target, const ThumbRect& rect) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  if (target.format() != PixelFormat::k24) target = target.toRgb24();
  if (isVector()) {
    QImage view = BitmapImageView(target);
    QPainter painter(&view);
    if (!painter.isActive()) throw Error(ErrorCode::Codec, "The picture cannot be drawn");
    graphic_->draw(painter, QRectF(rect.left, rect.top, rect.width(), rect.height()));
    return;
  }
  Compose(scaledTo(rect.width(), rect.height()), target, rect.left, rect.top);
}

Bitmap ThumbPicture::fitted(int box_width, int box_height) {
  // The limiting side fills the box; the other follows the aspect ratio, in whole numbers.
  const long long w = width_, h = height_, bw = std::max(box_width, 1), bh = std::max(box_height, 1);
  const bool width_limits = bw * h <= bh * w;
  const int fw = static_cast<int>(std::max(1LL, width_limits ? bw : w * bh / h));
  const int fh = static_cast<int>(std::max(1LL, width_limits ? h * bw / w : bh));
  Bitmap preview(fw, fh, PixelFormat::k24);
  drawInto(preview, {0, 0, fw, fh});
  return preview;
}

}  // namespace vistrel::thumbs
