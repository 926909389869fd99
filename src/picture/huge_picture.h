// Vistrel - picture viewer and organiser.
// Pictures too large to hold whole: a JPEG whose full-size bitmap would pass the memory budget is
// kept as its file's bytes and shown from reduced and partial decodes (formats/jpeg_region.h).
// Other formats always decode whole.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "formats/decode_options.h"
#include "formats/jpeg_region.h"
#include "picture/graphic.h"

namespace vistrel {

// Pictures whose full-size 24-bit pixels would take more bytes than this are shown in parts
// when their format allows. Program-wide, set from the viewer's settings.
inline constexpr std::uint64_t kDefaultHugePictureBytes = std::uint64_t{256} << 20;
void SetHugePictureBudget(std::uint64_t bytes);
std::uint64_t HugePictureBudget();

// A baseline JPEG shown in parts. It has the picture's full size but no bitmap: the view draws
// it from decodes of the parts it shows; drawing it into a painter (printing, rendering) uses a
// reduced overview. Copies share the file's bytes.
class HugeJpegGraphic : public Graphic {
 public:
  HugeJpegGraphic(std::shared_ptr<const std::vector<std::uint8_t>> bytes, const JpegStreamInfo& info,
                  const DecodeOptions& decode);

  GraphicKind kind() const override { return GraphicKind::Jpeg; }
  int width() const override { return info_.width; }
  int height() const override { return info_.height; }
  void draw(QPainter& painter, const QRectF& target) const override;
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<HugeJpegGraphic>(*this); }

  const std::shared_ptr<const std::vector<std::uint8_t>>& bytes() const { return bytes_; }
  const JpegStreamInfo& info() const { return info_; }
  const DecodeOptions& decodeOptions() const { return decode_; }

  // The longer side of the overview that draw() stretches.
  static constexpr int kOverviewSide = 2048;

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
  JpegStreamInfo info_;
  DecodeOptions decode_;
  mutable std::shared_ptr<const Bitmap> overview_;  // made on the first draw
};

// The graphic to show `path` in parts when it is a JPEG (by the registry's row for its extension)
// of more pixels than HugePictureBudget() allows and its data can be streamed; null for every
// other file, which loads as usual. Throws Error(TooLarge, msg::kImageTooLarge) at once for a file
// whose declared size its data cannot back or that passes kMaxStreamedPixels.
std::unique_ptr<Graphic> OpenHugePicture(const std::string& path, const DecodeOptions& decode);

}  // namespace vistrel
