// Vistrel - picture viewer and organiser.
#include "picture/bitmap_qimage.h"

#include <QPainter>
#include <cstring>

namespace vistrel {

namespace {

// Bridges bitmaps and QImage in both directions. Towards Qt, the view functions wrap the bitmap's
// buffer with the format chosen by SharedFormat and attach a colour table where there is a
// palette; 4-bit pictures are expanded into an image of their own instead. From Qt,
// BitmapFromQImage flattens transparency, converts to 24 bits and copies row by row.
QList<QRgb> ColorTable(const Bitmap& bitmap) {
  QList<QRgb> table;
  table.reserve(static_cast<qsizetype>(bitmap.palette().size()));
  for (const PaletteColor& c : bitmap.palette()) table.push_back(qRgb(c.red, c.green, c.blue));
  // QImage reads indexes past the table as undefined; pad so every index maps to black.
  const int needed = 1 << std::min(bitmap.bitsPerPixel(), 8);
  while (table.size() < needed) table.push_back(qRgb(0, 0, 0));
  return table;
}

QImage::Format SharedFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::k1: return QImage::Format_Mono;
    case PixelFormat::k8: return QImage::Format_Indexed8;
    case PixelFormat::k15: return QImage::Format_RGB555;
    case PixelFormat::k16: return QImage::Format_RGB16;
    case PixelFormat::k24: return QImage::Format_BGR888;
    case PixelFormat::k32: return QImage::Format_RGB32;
    // No QImage format packs two pixels into a byte, so callers must send 4-bit bitmaps to
    // Expand4Bit before asking here.
    case PixelFormat::k4: break;
  }
  return QImage::Format_Invalid;
}

QImage Expand4Bit(const Bitmap& bitmap) {
  QImage image(bitmap.width(), bitmap.height(), QImage::Format_Indexed8);
  image.setColorTable(ColorTable(bitmap));
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::uint8_t* s = bitmap.row(y);
    uchar* d = image.scanLine(y);
    // The high half of a byte is the left pixel: x = 4 reads the upper four bits of s[2], x = 5
    // the lower four. Indexes stay below 16, which the padded colour table covers.
    for (int x = 0; x < bitmap.width(); ++x) d[x] = (x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4);
  }
  return image;
}

}  // namespace

QImage BitmapImageView(Bitmap& bitmap) {
  if (bitmap.empty()) return {};
  if (bitmap.format() == PixelFormat::k4) return Expand4Bit(bitmap);
  // The stride is passed explicitly because QImage would otherwise assume its own line alignment.
  // The non-const pointer is what lets painting reach the bitmap.
  QImage image(bitmap.data(), bitmap.width(), bitmap.height(), static_cast<qsizetype>(bitmap.stride()),
               SharedFormat(bitmap.format()));
  if (bitmap.hasPalette()) image.setColorTable(ColorTable(bitmap));
  return image;
}

QImage BitmapImageView(const Bitmap& bitmap) {
  if (bitmap.empty()) return {};
  if (bitmap.format() == PixelFormat::k4) return Expand4Bit(bitmap);
  QImage image(bitmap.data(), bitmap.width(), bitmap.height(), static_cast<qsizetype>(bitmap.stride()),
               SharedFormat(bitmap.format()));
  if (bitmap.hasPalette()) image.setColorTable(ColorTable(bitmap));
  return image;
}

QImage AlphaBitmapImageView(const Bitmap& bgra) {
  // Other depths have no alpha byte and fall back to the opaque view.
  if (bgra.empty() || bgra.format() != PixelFormat::k32) return BitmapImageView(bgra);
  // Blue, green, red, alpha bytes in memory are QImage's ARGB32 on little-endian machines.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the pixel layout assumes a little-endian machine");
  return QImage(bgra.data(), bgra.width(), bgra.height(), static_cast<qsizetype>(bgra.stride()), QImage::Format_ARGB32);
}

Bitmap BitmapFromQImage(const QImage& image) {
  Bitmap out(image.width(), image.height(), PixelFormat::k24);
  // A null image has no scan lines to convert, so the empty bitmap is returned as it is.
  if (image.isNull()) return out;
  QImage rgb = image;
  // Transparency is blended onto white first, since converting straight to BGR888 would drop the
  // alpha instead of composing it.
  if (rgb.hasAlphaChannel()) {
    QImage flat(rgb.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter p(&flat);
    p.drawImage(0, 0, rgb);
    // Painting has to end before flat is shared with rgb and read.
    p.end();
    rgb = flat;
  }
  rgb = rgb.convertToFormat(QImage::Format_BGR888);
  const std::size_t row_bytes = static_cast<std::size_t>(out.width()) * 3;
  // Copied by row because the two strides may differ; only the pixel bytes are taken, not the
  // padding.
  for (int y = 0; y < out.height(); ++y) std::memcpy(out.row(y), rgb.constScanLine(y), row_bytes);
  return out;
}

}  // namespace vistrel
