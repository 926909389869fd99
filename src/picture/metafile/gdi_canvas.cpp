// Vistrel - picture viewer and organiser.
#include "picture/metafile/gdi_canvas.h"

#include <algorithm>
#include <QtMath>
#include <cmath>

namespace vistrel::gdi {

namespace {

// Nested SaveDC calls beyond this are ignored; real files stay far below it.
constexpr std::size_t kMaxSavedStates = 1024;

// Keeps a GDI-like drawing state and renders it through a QPainter. Coordinates pass through two
// steps: logicalToDevice applies the world transform and mapping mode, and device_to_target_ then
// places the device frame on the target. Shape methods build a logical path and hand it to
// emitShape, which either adds it to the open path bracket or paints it through paintDevicePath.
// Clip and bracket paths are held in device units, so later mapping changes do not move them,
// while the current position stays logical. Before painting, preparePainter must set the clip,
// transform and raster operation from the state.
QTransform RectToRect(const QRectF& from, const QRectF& to) {
  // An empty source side would divide by zero; scale 1 is used for that axis.
  const double sx = from.width() != 0 ? to.width() / from.width() : 1;
  const double sy = from.height() != 0 ? to.height() / from.height() : 1;
  // The offset makes the left edges meet. From left 100, width 200 to left 0, width 50: the scale
  // is 0.25 and the offset -25, so 100 maps to 0 and 300 to 50.
  return QTransform(sx, 0, 0, sy, to.left() - from.left() * sx, to.top() - from.top() * sy);
}

bool Finite(const QTransform& t) {
  return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
         std::isfinite(t.dx()) && std::isfinite(t.dy());
}

}  // namespace

// There are two set-ups. With window_to_target the logical window maps straight onto the target;
// otherwise device pixels are an intermediate step. The painter is held by reference and restored
// in the destructor, so it must outlive the canvas. Its transform is replaced while drawing, so
// `target` counts in untransformed painter coordinates.
GdiCanvas::GdiCanvas(QPainter& painter, const QRectF& target, const CanvasSetup& setup)
    : painter_(painter), setup_(setup), target_(target), objects_(setup.object_slots) {
  painter_.save();
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (setup_.window_to_target) {
    state_.window_org = setup_.initial_window.topLeft();
    state_.window_ext = QPointF(setup_.initial_window.width(), setup_.initial_window.height());
  } else {
    device_to_target_ = RectToRect(setup_.device_frame, target_);
  }
}

GdiCanvas::~GdiCanvas() { painter_.restore(); }

// Calculated afresh on each call, so changes to the window, viewport or world transform take
// effect with the next shape.
QTransform GdiCanvas::logicalToDevice() const {
  const DcState& s = state_;
  QTransform page;
  if (setup_.window_to_target) {
    page = RectToRect(QRectF(s.window_org, QSizeF(s.window_ext.x(), s.window_ext.y())), target_);
  } else {
    // The scale stays 1 for the text mode, for unknown modes and for an axis whose window extent
    // is zero.
    double sx = 1, sy = 1;
    const double mm_x = setup_.device_pixels_per_mm_x, mm_y = setup_.device_pixels_per_mm_y;
    switch (s.map_mode) {
      // The fixed modes convert a physical unit to pixels, with y pointing up, hence the minus
      // sign. At 4 pixels per mm, 100 LoMetric units are 10 mm or 40 pixels.
      case kMmLoMetric: sx = mm_x * 0.1; sy = -mm_y * 0.1; break;
      case kMmHiMetric: sx = mm_x * 0.01; sy = -mm_y * 0.01; break;
      case kMmLoEnglish: sx = mm_x * 0.254; sy = -mm_y * 0.254; break;
      case kMmHiEnglish: sx = mm_x * 0.0254; sy = -mm_y * 0.0254; break;
      case kMmTwips: sx = mm_x * 25.4 / 1440; sy = -mm_y * 25.4 / 1440; break;
      case kMmIsotropic:
      case kMmAnisotropic:
        if (s.window_ext.x() != 0) sx = s.viewport_ext.x() / s.window_ext.x();
        if (s.window_ext.y() != 0) sy = s.viewport_ext.y() / s.window_ext.y();
        if (s.map_mode == kMmIsotropic) {
          // Isotropic mapping uses the smaller scale for both axes and keeps each axis's sign, so
          // mirrored axes stay mirrored. Window 100 x 100 on viewport 200 x 50 gives 2 and 0.5, so
          // both become 0.5.
          const double m = std::min(std::fabs(sx), std::fabs(sy));
          sx = std::copysign(m, sx);
          sy = std::copysign(m, sy);
        }
        break;
      default: break;
    }
    // The translation puts the window origin exactly on the viewport origin.
    page = QTransform(sx, 0, 0, sy, s.viewport_org.x() - s.window_org.x() * sx,
                      s.viewport_org.y() - s.window_org.y() * sy);
  }
  // In Qt's order the left factor applies first: world, then page. A transform with infinite or
  // NaN terms falls back to identity so that such values do not reach the painter.
  const QTransform t = s.world * page;
  return Finite(t) ? t : QTransform();
}

// --- objects -------------------------------------------------------------------------------

void GdiCanvas::createObjectAt(std::size_t index, Object object) {
  // The table keeps the size given at construction; an index outside it is ignored, and an
  // occupied slot is overwritten.
  if (index < objects_.size()) objects_[index] = std::move(object);
}

// Takes the lowest empty slot: with 0 and 2 occupied the object goes to 1. When the table is full,
// the object is dropped.
void GdiCanvas::createObjectInFreeSlot(Object object) {
  for (Object& slot : objects_) {
    if (std::holds_alternative<std::monostate>(slot)) {
      slot = std::move(object);
      return;
    }
  }
}

// Selecting copies the object into the state, so deleting or replacing the slot later does not
// affect what is selected. Empty slots and placeholder objects select nothing.
void GdiCanvas::selectObject(std::size_t index) {
  if (index >= objects_.size()) return;
  const Object& o = objects_[index];
  if (const Pen* pen = std::get_if<Pen>(&o)) state_.pen = *pen;
  else if (const Brush* brush = std::get_if<Brush>(&o)) state_.brush = *brush;
  else if (const Font* font = std::get_if<Font>(&o)) state_.font = *font;
}

// Stock numbers 0 to 5 are the brushes, from white to null. Other numbers give nothing, which lets
// callers tell brushes from stock pens and fonts.
std::optional<Brush> StockBrush(std::uint32_t stock) {
  switch (stock) {
    case 0: return Brush{kBsSolid, QColor(255, 255, 255), 0, {}};
    case 1: return Brush{kBsSolid, QColor(192, 192, 192), 0, {}};
    case 2: return Brush{kBsSolid, QColor(128, 128, 128), 0, {}};
    case 3: return Brush{kBsSolid, QColor(64, 64, 64), 0, {}};
    case 4: return Brush{kBsSolid, QColor(0, 0, 0), 0, {}};
    case 5: return Brush{kBsNull, QColor(0, 0, 0), 0, {}};
    default: return std::nullopt;
  }
}

void GdiCanvas::selectStockObject(std::uint32_t stock) {
  if (std::optional<Brush> brush = StockBrush(stock)) {
    state_.brush = *brush;
    return;
  }
  switch (stock) {
    case 6: state_.pen = Pen{kPsSolid, 0, QColor(255, 255, 255)}; break;
    case 7: state_.pen = Pen{kPsSolid, 0, QColor(0, 0, 0)}; break;
    case 8: state_.pen = Pen{kPsNull, 0, QColor(0, 0, 0)}; break;
    // The stock fonts share one default font; 15 is left out because it is the stock palette.
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: state_.font = Font{}; break;
    default: break;
  }
}

void GdiCanvas::deleteObject(std::size_t index) {
  if (index < objects_.size()) objects_[index] = std::monostate{};
}

// The copy covers everything in the state, including the clip and selected objects. The object
// table and the open path are separate members and are not saved.
void GdiCanvas::saveDc() {
  if (saved_.size() < kMaxSavedStates) saved_.push_back(state_);
}

// A negative number counts back from the newest save, and a positive one is an absolute level
// starting at 1. With three saves, -1 restores index 2 and 1 restores index 0. A level that does
// not exist leaves the state alone.
void GdiCanvas::restoreDc(int which) {
  if (saved_.empty() || which == 0) return;
  std::size_t level;
  if (which < 0) {
    // Widened before negating, because the smallest int has no positive counterpart.
    const std::size_t back = static_cast<std::size_t>(-static_cast<long long>(which));
    if (back > saved_.size()) return;
    level = saved_.size() - back;
  } else {
    level = static_cast<std::size_t>(which) - 1;
    if (level >= saved_.size()) return;
  }
  // The copy must come before the resize, which discards the restored level together with all
  // newer ones.
  state_ = saved_[level];
  saved_.resize(level);
}

// --- clipping ------------------------------------------------------------------------------

void GdiCanvas::applyClip(const QPainterPath& device, int mode) {
  if (!state_.clipped) {
    // No clip means everything is visible: the target's device rectangle stands for it.
    QPainterPath all;
    all.addRect(device_to_target_.inverted().mapRect(target_).adjusted(-1, -1, 1, 1));
    state_.clip = all;
  }
  switch (mode) {
    case kRgnAnd: state_.clip = state_.clip.intersected(device); break;
    case kRgnOr: state_.clip = state_.clip.united(device); break;
    // Both operands are computed from the old clip before the assignment: everything covered by
    // either, minus what both cover.
    case kRgnXor: state_.clip = state_.clip.united(device).subtracted(state_.clip.intersected(device)); break;
    case kRgnDiff: state_.clip = state_.clip.subtracted(device); break;
    default: state_.clip = device; break;
  }
  state_.clipped = true;
}

void GdiCanvas::intersectClipRect(const QRectF& logical) {
  QPainterPath p;
  // mapRect returns the upright rectangle around the mapped corners, which matters when the world
  // transform rotates.
  p.addRect(logicalToDevice().mapRect(logical.normalized()));
  applyClip(p, kRgnAnd);
}

void GdiCanvas::excludeClipRect(const QRectF& logical) {
  QPainterPath p;
  p.addRect(logicalToDevice().mapRect(logical.normalized()));
  applyClip(p, kRgnDiff);
}

void GdiCanvas::setClipRegion(const std::optional<QPainterPath>& device_region, int mode) {
  // A missing region in copy mode removes the clip; in other modes there is nothing to combine
  // with and the call is ignored.
  if (!device_region) {
    if (mode == kRgnCopy) state_.clipped = false;
    return;
  }
  applyClip(*device_region, mode);
}

void GdiCanvas::offsetClip(QPointF logical_offset) {
  if (!state_.clipped) return;
  const QTransform t = logicalToDevice();
  // The offset is a distance, so the translation is taken out by subtracting the mapped origin. At
  // scale 2, an offset of (5, 0) moves the clip by (10, 0).
  const QPointF d = t.map(logical_offset) - t.map(QPointF(0, 0));
  state_.clip.translate(d);
}

// --- painting ------------------------------------------------------------------------------

double GdiCanvas::deviceScale() const {
  // The root of the area scale serves as one mean scale for pen widths: factors 2 and 8 give 4.
  const QTransform t = logicalToDevice();
  return std::sqrt(std::fabs(t.determinant()));
}

// Returns false when the raster operation is a no-op, and the caller must then draw nothing.
bool GdiCanvas::preparePainter(const QTransform& to_target) {
  if (state_.rop2 == kR2Nop) return false;
  // setClipPath reads its path in the transform active at that moment. The clip is in device
  // units, so it must be set before `to_target` takes over.
  painter_.setTransform(device_to_target_);
  if (state_.clipped) painter_.setClipPath(state_.clip);
  else painter_.setClipping(false);
  painter_.setTransform(to_target);
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  // Black and white are not listed because currentPen and currentBrush substitute the colour; they
  // and the plain copy mode use ordinary painting.
  switch (state_.rop2) {
    case kR2Not: mode = QPainter::RasterOp_NotDestination; break;
    case kR2XorPen: mode = QPainter::RasterOp_SourceXorDestination; break;
    case kR2NotXorPen: mode = QPainter::RasterOp_NotSourceXorDestination; break;
    case kR2MaskPen: mode = QPainter::RasterOp_SourceAndDestination; break;
    case kR2MergePen: mode = QPainter::RasterOp_SourceOrDestination; break;
    case kR2NotCopyPen: mode = QPainter::RasterOp_NotSource; break;
    case kR2NotMaskPen: mode = QPainter::RasterOp_NotSourceOrNotDestination; break;
    case kR2NotMergePen: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case kR2MaskPenNot: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case kR2MaskNotPen: mode = QPainter::RasterOp_NotSourceAndDestination; break;
    default: break;
  }
  painter_.setCompositionMode(mode);
  return true;
}

// `device_scale` must already include the step to the target, since the returned pen is not scaled
// again.
QPen GdiCanvas::currentPen(double device_scale) const {
  const Pen& p = state_.pen;
  // The style word packs three fields: the low four bits hold the dash pattern, 0x0F00 the end cap
  // and 0xF000 the join.
  const std::uint32_t style = p.style & 0x0F;
  if (style == kPsNull) return QPen(Qt::NoPen);
  QColor color = p.color;
  if (state_.rop2 == kR2Black) color = Qt::black;
  if (state_.rop2 == kR2White) color = Qt::white;
  // A width from a damaged file can be infinite or absurd; no drawing needs more than this.
  constexpr double kWidestPen = 32767.0;
  const double device_width = std::min(p.width * device_scale, kWidestPen);
  QPen pen(color);
  // Widths of one device pixel or less (and NaN) draw as a hairline, as GDI's cosmetic pens do.
  pen.setWidthF(device_width > 1.0 ? device_width : 0.0);
  // The width is already in target pixels; a cosmetic pen keeps the painter's transform from
  // scaling it a second time.
  pen.setCosmetic(true);
  switch (style) {
    case kPsDash: pen.setStyle(Qt::DashLine); break;
    case kPsDot: pen.setStyle(Qt::DotLine); break;
    case kPsDashDot: pen.setStyle(Qt::DashDotLine); break;
    case kPsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    default: break;
  }
  switch (p.style & 0x0F00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    // Round is GDI's default cap, but it is used for wide lines alone. A width of 3 at scale 0.25
    // is 0.75 pixels, hence a hairline with flat ends.
    default: pen.setCapStyle(device_width > 1.0 ? Qt::RoundCap : Qt::FlatCap); break;
  }
  switch (p.style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
  }
  return pen;
}

QBrush GdiCanvas::currentBrush() const {
  const Brush& b = state_.brush;
  QColor color = b.color;
  if (state_.rop2 == kR2Black) color = Qt::black;
  if (state_.rop2 == kR2White) color = Qt::white;
  switch (b.style) {
    case kBsSolid: return QBrush(color);
    case kBsHatched: {
      static constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                    Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      // The table follows the order of GDI's hatch numbers; a number beyond it fills solid instead
      // of reading past the end.
      return QBrush(color, b.hatch < 6 ? kHatches[b.hatch] : Qt::SolidPattern);
    }
    case kBsPattern:
    case kBsDibPattern:
      if (!b.pattern.isNull()) return QBrush(b.pattern);
      return QBrush(color);
    default: return QBrush(Qt::NoBrush);
  }
}

// Fills first and strokes afterwards, so that the outline lies on top of the interior.
void GdiCanvas::paintDevicePath(const QPainterPath& device, bool fill, bool stroke) {
  if (!preparePainter(device_to_target_)) return;
  QPainterPath path = device;
  path.setFillRule(state_.poly_fill_mode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
  if (fill) {
    const QBrush brush = currentBrush();
    if (brush.style() != Qt::NoBrush) {
      // An opaque background shows between the hatch lines.
      if (state_.brush.style == kBsHatched && state_.bk_mode == kOpaque) painter_.fillPath(path, state_.bk_color);
      painter_.fillPath(path, brush);
    }
  }
  if (stroke) {
    // Combines the logical-to-device and device-to-target scales, because the pen width is stored
    // in logical units.
    const double scale = deviceScale() * std::sqrt(std::fabs(device_to_target_.determinant()));
    QPen pen = currentPen(scale);
    if (pen.style() != Qt::NoPen) {
      // The path is mapped to the target beforehand and stroked without a transform, so unequal
      // axis scales change the shape but not the thickness of the line.
      painter_.setTransform(QTransform());
      painter_.strokePath(device_to_target_.map(path), pen);
    }
  }
}

// Inside a path bracket the shape is only collected, and `fill` and `stroke` are dropped:
// fillPath, strokePath or strokeAndFillPath decides that later.
void GdiCanvas::emitShape(const QPainterPath& logical, bool fill, bool stroke) {
  const QPainterPath device = logicalToDevice().map(logical);
  if (path_open_) {
    path_.addPath(device);
    return;
  }
  paintDevicePath(device, fill, stroke);
}

void GdiCanvas::moveTo(QPointF p) {
  state_.position = p;
  if (path_open_) path_.moveTo(logicalToDevice().map(p));  // a move starts a new figure
}

void GdiCanvas::lineTo(QPointF p) {
  QPainterPath path(state_.position);
  path.lineTo(p);
  if (path_open_) {
    // Inside a path bracket a line continues the current figure.
    const QPointF d = logicalToDevice().map(p);
    // An empty bracket has no starting point yet. Without this move Qt would start the line at (0,
    // 0).
    if (path_.elementCount() == 0) path_.moveTo(logicalToDevice().map(state_.position));
    path_.lineTo(d);
  } else {
    emitShape(path, false, true);
  }
  // Updated last, because the old position is the line's start in both branches.
  state_.position = p;
}

// Leaves the current position alone, unlike polylineTo, which goes through lineTo for every point.
void GdiCanvas::polyline(const std::vector<QPointF>& points) {
  if (points.size() < 2) return;
  QPainterPath path(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  emitShape(path, false, true);
}

void GdiCanvas::polylineTo(const std::vector<QPointF>& points) {
  for (const QPointF& p : points) lineTo(p);
}

// Curves take three points each. Starting from the position, 6 points make two curves; otherwise
// the first point is the start and 7 are needed. Left-over points are ignored.
void GdiCanvas::polyBezier(const std::vector<QPointF>& points, bool from_current) {
  std::size_t i = 0;
  QPainterPath path;
  if (from_current) {
    path.moveTo(state_.position);
  } else {
    if (points.empty()) return;
    path.moveTo(points[0]);
    i = 1;
  }
  for (; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
  // More than one element means that at least one curve was added; otherwise the position stays.
  if (from_current && path.elementCount() > 1) state_.position = path.currentPosition();
  if (path_open_ && from_current) {
    const QPainterPath device = logicalToDevice().map(path);
    if (path_.elementCount() == 0) path_.addPath(device);
    else path_.connectPath(device);
    return;
  }
  emitShape(path, false, true);
}

void GdiCanvas::polygon(const std::vector<QPointF>& points) {
  if (points.size() < 2) return;
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
  // addPolygon leaves the outline open if the last point differs from the first, and the closing
  // edge would then not be stroked.
  path.closeSubpath();
  emitShape(path, true, true);
}

void GdiCanvas::polyPolygon(const std::vector<std::vector<QPointF>>& polygons) {
  // The polygons share one path so that the fill mode applies to them together: with alternate
  // filling, a square inside another becomes a hole.
  QPainterPath path;
  for (const auto& poly : polygons) {
    if (poly.size() < 2) continue;
    path.addPolygon(QPolygonF(QList<QPointF>(poly.begin(), poly.end())));
    path.closeSubpath();
  }
  emitShape(path, true, true);
}

void GdiCanvas::polyPolyline(const std::vector<std::vector<QPointF>>& lines) {
  QPainterPath path;
  for (const auto& line : lines) {
    if (line.size() < 2) continue;
    path.moveTo(line[0]);
    for (std::size_t i = 1; i < line.size(); ++i) path.lineTo(line[i]);
  }
  emitShape(path, false, true);
}

void GdiCanvas::rectangle(const QRectF& box) {
  QPainterPath path;
  // Files may give the edges in reverse order; a normalised box has no negative width or height.
  path.addRect(box.normalized());
  emitShape(path, true, true);
}

void GdiCanvas::roundRect(const QRectF& box, QSizeF corner) {
  QPainterPath path;
  // Qt expects radii where GDI gives the ellipse's full size: a corner of 20 x 10 becomes radii of
  // 10 and 5.
  path.addRoundedRect(box.normalized(), std::fabs(corner.width()) / 2, std::fabs(corner.height()) / 2);
  emitShape(path, true, true);
}

void GdiCanvas::ellipse(const QRectF& box) {
  QPainterPath path;
  path.addEllipse(box.normalized());
  emitShape(path, true, true);
}

QPainterPath GdiCanvas::arcPath(ArcKind kind, const QRectF& raw_box, QPointF start, QPointF end) const {
  const QRectF box = raw_box.normalized();
  const QPointF c = box.center();
  // Angles in the box's own frame, counter-clockwise with y pointing up as Qt's arcTo expects.
  const auto angle = [&](QPointF p) {
    // Multiplying each offset by the other side's length stretches the ellipse to a circle, as
    // Qt's angles require. In a 200 x 100 box the corner 100 right of and 50 above the centre
    // gives atan2(10000, 10000), which is 45 degrees.
    return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) * box.width(), (p.x() - c.x()) * box.height()));
  };
  const double a0 = angle(start);
  // Both angles lie within -180 to 180, so one correction by 360 is enough. From 90 to 0 the
  // difference is -90: clockwise keeps it, counter-clockwise makes it 270.
  double sweep = angle(end) - a0;
  // From start to end in the arc direction; equal points give a full turn.
  if (state_.arc_clockwise) {
    if (sweep >= 0) sweep -= 360;
  } else if (sweep <= 0) {
    sweep += 360;
  }
  QPainterPath path;
  if (kind == ArcKind::Pie) {
    // arcTo draws a line from the current point to the arc's start, which gives the pie its first
    // straight edge.
    path.moveTo(c);
    path.arcTo(box, a0, sweep);
    path.closeSubpath();
  } else {
    // Without this move, arcTo would add a line from (0, 0) to the arc's start.
    path.arcMoveTo(box, a0);
    path.arcTo(box, a0, sweep);
    if (kind == ArcKind::Chord) path.closeSubpath();
  }
  return path;
}

void GdiCanvas::angleArc(QPointF centre, double radius, double start_degrees, double sweep_degrees) {
  // Infinite or NaN angles are rejected first, since clamp and fmod cannot turn a NaN into a
  // usable angle.
  if (!std::isfinite(start_degrees) || !std::isfinite(sweep_degrees)) return;
  // Turns beyond a full circle draw nothing new.
  sweep_degrees = std::clamp(sweep_degrees, -360.0, 360.0);
  start_degrees = std::fmod(start_degrees, 360.0);
  const QRectF box(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
  QPainterPath path(state_.position);
  // A scratch path that serves to find the arc's starting point, to which the line from the
  // current position is drawn.
  QPainterPath arc;
  arc.arcMoveTo(box, start_degrees);
  path.lineTo(arc.currentPosition());
  path.arcTo(box, start_degrees, sweep_degrees);
  state_.position = path.currentPosition();
  emitShape(path, false, true);
}

void GdiCanvas::polyDraw(const std::vector<QPointF>& points, const std::vector<std::uint8_t>& types) {
  constexpr std::uint8_t kCloseFigure = 0x01, kLineTo = 0x02, kBezierTo = 0x04, kMoveTo = 0x06;
  QPainterPath path(state_.position);
  QPointF figure_start = state_.position;
  for (std::size_t i = 0; i < points.size() && i < types.size(); ++i) {
    // The lowest bit is a flag beside the type: 0x03 is a line that also closes the figure.
    const std::uint8_t type = types[i] & ~kCloseFigure;
    bool close = types[i] & kCloseFigure;
    if (type == kMoveTo) {
      path.moveTo(points[i]);
      figure_start = points[i];
      continue;
    }
    if (type == kLineTo) {
      path.lineTo(points[i]);
    } else if (type == kBezierTo && i + 2 < points.size() && i + 2 < types.size()) {
      path.cubicTo(points[i], points[i + 1], points[i + 2]);
      // A curve's close flag sits on its last point, so it replaces the one read from the first.
      // The index then moves past the other two points.
      close = types[i + 2] & kCloseFigure;
      i += 2;
    } else {
      break;  // an unknown type or a curve without its three points ends the figures
    }
    if (close) {
      // The closing line leads back to the figure's start, and the position stays there if nothing
      // follows.
      path.lineTo(figure_start);
      path.moveTo(figure_start);
    }
  }
  state_.position = path.currentPosition();
  emitShape(path, false, true);
}

void GdiCanvas::arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end) {
  QPainterPath path = arcPath(kind, box, start, end);
  if (kind == ArcKind::ArcTo) {
    QPainterPath line(state_.position);
    // ArcTo first draws a line from the current position to the arc's first point, then continues
    // along the arc and leaves the position at its end. The other kinds do not move it.
    line.lineTo(path.elementCount() ? QPointF(path.elementAt(0)) : state_.position);
    line.connectPath(path);
    path = line;
    state_.position = path.currentPosition();
  }
  const bool closed = kind == ArcKind::Chord || kind == ArcKind::Pie;
  emitShape(path, closed, true);
}

void GdiCanvas::setPixel(QPointF p, QColor color) {
  if (!preparePainter(device_to_target_)) return;
  const QPointF d = device_to_target_.map(logicalToDevice().map(p));
  // The point is already in target coordinates. Rounding down picks one target pixel whatever the
  // scale: (10.7, 3.2) fills the pixel at (10, 3).
  painter_.setTransform(QTransform());
  painter_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), color);
}

void GdiCanvas::fillDeviceRegion(const QPainterPath& device_region, const Brush& brush) {
  // paintDevicePath takes its brush from the state, so the given one is put there for the call and
  // the selected brush is restored afterwards.
  const Brush saved = state_.brush;
  state_.brush = brush;
  paintDevicePath(device_region, true, false);
  state_.brush = saved;
}

void GdiCanvas::invertDeviceRegion(const QPainterPath& device_region) {
  if (!preparePainter(device_to_target_)) return;
  // Must follow preparePainter, which sets a mode of its own. Inverting ignores the source colour,
  // so the white below has no influence.
  painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter_.fillPath(device_region, Qt::white);
}

// --- paths ---------------------------------------------------------------------------------

void GdiCanvas::beginPath() {
  path_ = QPainterPath();
  path_open_ = true;
}

void GdiCanvas::abortPath() {
  path_ = QPainterPath();
  path_open_ = false;
}

void GdiCanvas::closeFigure() {
  if (path_open_) path_.closeSubpath();
}

void GdiCanvas::fillPath() {
  // path_ is already in device units, so it bypasses emitShape, which would map it again. Painting
  // uses the brush and fill mode selected now, not those active while the path was built, and uses
  // the path up.
  paintDevicePath(path_, true, false);
  path_ = QPainterPath();
}

void GdiCanvas::strokePath() {
  paintDevicePath(path_, false, true);
  path_ = QPainterPath();
}

void GdiCanvas::strokeAndFillPath() {
  paintDevicePath(path_, true, true);
  path_ = QPainterPath();
}

void GdiCanvas::selectClipPath(int mode) {
  QPainterPath p = path_;
  // The fill rule decides which parts of overlapping figures count as inside, so it must be set
  // before the path is combined with the clip.
  p.setFillRule(state_.poly_fill_mode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
  applyClip(p, mode);
  path_ = QPainterPath();
}

}  // namespace vistrel::gdi
