// Vistrel - picture viewer and organiser.
// EMF playback: the frame, the device-context state records and the record loop.
#include "picture/metafile/emf_player.h"

#include <QPainter>
#include <cmath>

#include "picture/metafile/emf_player_internal.h"
#include "util/error.h"

namespace vistrel {

namespace {

using emf::Record;
using gdi::GdiCanvas;

// Object tables larger than this are cut to it: no real picture needs more handles.
constexpr std::uint32_t kMaxHandles = 65536;

// Type numbers of the records that PlayStateRecord() handles itself. Any other type falls to its
// default case and is offered to the object and drawing players.
enum EmfState : std::uint32_t {
  kSetWindowExtEx = 9, kSetWindowOrgEx = 10, kSetViewportExtEx = 11, kSetViewportOrgEx = 12,
  kSetMapMode = 17, kSetBkMode = 18, kSetPolyFillMode = 19, kSetRop2 = 20, kSetTextAlign = 22,
  kSetTextColor = 24, kSetBkColor = 25, kOffsetClipRgn = 26, kMoveToEx = 27, kExcludeClipRect = 29,
  kIntersectClipRect = 30, kScaleViewportExtEx = 31, kScaleWindowExtEx = 32, kSaveDc = 33, kRestoreDc = 34,
  kSetWorldTransform = 35, kModifyWorldTransform = 36, kBeginPath = 59, kEndPath = 60, kCloseFigure = 61,
  kFillPath = 62, kStrokeAndFillPath = 63, kStrokePath = 64, kFlattenPath = 65, kWidenPath = 66,
  kSelectClipPath = 67, kAbortPath = 68,
};

// The reads are separate statements because each one advances the cursor. Written as
// QPointF(c.i32(), c.i32()) they could run in either order and swap x and y.
QPointF ReadPointL(ByteCursor& c) {
  const double x = c.i32();
  const double y = c.i32();
  return {x, y};
}

// Declarators are evaluated left to right, so the four reads follow the stored order. A box with
// swapped edges is not normalised here.
QRectF ReadRectL(ByteCursor& c) {
  const double l = c.i32(), t = c.i32(), r = c.i32(), b = c.i32();
  return QRectF(QPointF(l, t), QPointF(r, b));
}

// Reads all six floats before testing them, so the cursor stands after the matrix even when a
// value is not finite; kModifyWorldTransform needs that to read its mode. `out` may be written
// although a short record gives false, so use it only on true.
bool ReadXform(ByteCursor& c, QTransform& out) {
  float m[6];
  for (float& v : m) v = c.f32();
  for (float v : m)
    if (!std::isfinite(v)) return false;
  out = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
  return c.ok();
}

// Returns true when the type belongs here, even if the record changed nothing; false lets
// PlayEmf() try the next player. Many cases store what they read without testing the cursor:
// PlayEmf() tests it after the call and stops, so no later record uses values from a short one.
bool PlayStateRecord(GdiCanvas& canvas, Record& r) {
  gdi::DcState& s = canvas.state();
  ByteCursor& c = r.c;
  switch (r.type) {
    case kSetWindowExtEx: s.window_ext = ReadPointL(c); break;
    case kSetWindowOrgEx: s.window_org = ReadPointL(c); break;
    case kSetViewportExtEx: s.viewport_ext = ReadPointL(c); break;
    case kSetViewportOrgEx: s.viewport_org = ReadPointL(c); break;
    case kSetMapMode: s.map_mode = static_cast<int>(c.u32()); break;
    case kSetBkMode: s.bk_mode = static_cast<int>(c.u32()); break;
    case kSetPolyFillMode: s.poly_fill_mode = static_cast<int>(c.u32()); break;
    case kSetRop2: s.rop2 = static_cast<int>(c.u32()); break;
    case kSetTextAlign: s.text_align = c.u32(); break;
    case kSetTextColor: s.text_color = gdi::ColorFromRef(c.u32()); break;
    case kSetBkColor: s.bk_color = gdi::ColorFromRef(c.u32()); break;
    case kOffsetClipRgn: canvas.offsetClip(ReadPointL(c)); break;
    case kMoveToEx: {
      const QPointF p = ReadPointL(c);
      if (c.ok()) {
        // Inside a path a move starts a new figure.
        canvas.moveTo(p);
      }
      break;
    }
    case kExcludeClipRect: {
      const QRectF box = ReadRectL(c);
      if (c.ok()) canvas.excludeClipRect(box);
      break;
    }
    case kIntersectClipRect: {
      const QRectF box = ReadRectL(c);
      if (c.ok()) canvas.intersectClipRect(box);
      break;
    }
    case kScaleViewportExtEx:
    case kScaleWindowExtEx: {
      const double x_num = c.i32(), x_den = c.i32(), y_num = c.i32(), y_den = c.i32();
      // A zero divisor skips the record but lets playback go on; a short record ends it in
      // PlayEmf().
      if (!c.ok() || x_den == 0 || y_den == 0) break;
      QPointF& ext = r.type == kScaleWindowExtEx ? s.window_ext : s.viewport_ext;
      // An extent of 300 scaled by 2 over 3 becomes 200.
      ext = QPointF(ext.x() * x_num / x_den, ext.y() * y_num / y_den);
      break;
    }
    case kSaveDc: canvas.saveDc(); break;
    case kRestoreDc: canvas.restoreDc(c.i32()); break;
    case kSetWorldTransform: {
      QTransform t;
      if (ReadXform(c, t)) s.world = t;
      break;
    }
    case kModifyWorldTransform: {
      QTransform t;
      const bool valid = ReadXform(c, t);
      const std::uint32_t mode = c.u32();
      if (!c.ok()) break;
      // Mode 1 resets the transform without using the matrix, so it is tested before `valid`. For
      // modes 2 and 3 the order of the factors matters: a QTransform product applies its left
      // factor first, so mode 2 puts the new matrix before the current transform and mode 3 after
      // it. Other modes change nothing.
      if (mode == 1) s.world = QTransform();
      else if (!valid) break;
      else if (mode == 2) s.world = t * s.world;
      else if (mode == 3) s.world = s.world * t;
      else if (mode == 4) s.world = t;
      break;
    }
    case kBeginPath: canvas.beginPath(); break;
    case kEndPath: canvas.endPath(); break;
    case kCloseFigure: canvas.closeFigure(); break;
    case kFillPath: canvas.fillPath(); break;
    case kStrokeAndFillPath: canvas.strokeAndFillPath(); break;
    case kStrokePath: canvas.strokePath(); break;
    case kFlattenPath:
    case kWidenPath: break;  // the path is kept as curves; widening is not needed for filling
    case kSelectClipPath: canvas.selectClipPath(static_cast<int>(c.u32())); break;
    case kAbortPath: canvas.abortPath(); break;
    default: return false;
  }
  return true;
}

}  // namespace

// The picture's rectangle in device pixels: from the frame when the device sizes are positive and
// the frame is not empty, otherwise from the bounds. normalized() keeps width and height from
// being negative when edges are swapped.
QRectF EmfDeviceFrame(const EmfFile& file) {
  const auto& f = file.frame;
  if (file.device_width > 0 && file.device_height > 0 && file.device_width_mm > 0 && file.device_height_mm > 0 &&
      f.right != f.left && f.bottom != f.top) {
    // Pixels per hundredth of a millimetre, the frame's unit. A device of 1920 pixels over 480 mm
    // gives 0.04, so a frame edge at 10000 lands on pixel 400.
    const double px_x = static_cast<double>(file.device_width) / file.device_width_mm / 100.0;
    const double px_y = static_cast<double>(file.device_height) / file.device_height_mm / 100.0;
    return QRectF(QPointF(f.left * px_x, f.top * px_y), QPointF(f.right * px_x, f.bottom * px_y)).normalized();
  }
  const auto& b = file.bounds;
  // The bounds include their last pixel, so 0 to 99 is 100 wide. The conversion to double comes
  // before the addition, which could otherwise overflow an integer.
  return QRectF(QPointF(b.left, b.top), QPointF(static_cast<double>(b.right) + 1, static_cast<double>(b.bottom) + 1))
      .normalized();
}

QSize EmfPixelSize(const EmfFile& file) {
  const QRectF frame = EmfDeviceFrame(file);
  // The cap is applied before the cast because converting a double beyond the range of int is
  // undefined. A side of 399.6 gives 400; one under half a pixel gives 0.
  const auto side = [](double v) { return static_cast<int>(std::min(1.0e6, std::nearbyint(v))); };
  return QSize(side(frame.width()), side(frame.height()));
}

// Plays the records in file order through one canvas, whose state each record may change for those
// after it. `data` must be the bytes that the record offsets refer to, since subspan() does not
// check its range. A bad record ends playback without telling the caller.
void PlayEmf(const EmfFile& file, std::span<const std::uint8_t> data, QPainter& painter, const QRectF& target) {
  gdi::CanvasSetup setup;
  setup.device_frame = EmfDeviceFrame(file);
  // Without usable device sizes the setup keeps the pixels-per-millimetre values it was created
  // with.
  if (file.device_width_mm > 0 && file.device_height_mm > 0 && file.device_width > 0 && file.device_height > 0) {
    setup.device_pixels_per_mm_x = static_cast<double>(file.device_width) / file.device_width_mm;
    setup.device_pixels_per_mm_y = static_cast<double>(file.device_height) / file.device_height_mm;
  }
  setup.object_slots = std::min(file.handle_count, kMaxHandles);
  GdiCanvas canvas(painter, target, setup);
  for (const EmfRecord& rec : file.records) {
    const auto bytes = data.subspan(rec.offset, rec.length);
    // The cursor starts at byte 8, past the record's type and size fields.
    Record r{rec.type, bytes, ByteCursor(bytes, 8)};
    try {
      // Each player is tried only if the one before did not claim the type, and drawing records
      // come last. A player that declines must leave the cursor where it was, as PlayStateRecord()
      // does.
      if (!PlayStateRecord(canvas, r) && !emf::PlayObjectRecord(canvas, r)) emf::PlayDrawRecord(canvas, r);
    } catch (const Error&) {
      return;  // an invalid embedded bitmap ends playback like any malformed record
    }
    if (!r.c.ok()) return;
  }
}

}  // namespace vistrel
