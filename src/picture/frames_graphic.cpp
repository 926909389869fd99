// Vistrel - picture viewer and organiser.
#include "picture/frames_graphic.h"

#include <QPainter>

#include "picture/bitmap_qimage.h"
#include "util/error.h"

namespace vistrel {

// Holds decoded frames and shows the selected one. The constructor refuses an empty list, which
// lets width(), height() and bitmap() use the frames without a check.
FramesGraphic::FramesGraphic(GraphicKind kind, std::vector<RasterFrame> frames, int loop_count)
    : kind_(kind), frames_(std::move(frames)), loop_count_(loop_count) {
  if (frames_.empty()) throw Error(ErrorCode::InvalidArgument, "A picture needs at least one frame");
}

void FramesGraphic::draw(QPainter& painter, const QRectF& target) const {
  const QImage view = AlphaBitmapImageView(frames_[current_].pixels);
  if (view.isNull()) return;
  painter.drawImage(target, view, QRectF(0, 0, view.width(), view.height()));
}

int FramesGraphic::frameDelayMs(int frame) const {
  // Unlike setFrame(), which throws, a bad frame number just gives no delay.
  if (frame < 0 || frame >= frameCount()) return 0;
  return frames_[static_cast<std::size_t>(frame)].delay_ms;
}

void FramesGraphic::setFrame(int frame) {
  // Checked before the assignment, so a refused number leaves the old frame selected and current_
  // valid for draw().
  if (frame < 0 || frame >= frameCount()) throw Error(ErrorCode::InvalidArgument, "Frame number out of range");
  current_ = static_cast<std::size_t>(frame);
}

}  // namespace vistrel
