// Vistrel - picture viewer and organiser.
// Regions as metafiles store them: lists of rectangles (device units in EMF, logical in WMF).
#pragma once

#include <QPainterPath>
#include <QRect>
#include <optional>
#include <vector>

namespace vistrel::gdi {

// The rectangle between two edges as a file gives them, or nothing when it is empty or its
// coordinates are too large to combine safely.
std::optional<QRect> RectFromEdges(long long left, long long top, long long right, long long bottom);

// A path covering every rectangle once, whatever the fill rule it is painted with.
QPainterPath RegionPath(const std::vector<QRect>& rects);

// What FrameRgn paints: the band inside the region's edges, `width` wide along vertical edges and
// `height` tall along horizontal ones. Empty for regions too fragmented to frame at a sane cost.
QPainterPath RegionFramePath(const std::vector<QRect>& rects, int width, int height);

}  // namespace vistrel::gdi
