// Vistrel - picture viewer and organiser.
// EMF records that create, select and delete objects, and the region records.
#include <QLineF>
#include <QPainterPath>
#include <algorithm>

#include "formats/metafile/dib.h"
#include "picture/bitmap_qimage.h"
#include "picture/metafile/emf_player_internal.h"
#include "picture/metafile/gdi_region.h"
#include "util/error.h"

namespace vistrel::emf {

namespace {

// Keeps the canvas's object table in step with the file and carries out the region records. Create
// records are decoded into a pen, brush or font and stored at the index the record names; select
// and delete records then refer to that index. Region records carry a list of device rectangles,
// which ReadRegion turns into a vector and gdi::RegionPath into a path for clipping, filling or
// inverting. Fields are read first and the cursor is checked before most canvas calls, so that a
// truncated record does not store a half-read object.
enum EmfObject : std::uint32_t {
  kSelectObject = 37, kCreatePen = 38, kCreateBrushIndirect = 39, kDeleteObject = 40, kSelectPalette = 48,
  kCreatePalette = 49, kFillRgn = 71, kFrameRgn = 72, kInvertRgn = 73, kPaintRgn = 74, kExtSelectClipRgn = 75,
  kExtCreateFontIndirectW = 82, kCreateMonoBrush = 93, kCreateDibPatternBrushPt = 94, kExtCreatePen = 95,
};

// With this bit set, the remaining bits are the number of a predefined GDI object instead of a
// table index.
constexpr std::uint32_t kStockObjectFlag = 0x80000000u;
// Four 32-bit words followed by a 16-byte bounding rectangle.
constexpr std::uint32_t kRgnDataHeaderSize = 32;

// The bytes at [offset, offset + size) of the record, or nothing when they leave it.
std::span<const std::uint8_t> Slice(const Record& r, std::uint32_t offset, std::uint32_t size, bool& ok) {
  // The first test guarantees that the subtraction in the second cannot wrap below zero.
  if (offset > r.bytes.size() || size > r.bytes.size() - offset) {
    ok = false;
    return {};
  }
  return r.bytes.subspan(offset, size);
}

// Reports two kinds of failure: `ok` becomes false when the offsets leave the record, while a
// bitmap that cannot be decoded gives a null image with `ok` still true. The caller rejects the
// record in the first case and substitutes a brush in the second.
QImage PatternImage(const Record& r, std::uint32_t off_bmi, std::uint32_t cb_bmi, std::uint32_t off_bits,
                    std::uint32_t cb_bits, bool& ok) {
  const auto info = Slice(r, off_bmi, cb_bmi, ok);
  const auto bits = Slice(r, off_bits, cb_bits, ok);
  if (!ok) return {};
  try {
    const Bitmap bitmap = DecodeDib(info, bits);
    return BitmapImageView(bitmap).convertToFormat(QImage::Format_RGB32);
  } catch (const Error&) {
    return {};
  }
}

// RGNDATA: a header, then its rectangles in device units. Nothing when malformed.
std::optional<std::vector<QRect>> ReadRegion(ByteCursor& c, std::uint32_t size) {
  if (size < kRgnDataHeaderSize || !c.has(size)) {
    c.skip(size);
    return std::nullopt;
  }
  c.u32();  // header size
  c.u32();  // type
  const std::uint32_t count = c.u32();
  c.u32();  // size of the rectangles
  c.skip(16);  // bounds
  // `size` is at least 32 here, so the subtraction cannot wrap, and the bound also keeps count *
  // 16 below from overflowing. A size of 64 leaves room for two rectangles.
  if (count > (size - kRgnDataHeaderSize) / 16) {
    c.skip(size);
    return std::nullopt;
  }
  std::vector<QRect> rects;
  rects.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Widened to 64 bits so that RectFromEdges can do arithmetic on extreme edges. Rectangles it
    // gives no result for are dropped, so the list may be shorter than `count`.
    const long long l = c.i32(), t = c.i32(), rr = c.i32(), b = c.i32();
    if (const auto rect = gdi::RectFromEdges(l, t, rr, b)) rects.push_back(*rect);
  }
  c.skip(size - kRgnDataHeaderSize - count * 16);  // padding some writers leave after the rectangles
  return rects;
}

// Stroke sizes of FrameRgn are logical; its region is in device units.
int DeviceLength(const gdi::GdiCanvas& canvas, QPointF logical_step) {
  // Measuring between two mapped points cancels the translation and also works when the transform
  // rotates. The result is kept between 1 and 1e6: a stroke of 0.3 device units becomes 1, and the
  // upper limit keeps the conversion to int in range.
  const QTransform t = canvas.logicalToDevice();
  const double length = QLineF(t.map(QPointF(0, 0)), t.map(logical_step)).length();
  return length < 1 ? 1 : static_cast<int>(std::min(length, 1e6));
}

// Reads the 92 bytes of a LOGFONTW and leaves whatever follows in the record. It does not check
// the cursor itself; the caller must do so before using the font.
gdi::Font ReadLogFontW(ByteCursor& c) {
  gdi::Font f;
  f.height = c.i32();
  f.width = c.i32();
  f.escapement = c.i32();
  c.i32();  // orientation
  f.weight = c.i32();
  f.italic = c.u8() != 0;
  f.underline = c.u8() != 0;
  f.strikeout = c.u8() != 0;
  c.skip(5);  // charset, precisions, quality, pitch and family
  char16_t face[32] = {};
  for (char16_t& ch : face) ch = c.u16();
  // A name that fills all 32 units has no terminator, so the search is bounded and the length is
  // passed explicitly.
  std::size_t n = 0;
  while (n < 32 && face[n] != 0) ++n;
  f.face = QString::fromUtf16(face, static_cast<qsizetype>(n));
  return f;
}

}  // namespace

// Region data comes in device units and goes to the canvas as it is; pen widths and font sizes are
// stored in logical units and are converted when used.
bool PlayObjectRecord(gdi::GdiCanvas& canvas, Record& r) {
  ByteCursor& c = r.c;
  switch (r.type) {
    case kSelectObject: {
      const std::uint32_t index = c.u32();
      if (!c.ok()) break;
      // For example, 0x80000005 selects stock object 5, the null brush, while 5 selects slot 5 of
      // the file's own table.
      if (index & kStockObjectFlag) canvas.selectStockObject(index & ~kStockObjectFlag);
      else canvas.selectObject(index);
      break;
    }
    case kDeleteObject: canvas.deleteObject(c.u32()); break;
    case kSelectPalette: break;
    // Palettes have no effect on drawing, but the placeholder occupies the slot, replacing
    // whatever was there.
    case kCreatePalette: canvas.createObjectAt(c.u32(), gdi::OtherObject{}); break;
    case kCreatePen: {
      const std::uint32_t index = c.u32();
      gdi::Pen pen;
      pen.style = c.u32();
      // The width is stored as a point, of which x counts; the y read next is passed over to reach
      // the colour.
      pen.width = std::abs(static_cast<double>(c.i32()));
      c.i32();
      pen.color = gdi::ColorFromRef(c.u32());
      if (c.ok()) canvas.createObjectAt(index, pen);
      break;
    }
    case kExtCreatePen: {
      const std::uint32_t index = c.u32();
      c.skip(16);  // pattern bitmap of the pen: not used
      gdi::Pen pen;
      pen.style = c.u32();
      pen.width = c.u32();
      const std::uint32_t brush_style = c.u32();
      pen.color = gdi::ColorFromRef(c.u32());
      if (brush_style == gdi::kBsNull) pen.style = gdi::kPsNull;
      // A geometric pen (type bit 0x10000) has its width in logical units; a cosmetic one is a hairline.
      if ((pen.style & 0x000F0000) == 0) pen.width = 0;
      if (c.ok()) canvas.createObjectAt(index, pen);
      break;
    }
    case kCreateBrushIndirect: {
      const std::uint32_t index = c.u32();
      gdi::Brush brush;
      brush.style = c.u32();
      brush.color = gdi::ColorFromRef(c.u32());
      brush.hatch = c.u32();
      if (c.ok()) canvas.createObjectAt(index, brush);
      break;
    }
    case kCreateMonoBrush:
    case kCreateDibPatternBrushPt: {
      const std::uint32_t index = c.u32();
      c.u32();  // colour usage
      const std::uint32_t off_bmi = c.u32(), cb_bmi = c.u32(), off_bits = c.u32(), cb_bits = c.u32();
      if (!c.ok()) break;
      bool ok = true;
      gdi::Brush brush;
      brush.style = gdi::kBsDibPattern;
      brush.pattern = PatternImage(r, off_bmi, cb_bmi, off_bits, cb_bits, ok);
      if (!ok) {
        // The cursor is already past the type and size words, so skipping a whole record length
        // must overrun the end.
        c.skip(r.bytes.size());  // offsets outside the record: malformed
        break;
      }
      // The bits were inside the record but could not be decoded. Storing a solid brush keeps the
      // index valid, so that a later select does not leave the previous brush active.
      if (brush.pattern.isNull()) {
        brush.style = gdi::kBsSolid;
        brush.color = Qt::black;
      }
      canvas.createObjectAt(index, brush);
      break;
    }
    case kExtCreateFontIndirectW: {
      const std::uint32_t index = c.u32();
      const gdi::Font font = ReadLogFontW(c);
      if (c.ok()) canvas.createObjectAt(index, font);
      break;
    }
    case kExtSelectClipRgn: {
      const std::uint32_t size = c.u32();
      const int mode = static_cast<int>(c.u32());
      if (!c.ok()) break;
      // No region data means "no region"; setClipRegion decides from the mode whether that removes
      // the clip.
      if (size == 0) {
        canvas.setClipRegion(std::nullopt, mode);
        break;
      }
      const auto region = ReadRegion(c, size);
      if (region) canvas.setClipRegion(gdi::RegionPath(*region), mode);
      break;
    }
    case kFillRgn:
    case kPaintRgn:
    case kInvertRgn:
    case kFrameRgn: {
      c.skip(16);  // bounds
      const std::uint32_t size = c.u32();
      std::uint32_t brush_index = 0;
      // The brush index is present in FillRgn and FrameRgn, and the two stroke sizes in FrameRgn
      // alone. They must be read here because the region data follows them directly.
      if (r.type == kFillRgn || r.type == kFrameRgn) brush_index = c.u32();
      const std::int32_t stroke_width = r.type == kFrameRgn ? c.i32() : 0;
      const std::int32_t stroke_height = r.type == kFrameRgn ? c.i32() : 0;
      if (!c.ok()) break;
      const auto region = ReadRegion(c, size);
      if (!region) break;
      if (r.type == kInvertRgn) {
        canvas.invertDeviceRegion(gdi::RegionPath(*region));
        break;
      }
      // PaintRgn uses the current brush. For the others it is the fallback when the index names no
      // brush.
      gdi::Brush brush = canvas.state().brush;
      if (r.type != kPaintRgn) {
        if (brush_index & kStockObjectFlag) {
          if (const auto stock = gdi::StockBrush(brush_index & ~kStockObjectFlag)) brush = *stock;
        } else if (const gdi::Brush* own = canvas.brushAt(brush_index)) {
          brush = *own;
        }
      }
      if (r.type == kFrameRgn) {
        // Width and height are converted separately, as the two axes may be scaled differently.
        const int width = DeviceLength(canvas, QPointF(stroke_width, 0));
        const int height = DeviceLength(canvas, QPointF(0, stroke_height));
        canvas.fillDeviceRegion(gdi::RegionFramePath(*region, width, height), brush);
      } else {
        canvas.fillDeviceRegion(gdi::RegionPath(*region), brush);
      }
      break;
    }
    default: return false;
  }
  return true;
}

}  // namespace vistrel::emf
