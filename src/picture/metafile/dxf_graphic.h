// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "formats/dxf/dxf_reader.h"
#include "picture/graphic.h"

namespace vistrel {

// An ASCII DXF drawing: lines, arcs and circles drawn stretched from the drawing's extents into
// the target, with a clear brush and each layer's colour and line type.
class DxfGraphic : public Graphic {
 public:
  explicit DxfGraphic(DxfDrawing drawing)
      : drawing_(std::make_shared<const DxfDrawing>(std::move(drawing))) {}
  // Reads the file; throws Error("Invalid DXF file") as ReadDxf does.
  static std::unique_ptr<DxfGraphic> FromBytes(std::span<const std::uint8_t> bytes);

  GraphicKind kind() const override { return GraphicKind::Dxf; }
  int width() const override { return drawing_->pixelWidth(); }
  int height() const override { return drawing_->pixelHeight(); }
  void draw(QPainter& painter, const QRectF& target) const override;
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<DxfGraphic>(*this); }

  // Takes over the drawing of another DXF graphic; any other kind is refused with
  // Error(kDxfAssignMismatch).
  void assign(const Graphic& other);

  const DxfDrawing& drawing() const { return *drawing_; }

 private:
  std::shared_ptr<const DxfDrawing> drawing_;
};

}  // namespace vistrel
