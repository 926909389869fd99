// Vistrel - picture viewer and organiser.
// Size arithmetic of the picture view: fitting to the window and the zoom steps.
#pragma once

#include <QSize>
#include <QString>

namespace vistrel {

// The proportional size of a picture fitted into a client area. The percentage is held in
// single precision and the size truncated, so a fitted side can come out one pixel short.
// Pictures smaller than the area keep their size.
QSize FitSize(int picture_width, int picture_height, int client_width, int client_height);

// Zoom of slider position p in -13..13: k = 1 - p (p < 0) or p + 1 (p > 0); factor 1.0 + 0.2 (k - 1).
struct ZoomStep {
  QSize size;       // the control's size for the picture
  bool stretched;   // false at p = 0: the control follows the picture unscaled
  QString hint;     // "Viewing 1/1", "Zoomed In (k)", "Zoomed Out (k)"
};
ZoomStep ZoomFor(int position, int picture_width, int picture_height);

inline constexpr int kZoomMin = -13;
inline constexpr int kZoomMax = 13;

}  // namespace vistrel
