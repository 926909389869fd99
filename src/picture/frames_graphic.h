// Vistrel - picture viewer and organiser.
#pragma once

#include <memory>
#include <vector>

#include "picture/graphic.h"

namespace vistrel {

struct RasterFrame {
  Bitmap pixels;  // 24 bits, or 32 bits with straight alpha
  int delay_ms = 0;
};

// A raster picture of one or more whole frames, decoded by an outside library (WebP): draw() and
// bitmap() show the selected frame, transparency composed over what lies beneath; the view plays
// the frames with their delays as it plays GIF frames, `loop_count` times (0: for ever). Writers
// get the first frame composed over white (StillBitmap, GraphicAsBitmap).
class FramesGraphic : public Graphic {
 public:
  FramesGraphic(GraphicKind kind, std::vector<RasterFrame> frames, int loop_count = 0);

  GraphicKind kind() const override { return kind_; }
  int width() const override { return frames_.front().pixels.width(); }
  int height() const override { return frames_.front().pixels.height(); }
  void draw(QPainter& painter, const QRectF& target) const override;
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<FramesGraphic>(*this); }
  const Bitmap* bitmap() const override { return &frames_[current_].pixels; }
  Bitmap* mutableBitmap() override { return &frames_[current_].pixels; }

  int frameCount() const override { return static_cast<int>(frames_.size()); }
  int frameDelayMs(int frame) const override;
  void setFrame(int frame) override;
  int currentFrame() const override { return static_cast<int>(current_); }
  int loopCount() const override { return loop_count_; }

 private:
  GraphicKind kind_;
  std::vector<RasterFrame> frames_;  // never empty
  std::size_t current_ = 0;
  int loop_count_ = 0;
};

}  // namespace vistrel
