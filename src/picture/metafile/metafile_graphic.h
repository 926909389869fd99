// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "formats/metafile/emf_file.h"
#include "formats/metafile/wmf_file.h"
#include "picture/graphic.h"

namespace vistrel {

// A Windows metafile (WMF, with or without the placeable header, or EMF), played back onto
// QPainter whenever it is drawn. Copies share the immutable file bytes.
class MetafileGraphic : public Graphic {
 public:
  // Parses the file; throws Error when it is neither a valid WMF nor EMF or gives no size.
  static std::unique_ptr<MetafileGraphic> FromBytes(std::vector<std::uint8_t> bytes);

  GraphicKind kind() const override { return GraphicKind::Metafile; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  void draw(QPainter& painter, const QRectF& target) const override;
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<MetafileGraphic>(*this); }

  bool isEnhanced() const { return std::holds_alternative<EmfFile>(*parsed_); }
  // True when a record claimed more bytes than the file holds; playback stops there.
  bool truncated() const;
  std::size_t recordCount() const;

 private:
  MetafileGraphic() = default;

  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  std::shared_ptr<const std::variant<WmfFile, EmfFile>> parsed_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace vistrel
