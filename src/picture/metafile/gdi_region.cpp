// Vistrel - picture viewer and organiser.
#include "picture/metafile/gdi_region.h"

#include <QRegion>
#include <algorithm>

namespace vistrel::gdi {

namespace {

// Coordinates beyond this cannot come from a real drawing; keeping below it leaves QRect's int
// arithmetic room for translations and sizes.
constexpr long long kCoordinateLimit = 1LL << 28;

// QRegion unions cost time in the number of rectangles already held; a frame of a region with
// more rectangles than this is not drawn.
constexpr std::size_t kMaxFrameRects = 4096;

}  // namespace

std::optional<QRect> RectFromEdges(long long left, long long top, long long right, long long bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  for (long long v : {left, top, right, bottom})
    if (v < -kCoordinateLimit || v > kCoordinateLimit) return std::nullopt;
  if (left == right || top == bottom) return std::nullopt;
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top));
}

QPainterPath RegionPath(const std::vector<QRect>& rects) {
  QPainterPath path;
  for (const QRect& r : rects) path.addRect(QRectF(r));
  path.setFillRule(Qt::WindingFill);
  return path.simplified();  // overlaps merged, so even-odd filling covers them too
}

QPainterPath RegionFramePath(const std::vector<QRect>& rects, int width, int height) {
  if (rects.empty() || rects.size() > kMaxFrameRects) return {};
  width = std::clamp(width, 1, 1 << 20);
  height = std::clamp(height, 1, 1 << 20);
  QRegion region;
  for (const QRect& r : rects) region += r;
  const QRegion inner = region & region.translated(width, 0) & region.translated(-width, 0) &
                        region.translated(0, height) & region.translated(0, -height);
  QPainterPath path;
  path.addRegion(region - inner);
  return path;
}

}  // namespace vistrel::gdi
