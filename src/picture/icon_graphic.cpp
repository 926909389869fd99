// Vistrel - picture viewer and organiser.
#include "picture/icon_graphic.h"

#include <QImage>
#include <QPainter>

namespace vistrel {

void IconGraphic::draw(QPainter& painter, const QRectF& target) const {
  const Bitmap& color = icon_.color;
  if (color.empty()) return;
  QImage image(color.width(), color.height(), QImage::Format_ARGB32);
  if (image.isNull()) return;
  const std::size_t w = static_cast<std::size_t>(color.width());
  // An icon built without a mask of the right size is drawn opaque.
  const std::size_t count = w * static_cast<std::size_t>(color.height());
  const bool masked = icon_.transparent.size() == count;
  // An alpha channel is drawn as it is, so partly transparent edges are composed over the target.
  const bool blended = icon_.alpha.size() == count;
  for (int y = 0; y < color.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::uint8_t* s = color.row(y);
    for (int x = 0; x < color.width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
      if (blended) {
        line[x] = qRgba(s[3 * x + 2], s[3 * x + 1], s[3 * x], icon_.alpha[i]);
      } else {
        const bool clear = masked && icon_.transparent[i] != 0;
        line[x] = clear ? qRgba(0, 0, 0, 0) : qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
      }
    }
  }
  painter.drawImage(target, image, QRectF(0, 0, image.width(), image.height()));
}

}  // namespace vistrel
