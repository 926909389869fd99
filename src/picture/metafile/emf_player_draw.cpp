// Vistrel - picture viewer and organiser.
// EMF records that draw: lines, shapes, text and bitmaps.
#include "formats/metafile/dib.h"
#include "picture/bitmap_qimage.h"
#include "picture/metafile/emf_player_internal.h"

namespace vistrel::emf {

namespace {

using gdi::GdiCanvas;

// Turns EMF drawing records into calls on a GdiCanvas. PlayDrawRecord picks a decoder by record
// type; the decoder reads the fields through the record's cursor in file order, checks them, and
// then makes a canvas call. Strings and bitmaps lie at offsets from the record's start, so they
// are cut out with Slice rather than read through the cursor. When a count or offset does not fit,
// the decoders skip one byte more than remains, which puts the cursor into its failed state and so
// reports a malformed record.
enum EmfDraw : std::uint32_t {
  kPolyBezier = 2, kPolygon = 3, kPolyline = 4, kPolyBezierTo = 5, kPolylineTo = 6, kPolyPolyline = 7,
  kPolyPolygon = 8, kSetPixelV = 15, kEllipse = 42, kRectangle = 43, kRoundRect = 44, kArc = 45, kChord = 46,
  kPie = 47, kLineTo = 54, kArcTo = 55, kBitBlt = 76, kStretchBlt = 77, kSetDiBitsToDevice = 80,
  kAngleArc = 41, kPolyDraw = 56, kSetArcDirection = 57, kPolyDraw16 = 92, kAlphaBlend = 114, kTransparentBlt = 116,
  kStretchDiBits = 81, kExtTextOutA = 83, kExtTextOutW = 84, kPolyBezier16 = 85, kPolygon16 = 86,
  kPolyline16 = 87, kPolyBezierTo16 = 88, kPolylineTo16 = 89, kPolyPolyline16 = 90, kPolyPolygon16 = 91,
};

// Bit in the text options: every character then has two 32-bit steps, horizontal and vertical,
// instead of one.
constexpr std::uint32_t kEtoPdy = 0x2000;
// Plain copy of the source. Blended and keyed blits use it because their rop field holds something
// else.
constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// The two locals fix the read order; as arguments of one function call the reads could run in
// either order and swap x and y.
QPointF PointL(ByteCursor& c) {
  const double x = c.i32();
  const double y = c.i32();
  return {x, y};
}

// The edges are kept as stored, so right may be less than left and the width negative. The
// canvas's shape methods normalise the box themselves.
QRectF RectL(ByteCursor& c) {
  const double l = c.i32(), t = c.i32(), r = c.i32(), b = c.i32();
  return QRectF(QPointF(l, t), QPointF(r, b));
}

// `count` points of 16 or 32 bits each; the cursor fails when they do not fit the record.
std::vector<QPointF> Points(ByteCursor& c, std::size_t count, bool short_form) {
  const std::size_t each = short_form ? 4 : 8;
  std::vector<QPointF> out;
  // Dividing instead of multiplying avoids overflow, and testing before reserve() keeps a false
  // count from asking for a huge allocation. With 20 bytes left, the short form allows 5 points
  // and the long form 2.
  if (count > c.remaining() / each) {
    c.skip(c.remaining() + 1);
    return out;
  }
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (short_form) {
      const double x = c.i16();
      const double y = c.i16();
      out.emplace_back(x, y);
    } else {
      out.push_back(PointL(c));
    }
  }
  return out;
}

// `ok` is cleared on failure and never set, so several calls can share one flag and be checked
// once at the end. The size is compared with what remains after the offset, because offset + size
// could wrap: in a 100-byte record, offset 90 with size 20 fails since 20 > 10.
std::span<const std::uint8_t> Slice(const Record& r, std::uint32_t offset, std::size_t size, bool& ok) {
  if (offset > r.bytes.size() || size > r.bytes.size() - offset) {
    ok = false;
    return {};
  }
  return r.bytes.subspan(offset, size);
}

// The 16-bit and 32-bit records differ in point size alone, so both variants of a shape share a
// case here.
void PolyRecord(GdiCanvas& canvas, Record& r, bool short_form) {
  r.c.skip(16);  // bounds
  const std::vector<QPointF> points = Points(r.c, r.c.u32(), short_form);
  if (!r.c.ok()) return;
  switch (r.type) {
    case kPolyBezier: case kPolyBezier16: canvas.polyBezier(points, false); break;
    case kPolyBezierTo: case kPolyBezierTo16: canvas.polyBezier(points, true); break;
    case kPolygon: case kPolygon16: canvas.polygon(points); break;
    case kPolyline: case kPolyline16: canvas.polyline(points); break;
    // PlayDrawRecord sends ten types here and eight are named above, which leaves the two
    // PolylineTo forms.
    default: canvas.polylineTo(points); break;
  }
}

void PolyPolyRecord(GdiCanvas& canvas, Record& r, bool short_form) {
  ByteCursor& c = r.c;
  c.skip(16);  // bounds
  const std::uint32_t polys = c.u32();
  const std::uint32_t total = c.u32();
  // Each polygon needs a 4-byte count, so this bounds `polys` by the record's size before the
  // vector is allocated.
  if (!c.ok() || polys > c.remaining() / 4) {
    c.skip(c.remaining() + 1);
    return;
  }
  std::vector<std::uint32_t> counts(polys);
  // Summed in 64 bits, since 32-bit counts could wrap round to a small sum and pass the check
  // against `total`.
  std::uint64_t sum = 0;
  for (std::uint32_t& n : counts) {
    n = c.u32();
    sum += n;
  }
  if (sum > total) {
    c.skip(c.remaining() + 1);
    return;
  }
  std::vector<std::vector<QPointF>> all;
  all.reserve(polys);
  // The counts of the whole record come before its first point, which is why they had to be
  // collected in a loop of their own.
  for (std::uint32_t n : counts) all.push_back(Points(c, n, short_form));
  if (!c.ok()) return;
  if (r.type == kPolyPolygon || r.type == kPolyPolygon16) canvas.polyPolygon(all);
  else canvas.polyPolyline(all);
}

void TextRecord(GdiCanvas& canvas, Record& r) {
  ByteCursor& c = r.c;
  c.skip(16 + 4 + 8);  // bounds, graphics mode, scales
  const QPointF reference = PointL(c);
  const std::uint32_t chars = c.u32();
  const std::uint32_t off_string = c.u32();
  const std::uint32_t options = c.u32();
  const QRectF rect = RectL(c);
  const std::uint32_t off_dx = c.u32();
  if (!c.ok()) return;
  const bool wide = r.type == kExtTextOutW;
  bool ok = true;
  // The character count is widened before it is multiplied: in 32 bits, 0x80000000 characters of 2
  // bytes would give a size of 0 and pass the bounds check.
  const auto string_bytes = Slice(r, off_string, static_cast<std::size_t>(chars) * (wide ? 2 : 1), ok);
  if (!ok) {
    c.skip(c.remaining() + 1);
    return;
  }
  QString text;
  if (wide) {
    // `chars` is bounded by the slice above, so this allocation cannot exceed what the record
    // really holds.
    text.resize(static_cast<qsizetype>(chars));
    for (std::uint32_t i = 0; i < chars; ++i)
      text[i] = QChar(static_cast<char16_t>(string_bytes[2 * i] | (string_bytes[2 * i + 1] << 8)));
  } else {
    text = QString::fromLatin1(reinterpret_cast<const char*>(string_bytes.data()), static_cast<qsizetype>(chars));
  }
  std::vector<double> advances;
  const std::size_t stride = options & kEtoPdy ? 8 : 4;
  // Starting from false for a zero offset works because Slice never sets the flag. Missing or
  // out-of-range advances leave the list empty and the text is still drawn, whereas a bad string
  // offset fails the record.
  bool dx_ok = off_dx != 0;
  const auto dx_bytes = Slice(r, off_dx, static_cast<std::size_t>(chars) * stride, dx_ok);
  if (dx_ok) {
    ByteCursor d(dx_bytes);
    for (std::uint32_t i = 0; i < chars; ++i) {
      advances.push_back(d.i32());
      // Steps over the vertical half of the pair so that the next read is again a horizontal
      // advance.
      if (stride == 8) d.i32();
    }
  }
  // 0x2 (opaque) and 0x4 (clipped) are the options that use the rectangle; without either, its
  // fields carry no meaning and are not passed on.
  const std::optional<QRectF> box = (options & 0x6) ? std::optional<QRectF>(rect) : std::nullopt;
  canvas.textOut(reference, text, advances, options, box);
}

// Cuts the header and the pixel bits out of the record and decodes them. When `ok` comes back
// false the bitmap is empty and `bottom_up` has not been changed, so callers must test `ok` first.
Bitmap DibBitmap(const Record& r, std::uint32_t off_bmi, std::uint32_t cb_bmi, std::uint32_t off_bits,
                 std::uint32_t cb_bits, bool& ok, bool& bottom_up) {
  const auto info = Slice(r, off_bmi, cb_bmi, ok);
  const auto bits = Slice(r, off_bits, cb_bits, ok);
  if (!ok) return {};
  ByteCursor h(info);
  const std::uint32_t header = h.u32();
  h.u32();
  // A 12-byte header is the old core form, whose height has no sign and whose rows run bottom-up.
  // In the longer headers the height follows the width, and a negative one means top-down rows.
  bottom_up = header == 12 || h.i32() > 0;
  return DecodeDib(info, bits);  // throws on an invalid bitmap, ending playback
}

QImage DibImage(const Record& r, std::uint32_t off_bmi, std::uint32_t cb_bmi, std::uint32_t off_bits,
                std::uint32_t cb_bits, bool& ok, bool& bottom_up) {
  const Bitmap bitmap = DibBitmap(r, off_bmi, cb_bmi, off_bits, cb_bits, ok, bottom_up);
  if (!ok) return {};
  return BitmapImageView(bitmap).convertToFormat(QImage::Format_RGB32);
}

// AlphaBlend's source: a 32-bit bitmap's fourth byte is premultiplied alpha when the blend
// function says so; the constant alpha applies on top.
QImage BlendSource(const Bitmap& bitmap, bool per_pixel_alpha, int constant_alpha) {
  QImage image;
  if (per_pixel_alpha && bitmap.format() == PixelFormat::k32) {
    // This QImage constructor merely wraps the bitmap's memory; copy() gives the image its own
    // pixels, so the clamping below does not touch `bitmap`.
    image = QImage(bitmap.data(), bitmap.width(), bitmap.height(), static_cast<qsizetype>(bitmap.stride()),
                   QImage::Format_ARGB32_Premultiplied)
                .copy();
    // Colour above alpha is not premultiplied data; clamp it so that blending stays in range.
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // With alpha 0x40, a red of 0x80 is cut to 0x40 while a red of 0x20 stays.
        const int a = qAlpha(line[x]);
        line[x] = qRgba(std::min(qRed(line[x]), a), std::min(qGreen(line[x]), a), std::min(qBlue(line[x]), a), a);
      }
    }
  } else {
    image = BitmapImageView(bitmap).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  // Painting onto a transparent image with reduced opacity scales colour and alpha together, which
  // keeps the pixels premultiplied. A constant of 128 turns alpha 200 into about 100; 255 would
  // change nothing, so the pass is skipped.
  if (constant_alpha < 255) {
    QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter p(&faded);
    p.setOpacity(constant_alpha / 255.0);
    p.drawImage(0, 0, image);
    // Painting must be finished before `faded` is shared with `image`.
    p.end();
    image = faded;
  }
  return image;
}

// TransparentBlt's source: pixels of the transparent colour are left out.
QImage KeyedSource(const Bitmap& bitmap, std::uint32_t colour_ref) {
  QImage image = BitmapImageView(bitmap).convertToFormat(QImage::Format_ARGB32);
  // rgb() gives an opaque value with 0xFF on top. The loop therefore forces the pixel's alpha to
  // 0xFF before comparing, so that colour alone decides; a match must be exact.
  const QRgb key = gdi::ColorFromRef(colour_ref).rgb();
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((line[x] | 0xFF000000u) == key) line[x] = 0;
  }
  return image;
}

// Four record types share this layout up to the bitmap offsets; after them, all but BitBlt carry a
// source size.
void BlitRecord(GdiCanvas& canvas, Record& r) {
  ByteCursor& c = r.c;
  c.skip(16);  // bounds
  const double x = c.i32(), y = c.i32(), w = c.i32(), h = c.i32();
  // The raster operation; AlphaBlend keeps its blend function here, TransparentBlt its colour.
  const std::uint32_t rop = c.u32();
  const double src_x = c.i32(), src_y = c.i32();
  c.skip(24 + 4 + 4);  // source transform, background colour, colour usage
  const std::uint32_t off_bmi = c.u32(), cb_bmi = c.u32(), off_bits = c.u32(), cb_bits = c.u32();
  // BitBlt does not scale, so its source takes the destination's size.
  double src_w = w, src_h = h;
  if (r.type != kBitBlt) {
    src_w = c.i32();
    src_h = c.i32();
  }
  if (!c.ok()) return;
  const bool plain_blit = r.type == kBitBlt || r.type == kStretchBlt;
  // A blit without a source, such as a pattern fill, paints the rectangle using the raster
  // operation alone. The blended and keyed types have nothing to draw in that case.
  if (cb_bmi == 0 || cb_bits == 0) {
    if (plain_blit) canvas.patternBlt(QRectF(x, y, w, h), rop);
    return;
  }
  bool ok = true, bottom_up = true;
  const Bitmap bitmap = DibBitmap(r, off_bmi, cb_bmi, off_bits, cb_bits, ok, bottom_up);
  if (!ok) {
    c.skip(c.remaining() + 1);
    return;
  }
  QImage image;
  if (r.type == kAlphaBlend) {
    // The blend function is packed into one word: constant alpha in bits 16 to 23, the alpha
    // format in the top byte. 0x01800000 means per-pixel alpha with a constant of 128.
    const int constant_alpha = static_cast<int>((rop >> 16) & 0xFF);
    const bool per_pixel = ((rop >> 24) & 0x01) != 0;  // AC_SRC_ALPHA
    image = BlendSource(bitmap, per_pixel, constant_alpha);
  } else if (r.type == kTransparentBlt) {
    image = KeyedSource(bitmap, rop);
  } else {
    image = BitmapImageView(bitmap).convertToFormat(QImage::Format_RGB32);
  }
  // A blit's source is a device context: y counts from the top of the bitmap. Blended and keyed
  // sources are drawn over what is there.
  canvas.drawImage(QRectF(x, y, w, h), image, QRectF(src_x, src_y, src_w, src_h), plain_blit ? rop : kSrcCopy);
}

// SetDIBitsToDevice has no destination size, so it draws at the source's size with a plain copy.
// StretchDIBits adds a raster operation and a size of its own after the shared fields.
void DibBitsRecord(GdiCanvas& canvas, Record& r) {
  ByteCursor& c = r.c;
  c.skip(16);  // bounds
  const double x = c.i32(), y = c.i32(), src_x = c.i32(), src_y = c.i32();
  const double src_w = c.i32(), src_h = c.i32();
  const std::uint32_t off_bmi = c.u32(), cb_bmi = c.u32(), off_bits = c.u32(), cb_bits = c.u32();
  c.u32();  // colour usage
  double w = src_w, h = src_h;
  std::uint32_t rop = 0x00CC0020;
  if (r.type == kStretchDiBits) {
    rop = c.u32();
    w = c.i32();
    h = c.i32();
  }
  if (!c.ok()) return;
  bool ok = true, bottom_up = true;
  const QImage image = DibImage(r, off_bmi, cb_bmi, off_bits, cb_bits, ok, bottom_up);
  if (!ok) {
    c.skip(c.remaining() + 1);
    return;
  }
  // These records count the source y from the bottom of a bottom-up bitmap.
  const double top = bottom_up ? image.height() - src_y - src_h : src_y;
  canvas.drawImage(QRectF(x, y, w, h), image, QRectF(src_x, top, src_w, src_h), rop);
}

}  // namespace

// The return value tells whether the type is known, not whether something was drawn: a malformed
// record also returns true and is recognised by its failed cursor.
bool PlayDrawRecord(GdiCanvas& canvas, Record& r) {
  ByteCursor& c = r.c;
  switch (r.type) {
    case kPolyBezier: case kPolygon: case kPolyline: case kPolyBezierTo: case kPolylineTo:
      PolyRecord(canvas, r, false);
      break;
    case kPolyBezier16: case kPolygon16: case kPolyline16: case kPolyBezierTo16: case kPolylineTo16:
      PolyRecord(canvas, r, true);
      break;
    case kPolyPolyline: case kPolyPolygon: PolyPolyRecord(canvas, r, false); break;
    case kPolyPolyline16: case kPolyPolygon16: PolyPolyRecord(canvas, r, true); break;
    case kSetPixelV: {
      const QPointF p = PointL(c);
      const std::uint32_t colour = c.u32();
      if (c.ok()) canvas.setPixel(p, gdi::ColorFromRef(colour));
      break;
    }
    case kEllipse:
    case kRectangle: {
      const QRectF box = RectL(c);
      if (!c.ok()) break;
      if (r.type == kEllipse) canvas.ellipse(box);
      else canvas.rectangle(box);
      break;
    }
    case kRoundRect: {
      const QRectF box = RectL(c);
      const QPointF corner = PointL(c);
      // The corner is passed as the full width and height of the corner ellipse; roundRect halves
      // it into radii.
      if (c.ok()) canvas.roundRect(box, QSizeF(corner.x(), corner.y()));
      break;
    }
    case kArc: case kChord: case kPie: case kArcTo: {
      const QRectF box = RectL(c);
      const QPointF start = PointL(c);
      // The two points need not lie on the ellipse; arcPath takes just their directions from the
      // box's centre.
      const QPointF end = PointL(c);
      if (!c.ok()) break;
      const auto kind = r.type == kArc     ? GdiCanvas::ArcKind::Arc
                        : r.type == kChord ? GdiCanvas::ArcKind::Chord
                        : r.type == kPie   ? GdiCanvas::ArcKind::Pie
                                           : GdiCanvas::ArcKind::ArcTo;
      canvas.arc(kind, box, start, end);
      break;
    }
    case kLineTo: {
      const QPointF p = PointL(c);
      if (c.ok()) canvas.lineTo(p);
      break;
    }
    case kExtTextOutA:
    case kExtTextOutW: TextRecord(canvas, r); break;
    case kBitBlt:
    case kStretchBlt:
    case kAlphaBlend:
    case kTransparentBlt: BlitRecord(canvas, r); break;
    case kAngleArc: {
      const QPointF centre = PointL(c);
      const std::uint32_t radius = c.u32();
      const float start = c.f32(), sweep = c.f32();
      if (c.ok()) canvas.angleArc(centre, radius, start, sweep);
      break;
    }
    case kPolyDraw:
    case kPolyDraw16: {
      c.skip(16);  // bounds
      const std::uint32_t count = c.u32();
      const std::vector<QPointF> points = Points(c, count, r.type == kPolyDraw16);
      // One type byte per point follows the points, so room for them is checked separately.
      if (!c.ok() || !c.has(count)) {
        c.skip(c.remaining() + 1);
        break;
      }
      const auto types = c.bytes(count);
      canvas.polyDraw(points, std::vector<std::uint8_t>(types.begin(), types.end()));
      break;
    }
    case kSetArcDirection: {
      const std::uint32_t direction = c.u32();
      // Kept in the device state, so SaveDC and RestoreDC cover it. arcPath reads it, while
      // angleArc takes its direction from the sign of the sweep.
      if (c.ok()) canvas.state().arc_clockwise = direction == 2;  // AD_CLOCKWISE
      break;
    }
    case kSetDiBitsToDevice:
    case kStretchDiBits: DibBitsRecord(canvas, r); break;
    default: return false;  // unknown records are skipped
  }
  return true;
}

}  // namespace vistrel::emf
