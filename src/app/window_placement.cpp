// Vistrel - picture viewer and organiser.
#include "app/window_placement.h"

#include <algorithm>

namespace vistrel {

QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& available) {
  if (available.isEmpty()) return wanted;
  // The screen holding most of the window, or the primary one when it lies on none.
  const QRect* screen = nullptr;
  qint64 best = 0;
  for (const QRect& area : available) {
    const QRect shared = area.intersected(wanted);
    const qint64 size = shared.isEmpty() ? 0 : qint64{shared.width()} * shared.height();
    if (size > best) {
      best = size;
      screen = &area;
    }
  }
  const bool lost = screen == nullptr;
  if (lost) screen = &available.first();
  const QSize size(std::min(wanted.width(), screen->width()), std::min(wanted.height(), screen->height()));
  QPoint at = lost ? screen->center() - QPoint(size.width() / 2, size.height() / 2) : wanted.topLeft();
  at.setX(std::clamp(at.x(), screen->left(), screen->left() + screen->width() - size.width()));
  at.setY(std::clamp(at.y(), screen->top(), screen->top() + screen->height() - size.height()));
  return {at, size};
}

int MinimumWidthOnScreen(int wanted, const QRect& available) {
  return available.isEmpty() ? wanted : std::min(wanted, available.width());
}

}  // namespace vistrel
