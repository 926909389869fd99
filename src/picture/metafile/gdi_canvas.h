// Vistrel - picture viewer and organiser.
#pragma once

#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <cstdint>
#include <optional>
#include <vector>

#include "picture/metafile/gdi_objects.h"

namespace vistrel::gdi {

// How logical coordinates reach the target rectangle.
struct CanvasSetup {
  // WMF: the window (origin and extents, initially `initial_window`) maps straight onto the
  // target, whatever map mode or viewport the records set. EMF: the page transform of the map
  // mode takes logical units to reference-device pixels, and `device_frame` maps onto the target.
  bool window_to_target = false;
  QRectF initial_window;
  QRectF device_frame;
  double device_pixels_per_mm_x = 96 / 25.4, device_pixels_per_mm_y = 96 / 25.4;
  std::size_t object_slots = 0;
};

// The stock brushes (WHITE_BRUSH to NULL_BRUSH); nothing for other stock objects.
std::optional<Brush> StockBrush(std::uint32_t stock);

// A device context played onto a QPainter: the state the records change, the object table and
// the drawing operations shared by the WMF and EMF players. All coordinates are logical.
class GdiCanvas {
 public:
  GdiCanvas(QPainter& painter, const QRectF& target, const CanvasSetup& setup);
  ~GdiCanvas();
  GdiCanvas(const GdiCanvas&) = delete;
  GdiCanvas& operator=(const GdiCanvas&) = delete;

  DcState& state() { return state_; }
  bool recordingPath() const { return path_open_; }

  // Objects. Indexes come from the file: an index outside the table is ignored.
  void createObjectAt(std::size_t index, Object object);
  void createObjectInFreeSlot(Object object);  // WMF: the lowest free slot
  void selectObject(std::size_t index);
  void selectStockObject(std::uint32_t stock);
  void deleteObject(std::size_t index);
  const Object* objectAt(std::size_t index) const { return index < objects_.size() ? &objects_[index] : nullptr; }
  const Brush* brushAt(std::size_t index) const {
    const Object* o = objectAt(index);
    return o ? std::get_if<Brush>(o) : nullptr;
  }
  std::size_t objectSlots() const { return objects_.size(); }

  void saveDc();
  void restoreDc(int which);  // negative: relative to the current level; positive: absolute

  // Mapping.
  QTransform logicalToDevice() const;
  QTransform deviceToTarget() const { return device_to_target_; }

  // Clipping.
  void intersectClipRect(const QRectF& logical);
  void excludeClipRect(const QRectF& logical);
  void setClipRegion(const std::optional<QPainterPath>& device_region, int mode);
  void offsetClip(QPointF logical_offset);

  // Lines and shapes. A closed shape is filled with the brush and outlined with the pen.
  void moveTo(QPointF p);
  void lineTo(QPointF p);
  void polyline(const std::vector<QPointF>& points);
  void polylineTo(const std::vector<QPointF>& points);
  void polyBezier(const std::vector<QPointF>& points, bool from_current);
  void polygon(const std::vector<QPointF>& points);
  void polyPolygon(const std::vector<std::vector<QPointF>>& polygons);
  void polyPolyline(const std::vector<std::vector<QPointF>>& lines);
  void rectangle(const QRectF& box);
  void roundRect(const QRectF& box, QSizeF corner);
  void ellipse(const QRectF& box);
  enum class ArcKind { Arc, Chord, Pie, ArcTo };
  void arc(ArcKind kind, const QRectF& box, QPointF start, QPointF end);
  // A line from the current position to the start of a circular arc, then the arc; angles in
  // degrees, counter-clockwise from the x axis.
  void angleArc(QPointF centre, double radius, double start_degrees, double sweep_degrees);
  // Figures from the current position: each point moves to, lines to or (three at a time) curves
  // to as its type byte says; a type may also close the figure.
  void polyDraw(const std::vector<QPointF>& points, const std::vector<std::uint8_t>& types);
  void setPixel(QPointF p, QColor color);
  void fillDeviceRegion(const QPainterPath& device_region, const Brush& brush);
  void invertDeviceRegion(const QPainterPath& device_region);

  // Paths.
  void beginPath();
  void endPath() { path_open_ = false; }
  void abortPath();
  void closeFigure();
  void fillPath();
  void strokePath();
  void strokeAndFillPath();
  void selectClipPath(int mode);

  // Text: the reference point (ignored with TA_UPDATECP), the text, optional advances in
  // logical units, the ETO options and their rectangle.
  void textOut(QPointF reference, const QString& text, const std::vector<double>& advances,
               std::uint32_t options, const std::optional<QRectF>& rect);

  // Raster: draws `image` (its `source` part, in image pixels with row 0 on top) into the
  // logical rectangle `dest` with a ternary raster operation.
  void drawImage(const QRectF& dest, const QImage& image, const QRectF& source, std::uint32_t rop);
  // A raster operation without a source bitmap (PatBlt and friends).
  void patternBlt(const QRectF& dest, std::uint32_t rop);

 private:
  void emitShape(const QPainterPath& logical, bool fill, bool stroke);
  void paintDevicePath(const QPainterPath& device, bool fill, bool stroke);
  bool preparePainter(const QTransform& to_target);
  QPen currentPen(double device_scale) const;
  QBrush currentBrush() const;
  double deviceScale() const;
  QPainterPath arcPath(ArcKind kind, const QRectF& box, QPointF start, QPointF end) const;
  void applyClip(const QPainterPath& device, int mode);

  QPainter& painter_;
  CanvasSetup setup_;
  QRectF target_;
  QTransform device_to_target_;
  DcState state_;
  std::vector<DcState> saved_;
  std::vector<Object> objects_;
  bool path_open_ = false;
  QPainterPath path_;  // device units
};

}  // namespace vistrel::gdi
