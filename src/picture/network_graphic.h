// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/decode_options.h"
#include "formats/mng.h"
#include "picture/graphic.h"

namespace vistrel {

// A PNG, MNG or JNG picture: one frame for PNG and JNG, the decoded states of an MNG animation.
// draw() and bitmap() show the selected frame; the still form used for saving in another format
// and for transforms is the first frame (StillBitmap in gif_graphic.h). A PNG with an alpha
// channel or tRNS chunk keeps it (32-bit pixels, straight alpha): draw() composes it over the
// target, and the bitmap forms for writers compose it over white (GraphicAsBitmap).
class NetworkGraphic : public Graphic {
 public:
  explicit NetworkGraphic(std::vector<MngFrame> frames);

  GraphicKind kind() const override { return GraphicKind::Png; }
  int width() const override { return frames_.front().pixels.width(); }
  int height() const override { return frames_.front().pixels.height(); }
  void draw(QPainter& painter, const QRectF& target) const override;
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<NetworkGraphic>(*this); }
  const Bitmap* bitmap() const override { return &frames_[current_].pixels; }
  Bitmap* mutableBitmap() override { return &frames_[current_].pixels; }

  int frameCount() const override { return static_cast<int>(frames_.size()); }
  int frameDelayMs(int frame) const override;
  void setFrame(int frame) override;
  int currentFrame() const override { return static_cast<int>(current_); }

 private:
  std::vector<MngFrame> frames_;  // never empty
  std::size_t current_ = 0;
};

// PNG files go to libpng, MNG and JNG (by their signatures) to libmng; anything else is handed to
// libmng too, so its error text reports what is wrong.
std::unique_ptr<Graphic> LoadNetworkGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options = {});

// PNG of the first frame drawn on a 24-bit bitmap (see EncodePng).
std::vector<std::uint8_t> WritePngGraphic(const Graphic& graphic, const std::string& path);

// JPEG 2000 of a 24-bit copy of the first frame: a JP2 file for ".jp2", a code stream otherwise.
std::vector<std::uint8_t> WriteJpeg2000Graphic(const Graphic& graphic, const std::string& path);

}  // namespace vistrel
