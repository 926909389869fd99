// Vistrel - picture viewer and organiser.
#include "picture/metafile/dxf_graphic.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "util/error.h"

namespace vistrel {

namespace {

// Draws a parsed DXF drawing stretched into a target rectangle. FromBytes() parses the file once;
// draw() then maps each entity from drawing units to the target and takes its colour and line
// style from its layer. The drawing is held through a shared pointer to const, so clone() and
// assign() share it instead of copying it.
Qt::PenStyle QtPenStyle(DxfPenStyle style) {
  switch (style) {
    case DxfPenStyle::Dash: return Qt::DashLine;
    case DxfPenStyle::Dot: return Qt::DotLine;
    case DxfPenStyle::DashDot: return Qt::DashDotLine;
    case DxfPenStyle::DashDotDot: return Qt::DashDotDotLine;
    case DxfPenStyle::Solid: break;
  }
  return Qt::SolidLine;
}

}  // namespace

std::unique_ptr<DxfGraphic> DxfGraphic::FromBytes(std::span<const std::uint8_t> bytes) {
  return std::make_unique<DxfGraphic>(ReadDxf(bytes));
}

void DxfGraphic::assign(const Graphic& other) {
  // This test is what makes the static_cast below valid, so no other class may report
  // GraphicKind::Dxf.
  if (other.kind() != GraphicKind::Dxf) throw Error(ErrorCode::InvalidArgument, kDxfAssignMismatch);
  drawing_ = static_cast<const DxfGraphic&>(other).drawing_;
}

void DxfGraphic::draw(QPainter& painter, const QRectF& target) const {
  const DxfDrawing& d = *drawing_;
  // The two extent corners may come in either order.
  const double min_x = std::min(d.ext_min.x, d.ext_max.x), max_x = std::max(d.ext_min.x, d.ext_max.x);
  const double min_y = std::min(d.ext_min.y, d.ext_max.y), max_y = std::max(d.ext_min.y, d.ext_max.y);
  // A flat or empty extent would mean dividing by zero below, so nothing is drawn.
  if (max_x <= min_x || max_y <= min_y) return;
  // The axes scale independently: 200 by 100 units in a 400 by 400 target give sx 2 and sy 4,
  // which turns circles into ellipses.
  const double sx = target.width() / (max_x - min_x);
  const double sy = target.height() / (max_y - min_y);
  // Drawing units have y pointing up; the target has it pointing down.
  const auto map = [&](DxfPoint p) {
    return QPointF(target.left() + (p.x + d.ucs_origin.x - min_x) * sx,
                   target.top() + (max_y - (p.y + d.ucs_origin.y)) * sy);
  };

  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const DxfEntity& e : d.entities) {
    const DxfLayer* layer = d.findLayer(e.layer);
    // An entity whose layer is not found gets colour 7, and a null line type below.
    const std::uint32_t rgb = DxfColour(layer ? layer->colour : 7);
    QPen pen(QColor::fromRgb(static_cast<QRgb>(rgb)));
    // A cosmetic pen keeps its width whatever transform the painter has.
    pen.setCosmetic(true);
    pen.setWidth(1);
    pen.setStyle(QtPenStyle(PenStyleForLineType(layer ? d.findLineType(layer->line_type) : nullptr)));
    painter.setPen(pen);
    switch (e.kind) {
      case DxfEntityKind::Line: painter.drawLine(map(e.a), map(e.b)); break;
      case DxfEntityKind::Circle: {
        const QPointF c = map(e.a);
        painter.drawEllipse(c, std::fabs(e.radius) * sx, std::fabs(e.radius) * sy);
        break;
      }
      case DxfEntityKind::Arc: {
        const QPointF c = map(e.a);
        const QRectF box(c.x() - std::fabs(e.radius) * sx, c.y() - std::fabs(e.radius) * sy,
                         2 * std::fabs(e.radius) * sx, 2 * std::fabs(e.radius) * sy);
        // Qt measures arc angles counter-clockwise on screen, so they need no flip although y was
        // flipped.
        const double start = std::fmod(e.start_angle + d.angle_base, 360.0);
        // From 350 to 10 degrees, fmod gives -340 and adding 360 makes a sweep of 20. Equal angles
        // give 0 and so a full turn.
        double sweep = std::fmod(e.end_angle - e.start_angle, 360.0);
        if (sweep <= 0) sweep += 360;
        QPainterPath path;
        path.arcMoveTo(box, start);
        path.arcTo(box, start, sweep);
        painter.drawPath(path);
        break;
      }
    }
  }
  painter.restore();
}

}  // namespace vistrel
