// Vistrel - picture viewer and organiser.
#pragma once

#include "formats/ico.h"
#include "picture/graphic.h"

namespace vistrel {

// An icon: colour pixels drawn with the mask as transparency, stretched into any rectangle.
// It exposes no bitmap, since its colour pixels alone would lose the mask: writers and
// transforms render it instead, which puts the transparent parts on the canvas colour.
class IconGraphic : public Graphic {
 public:
  explicit IconGraphic(IconImage icon) : icon_(std::move(icon)) {}

  GraphicKind kind() const override { return GraphicKind::Icon; }
  int width() const override { return icon_.color.width(); }
  int height() const override { return icon_.color.height(); }
  void draw(QPainter& painter, const QRectF& target) const override;
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<IconGraphic>(*this); }

  const IconImage& icon() const { return icon_; }

 private:
  IconImage icon_;
};

}  // namespace vistrel
