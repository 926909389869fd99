// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/graphic.h"

namespace vistrel {

// A graphic backed by one bitmap. The kind records where it came from (bitmap, JPEG image,
// network graphic, Targa, DIB, WBMP) because saving and the commands treat the kinds differently.
class RasterGraphic : public Graphic {
 public:
  RasterGraphic(GraphicKind kind, Bitmap bitmap, std::vector<std::uint8_t> source_bytes = {})
      : kind_(kind), bitmap_(std::move(bitmap)), source_bytes_(std::move(source_bytes)) {}

  GraphicKind kind() const override { return kind_; }
  int width() const override { return bitmap_.width(); }
  int height() const override { return bitmap_.height(); }
  void draw(QPainter& painter, const QRectF& target) const override;
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<RasterGraphic>(*this); }
  const Bitmap* bitmap() const override { return &bitmap_; }
  Bitmap* mutableBitmap() override {
    source_bytes_.clear();
    source_bytes_.shrink_to_fit();
    return &bitmap_;
  }

  // The file bytes the graphic was decoded from, while its pixels are unchanged (JPEG keeps them
  // so that an unchanged picture saves byte for byte); empty otherwise.
  const std::vector<std::uint8_t>& sourceBytes() const { return source_bytes_; }

  // What the decoder warned about while the picture still came out whole (a JPEG that ends
  // early, corrupt data shown as grey): the command line prints it.
  const std::vector<std::string>& decodeWarnings() const { return decode_warnings_; }
  void setDecodeWarnings(std::vector<std::string> warnings) { decode_warnings_ = std::move(warnings); }

  int pageCount() const override { return page_count_; }
  void setPageCount(int pages) { page_count_ = pages; }

 private:
  GraphicKind kind_;
  Bitmap bitmap_;
  std::vector<std::uint8_t> source_bytes_;
  std::vector<std::string> decode_warnings_;
  int page_count_ = 1;
};

}  // namespace vistrel
