// Vistrel - picture viewer and organiser.
#include "picture/metafile/wmf_player.h"

#include <QPainter>
#include <cmath>
#include <cstring>

#include "formats/metafile/byte_cursor.h"
#include "formats/metafile/dib.h"
#include "picture/bitmap_qimage.h"
#include "picture/metafile/gdi_canvas.h"
#include "picture/metafile/gdi_region.h"
#include "util/error.h"

namespace vistrel {

namespace {

using gdi::GdiCanvas;

// Plays WMF records onto a canvas that imitates the Windows drawing interface. PlayWmf walks the
// records in file order, wraps the parameter bytes of each in a Params cursor and lets PlayRecord
// switch on the function number. Mapping, selected objects and clip live in the GdiCanvas and
// carry over from one record to the next, so the order matters. Reading past the end marks the
// cursor as failed, and PlayWmf stops there. WmfFrame finds the area drawn, from which
// WmfPixelSize derives the picture size and PlayWmf the mapping onto the target.
enum WmfFunction : std::uint16_t {
  kSetBkColor = 0x0201, kSetBkMode = 0x0102, kSetMapMode = 0x0103, kSetRop2 = 0x0104,
  kSetPolyFillMode = 0x0106, kSetTextColor = 0x0209, kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C,
  kSetViewportOrg = 0x020D, kSetViewportExt = 0x020E, kOffsetWindowOrg = 0x020F, kScaleWindowExt = 0x0410,
  kOffsetViewportOrg = 0x0211, kScaleViewportExt = 0x0412, kLineTo = 0x0213, kMoveTo = 0x0214,
  kExcludeClipRect = 0x0415, kIntersectClipRect = 0x0416, kArc = 0x0817, kEllipse = 0x0418, kPie = 0x081A,
  kRectangle = 0x041B, kRoundRect = 0x061C, kSaveDc = 0x001E, kSetPixel = 0x041F, kTextOut = 0x0521,
  kPolygon = 0x0324, kPolyline = 0x0325, kRestoreDc = 0x0127, kSelectClipRegion = 0x012C,
  kSelectObject = 0x012D, kSetTextAlign = 0x012E, kChord = 0x0830, kExtTextOut = 0x0A32,
  kSetDibToDev = 0x0D33, kPolyPolygon = 0x0538, kDibBitBlt = 0x0940, kDibStretchBlt = 0x0B41,
  kDibCreatePatternBrush = 0x0142, kStretchDib = 0x0F43, kDeleteObject = 0x01F0, kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9, kCreatePenIndirect = 0x02FA, kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC, kCreateRegion = 0x06FF, kPatBlt = 0x061D, kOffsetClipRgn = 0x0220,
  kFillRegion = 0x0228, kFrameRegion = 0x0429, kPaintRegion = 0x012B, kInvertRegion = 0x012A,
};

// Reads the parameters of one record; words given in reverse order are read in file order.
struct Params {
  explicit Params(std::span<const std::uint8_t> bytes) : c(bytes), size(bytes.size()) {}
  ByteCursor c;
  // The full length of the record, kept because the cursor's remaining count shrinks while
  // reading; the minimum length test and the bitmap test of the blit records need the original
  // value.
  std::size_t size;
  double s() { return c.i16(); }
  QPointF yx() {
    // Two statements fix the order of the reads; as arguments of one call, the two i16() calls
    // could run in either order and swap the axes.
    const double y = c.i16();
    const double x = c.i16();
    return {x, y};
  }
  // bottom, right, top, left
  QRectF box() {
    const double bottom = c.i16(), right = c.i16(), top = c.i16(), left = c.i16();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
  }
  std::vector<QPointF> points(std::size_t count) {
    std::vector<QPointF> out;
    // A count larger than the record can hold, such as 3 points with fewer than 12 bytes left,
    // gives an empty list. The skip past the end marks the cursor as failed, so playback stops
    // after this record, and no memory is reserved for the claimed count.
    if (!c.has(count * 4)) { c.skip(count * 4); return out; }
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const double x = c.i16();
      const double y = c.i16();
      out.emplace_back(x, y);
    }
    return out;
  }
};

// Maps one byte to one character, so the text keeps the length its record states and kExtTextOut
// can pair one advance with each byte.
QString AnsiText(std::span<const std::uint8_t> bytes) {
  return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// An Error from decoding passes through: kDibCreatePatternBrush catches it and uses black, while
// the blit records let it reach PlayWmf, which ends playback.
QImage DibImage(std::span<const std::uint8_t> packed) {
  const Bitmap bitmap = DecodePackedDib(packed);
  return BitmapImageView(bitmap).convertToFormat(QImage::Format_RGB32);
}

bool DibIsBottomUp(std::span<const std::uint8_t> packed) {
  ByteCursor c(packed);
  const std::uint32_t header = c.u32();
  // A 12-byte header is the old core header, whose height has no sign, so its rows run bottom-up.
  // In the longer headers the width is passed over and the sign of the height decides: 200 is
  // bottom-up, -200 is top-down.
  if (header == 12) return true;
  c.u32();
  return c.i32() > 0;
}

// Source rectangle of StretchDIBits-style records, whose y counts from the bottom of a
// bottom-up DIB.
QRectF DibSource(const QImage& image, bool bottom_up, double x, double y, double w, double h) {
  // The image has its top row first, so y is turned round: in an image 100 high, a strip 20 high
  // at y 10 from the bottom starts at 100 - 10 - 20 = 70 from the top.
  if (bottom_up) y = image.height() - y - h;
  return QRectF(x, y, w, h);
}

// Fields are read strictly in file order. The fixed part takes 18 bytes, five words and eight
// single bytes, which is the minimum PlayRecord has already checked; the face name after it may be
// short or absent.
gdi::Font ReadFont(Params& p) {
  gdi::Font f;
  f.height = p.s();
  f.width = p.s();
  f.escapement = p.c.i16();
  p.c.i16();  // orientation
  f.weight = p.c.i16();
  f.italic = p.c.u8() != 0;
  f.underline = p.c.u8() != 0;
  f.strikeout = p.c.u8() != 0;
  p.c.skip(5);  // charset, precisions, quality, pitch and family
  const std::span<const std::uint8_t> face = p.c.remaining() > 0 ? p.c.bytes(std::min<std::size_t>(32, p.c.remaining())) : std::span<const std::uint8_t>{};
  // The name ends at its first zero byte, or at the end of the bytes taken when there is none, as
  // with a name that fills 32 bytes.
  std::size_t n = 0;
  while (n < face.size() && face[n] != 0) ++n;
  f.face = AnsiText(face.first(n));
  return f;
}

// A region object: a header, then bands of equal height, each with its pairs of left and right
// edges. A band that leaves the record ends the list; the rectangles read so far are kept.
gdi::Region ReadRegion(Params& p) {
  // The two skips and the scan count make up the 22 bytes that MinParamBytes demands for a region.
  p.c.skip(10);  // next in chain, object type, object count, region size
  const int scans = p.c.u16();
  p.c.skip(10);  // widest scan, bounds
  gdi::Region region;
  for (int i = 0; i < scans && p.c.ok(); ++i) {
    const std::size_t count = p.c.u16();
    const long long top = p.c.i16(), bottom = p.c.i16();
    // Checked before the first edge is read, so a band is taken whole or not at all. A count of 4
    // needs 10 bytes: four edges and the repeated count.
    if (!p.c.has(count * 2 + 2)) break;
    // The count is in edges, not pairs. Writing the test as k + 1 < count keeps a count of 0 from
    // wrapping round, and a count of 5 gives two pairs.
    for (std::size_t k = 0; k + 1 < count; k += 2) {
      const long long left = p.c.i16(), right = p.c.i16();
      // Reversed edges are put in order by RectFromEdges and empty rectangles are dropped, so the
      // list holds rectangles with a positive width and height.
      if (const auto rect = gdi::RectFromEdges(left, top, right, bottom)) region.rects.push_back(*rect);
    }
    // The unpaired last edge still has to be passed over, or the next band would start one word
    // too early.
    if (count % 2) p.c.skip(2);
    p.c.skip(2);  // the count again
  }
  return region;
}

// The old pattern brush: a device-dependent bitmap, top row first. Monochrome patterns (the kind
// writers store) draw their 0 bits black and their 1 bits white; other depths fall back to black.
gdi::Brush ReadPatternBrush(Params& p) {
  p.c.i16();  // type
  const int width = p.c.i16(), height = p.c.i16(), width_bytes = p.c.i16();
  const int planes = p.c.u8(), bits_pixel = p.c.u8();
  p.c.skip(4 + 18);  // bits pointer, reserved
  gdi::Brush brush;
  brush.style = gdi::kBsSolid;
  brush.color = Qt::black;
  // The tests run left to right and depend on it: width_bytes is known to be at least one before
  // it is converted to an unsigned size. A width of 10 needs (10 + 7) / 8 = 2 bytes in each row.
  const bool usable = p.c.ok() && planes == 1 && bits_pixel == 1 && width > 0 && height > 0 && width <= 4096 &&
                      height <= 4096 && width_bytes >= (width + 7) / 8 &&
                      p.c.has(static_cast<std::size_t>(width_bytes) * static_cast<std::size_t>(height));
  // A solid black brush is returned instead of nothing, so the caller still has an object to
  // store.
  if (!usable) return brush;
  QImage pattern(width, height, QImage::Format_Mono);
  pattern.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // Rows are copied one at a time because the file spaces them by width_bytes while QImage pads
  // its own rows to four bytes. Just the bytes that hold pixels are copied, which leaves the
  // padding of the file behind.
  for (int y = 0; y < height; ++y) {
    const auto row = p.c.bytes(static_cast<std::size_t>(width_bytes));
    std::memcpy(pattern.scanLine(y), row.data(), static_cast<std::size_t>((width + 7) / 8));
  }
  brush.style = gdi::kBsPattern;
  brush.pattern = pattern.convertToFormat(QImage::Format_RGB32);
  return brush;
}

// Gives null both for a slot without an object and for one that holds another kind of object, so
// callers treat the two alike.
const gdi::Region* RegionAt(const GdiCanvas& canvas, std::size_t index) {
  const gdi::Object* o = canvas.objectAt(index);
  return o ? std::get_if<gdi::Region>(o) : nullptr;
}

// A region is kept in logical units and placed with the mapping in force when it is used.
QPainterPath DevicePath(const GdiCanvas& canvas, const QPainterPath& logical) {
  return canvas.logicalToDevice().map(logical);
}

QPainterPath DevicePath(const GdiCanvas& canvas, const gdi::Region& region) {
  return DevicePath(canvas, gdi::RegionPath(region.rects));
}

// The fewest parameter bytes each drawing record needs; a shorter record is malformed.
std::size_t MinParamBytes(std::uint16_t function) {
  // These sizes cover the fixed part only; lists, text and bitmaps are checked where they are
  // read. For kStretchDib that is 4 bytes of raster operation, 2 of colour usage and eight words,
  // 22 in total. An unlisted function needs nothing and is tested by its own reads.
  switch (function) {
    case kSetBkColor: case kSetTextColor: case kSetWindowOrg: case kSetWindowExt: case kSetViewportOrg:
    case kSetViewportExt: case kOffsetWindowOrg: case kOffsetViewportOrg: case kMoveTo: case kLineTo:
    case kOffsetClipRgn:
      return 4;
    case kSetBkMode: case kSetMapMode: case kSetRop2: case kSetPolyFillMode: case kSetTextAlign:
    case kRestoreDc: case kSelectObject: case kDeleteObject: case kPolygon: case kPolyline: case kPolyPolygon:
    case kTextOut: case kSelectClipRegion: case kPaintRegion: case kInvertRegion:
      return 2;
    case kFillRegion: return 4;
    case kFrameRegion: return 8;
    case kCreateRegion: return 22;
    case kScaleWindowExt: case kScaleViewportExt: case kExcludeClipRect: case kIntersectClipRect:
    case kRectangle: case kEllipse: case kSetPixel: case kExtTextOut:
      return 8;
    case kRoundRect: case kPatBlt: return 12;
    case kArc: case kPie: case kChord: return 16;
    case kCreatePenIndirect: return 10;
    case kCreateBrushIndirect: return 8;
    case kCreateFontIndirect: return 18;
    case kDibCreatePatternBrush: return 4;
    case kStretchDib: return 22;
    case kDibBitBlt: return 16;
    case kDibStretchBlt: return 20;
    case kSetDibToDev: return 18;
    default: return 0;
  }
}

void PlayRecord(GdiCanvas& canvas, std::uint16_t function, Params& p) {
  // Tested before the canvas is touched, so a record that is too short changes no state and draws
  // nothing.
  if (p.size < MinParamBytes(function)) {
    p.c.skip(p.size + 1);  // marks the record as malformed
    return;
  }
  // Fetched anew for each record, so the reference is not carried across a save or restore of the
  // state.
  gdi::DcState& s = canvas.state();
  switch (function) {
    case kSetBkColor: s.bk_color = gdi::ColorFromRef(p.c.u32()); break;
    case kSetBkMode: s.bk_mode = p.c.u16(); break;
    case kSetMapMode: s.map_mode = p.c.u16(); break;
    case kSetRop2: s.rop2 = p.c.u16(); break;
    case kSetPolyFillMode: s.poly_fill_mode = p.c.u16(); break;
    case kSetTextColor: s.text_color = gdi::ColorFromRef(p.c.u32()); break;
    case kSetTextAlign: s.text_align = p.c.u16(); break;
    case kSetWindowOrg: s.window_org = p.yx(); break;
    case kSetWindowExt: s.window_ext = p.yx(); break;
    case kSetViewportOrg: s.viewport_org = p.yx(); break;
    case kSetViewportExt: s.viewport_ext = p.yx(); break;
    case kOffsetWindowOrg: s.window_org += p.yx(); break;
    case kOffsetViewportOrg: s.viewport_org += p.yx(); break;
    case kScaleWindowExt:
    case kScaleViewportExt: {
      // The words come as denominator then numerator, y before x. A zero denominator leaves both
      // axes as they were; otherwise an extent of 100 with 1 over 2 becomes 50.
      const double y_den = p.s(), y_num = p.s(), x_den = p.s(), x_num = p.s();
      if (x_den == 0 || y_den == 0) break;
      QPointF& ext = function == kScaleWindowExt ? s.window_ext : s.viewport_ext;
      ext = QPointF(ext.x() * x_num / x_den, ext.y() * y_num / y_den);
      break;
    }
    case kMoveTo: canvas.moveTo(p.yx()); break;
    case kLineTo: canvas.lineTo(p.yx()); break;
    case kExcludeClipRect: canvas.excludeClipRect(p.box()); break;
    case kIntersectClipRect: canvas.intersectClipRect(p.box()); break;
    case kOffsetClipRgn: canvas.offsetClip(p.yx()); break;
    case kSelectClipRegion: {
      // Selecting anything but a region (a null handle in the writer) removes the clip.
      const gdi::Region* region = RegionAt(canvas, p.c.u16());
      canvas.setClipRegion(region ? std::optional(DevicePath(canvas, *region)) : std::nullopt, gdi::kRgnCopy);
      break;
    }
    case kFillRegion:
    case kFrameRegion: {
      const gdi::Region* region = RegionAt(canvas, p.c.u16());
      const gdi::Brush* brush = canvas.brushAt(p.c.u16());
      // A missing region or brush makes the record do nothing, yet the cursor stays good and
      // playback goes on.
      if (!region || !brush) break;
      if (function == kFillRegion) {
        canvas.fillDeviceRegion(DevicePath(canvas, *region), *brush);
      } else {
        // Height is stored before width. The frame is built in logical units and mapped
        // afterwards, so its thickness scales with the drawing; RegionFramePath raises a zero
        // thickness to 1.
        const int height = p.c.i16(), width = p.c.i16();
        canvas.fillDeviceRegion(DevicePath(canvas, gdi::RegionFramePath(region->rects, std::abs(width), std::abs(height))),
                                *brush);
      }
      break;
    }
    case kPaintRegion:
    case kInvertRegion: {
      const gdi::Region* region = RegionAt(canvas, p.c.u16());
      if (!region) break;
      const QPainterPath device = DevicePath(canvas, *region);
      // Painting takes the brush selected at this moment, whereas inverting needs no brush.
      if (function == kPaintRegion) canvas.fillDeviceRegion(device, canvas.state().brush);
      else canvas.invertDeviceRegion(device);
      break;
    }
    case kRectangle: canvas.rectangle(p.box()); break;
    case kEllipse: canvas.ellipse(p.box()); break;
    case kRoundRect: {
      const double h = p.s(), w = p.s();
      canvas.roundRect(p.box(), QSizeF(w, h));
      break;
    }
    case kArc:
    case kPie:
    case kChord: {
      // The end point is stored before the start point. Exchanging them would draw the other part
      // of the ellipse.
      const QPointF end = p.yx();
      const QPointF start = p.yx();
      const QRectF box = p.box();
      const auto kind = function == kArc ? GdiCanvas::ArcKind::Arc
                        : function == kPie ? GdiCanvas::ArcKind::Pie : GdiCanvas::ArcKind::Chord;
      canvas.arc(kind, box, start, end);
      break;
    }
    case kSetPixel: {
      // The colour comes first in the record, so it is read in a statement of its own before the
      // point.
      const QColor color = gdi::ColorFromRef(p.c.u32());
      canvas.setPixel(p.yx(), color);
      break;
    }
    case kPolygon:
    case kPolyline: {
      const std::size_t count = p.c.u16();
      const std::vector<QPointF> points = p.points(count);
      if (function == kPolygon) canvas.polygon(points);
      else canvas.polyline(points);
      break;
    }
    case kPolyPolygon: {
      const std::size_t polys = p.c.u16();
      std::vector<std::size_t> counts;
      // The counts of the separate polygons stand together ahead of the points, so they are
      // collected first. Counts of 3 and 4 take 4 bytes and are followed by 12 and then 16 bytes
      // of points. The ok() test ends the loop early when the list runs out.
      for (std::size_t i = 0; i < polys && p.c.ok(); ++i) counts.push_back(p.c.u16());
      std::vector<std::vector<QPointF>> all;
      for (std::size_t n : counts) all.push_back(p.points(n));
      canvas.polyPolygon(all);
      break;
    }
    case kTextOut: {
      const std::size_t length = p.c.u16();
      const QString text = AnsiText(p.c.bytes(length));
      // Text is padded to an even length: 5 characters fill 6 bytes, and the position comes after
      // the padding.
      p.c.skip(length % 2);
      canvas.textOut(p.yx(), text, {}, 0, std::nullopt);
      break;
    }
    case kExtTextOut: {
      const QPointF at = p.yx();
      const std::size_t length = p.c.u16();
      const std::uint16_t options = p.c.u16();
      std::optional<QRectF> rect;
      // The rectangle is present only when one of these two option bits is set. Reading it
      // regardless would take 8 bytes of the text.
      if (options & 0x6) {
        const double l = p.s(), t = p.s(), r = p.s(), b = p.s();
        rect = QRectF(QPointF(l, t), QPointF(r, b));
      }
      const QString text = AnsiText(p.c.bytes(length));
      if (length % 2) p.c.skip(1);
      std::vector<double> dx;
      // The advances are optional. They are taken when there is one for each character, and
      // otherwise dx stays empty.
      if (p.c.has(length * 2))
        for (std::size_t i = 0; i < length; ++i) dx.push_back(p.c.i16());
      // Text that claims more bytes than the record has is not drawn; PlayWmf then stops at the
      // failed cursor.
      if (!p.c.ok()) break;
      canvas.textOut(at, text, dx, options, rect);
      break;
    }
    case kSaveDc: canvas.saveDc(); break;
    case kRestoreDc: canvas.restoreDc(p.c.i16()); break;
    case kSelectObject: {
      // Selecting a region sets the clip, as SelectClipRgn does.
      const std::uint16_t index = p.c.u16();
      if (const gdi::Region* region = RegionAt(canvas, index))
        canvas.setClipRegion(DevicePath(canvas, *region), gdi::kRgnCopy);
      else
        canvas.selectObject(index);
      break;
    }
    case kDeleteObject: canvas.deleteObject(p.c.u16()); break;
    case kCreatePenIndirect: {
      gdi::Pen pen;
      pen.style = p.c.u16();
      // The width is stored as a point: x is the width, and y is read just to reach the colour.
      pen.width = std::abs(p.c.i16());
      p.c.i16();
      pen.color = gdi::ColorFromRef(p.c.u32());
      if (p.c.ok()) canvas.createObjectInFreeSlot(pen);
      else canvas.createObjectInFreeSlot(gdi::OtherObject{});
      break;
    }
    case kCreateBrushIndirect: {
      gdi::Brush brush;
      brush.style = p.c.u16();
      brush.color = gdi::ColorFromRef(p.c.u32());
      brush.hatch = p.c.u16();
      canvas.createObjectInFreeSlot(brush);
      break;
    }
    case kCreateFontIndirect: canvas.createObjectInFreeSlot(ReadFont(p)); break;
    case kDibCreatePatternBrush: {
      p.c.u16();  // style
      p.c.u16();  // colour usage
      gdi::Brush brush;
      brush.style = gdi::kBsDibPattern;
      // Later records name objects by their slot, so a brush must be stored even when its bitmap
      // cannot be decoded. Caught here, the error costs one pattern instead of the rest of the
      // picture.
      try {
        brush.pattern = DibImage(p.c.bytes(p.c.remaining()));
      } catch (const Error&) {
        brush.style = gdi::kBsSolid;
        brush.color = Qt::black;
      }
      canvas.createObjectInFreeSlot(brush);
      break;
    }
    case kCreatePalette:
    case kCreatePatternBrush: canvas.createObjectInFreeSlot(ReadPatternBrush(p)); break;
    case kCreateRegion: canvas.createObjectInFreeSlot(ReadRegion(p)); break;
    case kPatBlt: {
      const std::uint32_t rop = p.c.u32();
      const double h = p.s(), w = p.s();
      const QPointF at = p.yx();
      canvas.patternBlt(QRectF(at, QSizeF(w, h)), rop);
      break;
    }
    case kStretchDib: {
      const std::uint32_t rop = p.c.u32();
      p.c.u16();  // colour usage
      const double src_h = p.s(), src_w = p.s(), src_y = p.s(), src_x = p.s();
      const double h = p.s(), w = p.s();
      const QPointF at = p.yx();
      // The bitmap is whatever follows the fixed words. Its bytes are kept at hand because
      // DibIsBottomUp needs the header, while the decoded image no longer tells the row order.
      const auto dib = p.c.bytes(p.c.remaining());
      const QImage image = DibImage(dib);
      canvas.drawImage(QRectF(at, QSizeF(w, h)), image, DibSource(image, DibIsBottomUp(dib), src_x, src_y, src_w, src_h), rop);
      break;
    }
    case kDibStretchBlt:
    case kDibBitBlt: {
      // The high byte of the function number gives the length without a bitmap: for kDibBitBlt it
      // is 9, and (9 + 3) * 2 - 6 = 18 bytes; for kDibStretchBlt it is 11, giving 22 bytes.
      const bool stretch = function == kDibStretchBlt;
      // Without a bitmap the record has exactly its fixed words, one of them reserved.
      const bool has_bitmap = p.size != static_cast<std::size_t>(((function >> 8) + 3) * 2 - 6);
      const std::uint32_t rop = p.c.u32();
      double src_h = 0, src_w = 0;
      if (stretch) {
        src_h = p.s();
        src_w = p.s();
      }
      const double src_y = p.s(), src_x = p.s();
      // The reserved word sits between the source position and the target size; leaving it unread
      // would shift the size and position by one word.
      if (!has_bitmap) p.c.u16();
      const double h = p.s(), w = p.s();
      const QPointF at = p.yx();
      if (!p.c.ok()) break;
      if (!has_bitmap) {
        canvas.patternBlt(QRectF(at, QSizeF(w, h)), rop);
        break;
      }
      const QImage image = DibImage(p.c.bytes(p.c.remaining()));
      // kDibBitBlt stores no source size, so the target size is used and the bitmap is copied
      // without scaling of its own.
      if (!stretch) {
        src_w = w;
        src_h = h;
      }
      // The source y is passed on as it stands, without the turn that DibSource makes for
      // kStretchDib and kSetDibToDev.
      canvas.drawImage(QRectF(at, QSizeF(w, h)), image, QRectF(src_x, src_y, src_w, src_h), rop);
      break;
    }
    case kSetDibToDev: {
      p.c.u16();  // colour usage
      p.c.u16();  // scan count
      p.c.u16();  // start scan
      const double src_y = p.s(), src_x = p.s();
      const double h = p.s(), w = p.s();
      const QPointF at = p.yx();
      const auto dib = p.c.bytes(p.c.remaining());
      const QImage image = DibImage(dib);
      // The source has the size of the target, and the record carries no raster operation, so a
      // fixed one is passed.
      canvas.drawImage(QRectF(at, QSizeF(w, h)), image, DibSource(image, DibIsBottomUp(dib), src_x, src_y, w, h), 0x00CC0020);
      break;
    }
    default: break;  // records that do not draw, or that this player does not know
  }
}

}  // namespace

// The placeable box wins over the records. Without it, the first readable window extent decides,
// together with the last origin set before it; an origin that comes later is ignored, and with no
// origin the corner is (0, 0). Negative extents are kept, so the result can have a negative width
// or height.
QRectF WmfFrame(const WmfFile& file, std::span<const std::uint8_t> data) {
  if (file.placeable) {
    const auto& b = file.bounds;
    return QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom));
  }
  QPointF org;
  for (const WmfRecord& r : file.records) {
    // The offset and length of the record must lie inside data, because subspan does not check
    // them; data must therefore be the bytes the file was parsed from.
    Params p(data.subspan(r.offset, r.length));
    if (r.function == kSetWindowOrg) org = p.yx();
    if (r.function == kSetWindowExt) {
      const QPointF ext = p.yx();
      if (p.c.ok()) return QRectF(org, QSizeF(ext.x(), ext.y()));
    }
  }
  return {};
}

QSize WmfPixelSize(const WmfFile& file, std::span<const std::uint8_t> data) {
  const QRectF frame = WmfFrame(file, data);
  double w = std::fabs(frame.width()), h = std::fabs(frame.height());
  // A box 2880 units wide at 1440 units per inch gives 2880 * 96 / 1440 = 192 pixels. With zero
  // units per inch, or without the header, one unit counts as one pixel.
  if (file.placeable && file.bounds.units_per_inch != 0) {
    w = w * 96 / file.bounds.units_per_inch;
    h = h * 96 / file.bounds.units_per_inch;
  }
  return QSize(static_cast<int>(std::nearbyint(w)), static_cast<int>(std::nearbyint(h)));
}

void PlayWmf(const WmfFile& file, std::span<const std::uint8_t> data, QPainter& painter, const QRectF& target) {
  gdi::CanvasSetup setup;
  setup.window_to_target = true;
  // The frame is set before the first record, so drawing is mapped even when the records set no
  // window of their own.
  setup.initial_window = WmfFrame(file, data);
  setup.object_slots = file.object_count;
  GdiCanvas canvas(painter, target, setup);
  for (const WmfRecord& r : file.records) {
    Params p(data.subspan(r.offset, r.length));
    try {
      PlayRecord(canvas, r.function, p);
    } catch (const Error&) {
      return;  // an invalid embedded bitmap ends playback like any malformed record
    }
    // Tested after the record has been played, so reads that failed inside PlayRecord need no
    // handling there beyond not drawing.
    if (!p.c.ok()) return;
  }
}

}  // namespace vistrel
