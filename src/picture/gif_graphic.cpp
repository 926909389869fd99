// Vistrel - picture viewer and organiser.
#include "picture/gif_graphic.h"

#include <QImage>
#include <QPainter>

#include "picture/save_image.h"

namespace vistrel {

// Shows a GIF through a composer that builds the selected frame's canvas from the stored frames,
// and makes the still and GIF-saved forms of any graphic. composer_ is constructed from image_, so
// image_ must stay declared before it.
GifGraphic::GifGraphic(GifImage image) : image_(std::move(image)), composer_(image_) {
  composer_.seek(image_, 0);
}

void GifGraphic::draw(QPainter& painter, const QRectF& target) const {
  const Bitmap& canvas = composer_.canvas();
  if (canvas.empty()) return;
  // BGRA bytes in memory are QImage's ARGB32 on little-endian machines.
  static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the canvas layout assumes a little-endian machine");
  // The QImage borrows the canvas memory without copying it, so it must not outlive this call.
  const QImage view(canvas.data(), canvas.width(), canvas.height(), static_cast<qsizetype>(canvas.stride()),
                    QImage::Format_ARGB32);
  painter.drawImage(target, view, QRectF(0, 0, view.width(), view.height()));
}

int GifGraphic::frameDelayMs(int frame) const {
  if (frame < 0 || frame >= frameCount()) return 0;
  // Hundredths of a second to milliseconds: 7 gives 70.
  return image_.frames[static_cast<std::size_t>(frame)].delay_cs * 10;
}

Bitmap GifGraphic::firstFrame() const {
  if (composer_.frame() == 0) return composer_.canvas();
  // A separate composer does the seek, so the frame on show stays selected.
  GifComposer first(image_);
  first.seek(image_, 0);
  return first.canvas();
}

std::unique_ptr<Graphic> LoadGifGraphic(std::vector<std::uint8_t> bytes) {
  return std::make_unique<GifGraphic>(DecodeGif(bytes));
}

Bitmap StillBitmap(const Graphic& graphic) {
  if (graphic.frameCount() <= 1 || graphic.currentFrame() == 0) return GraphicAsBitmap(graphic);
  // setFrame() needs a graphic that may change, so a clone is moved to frame 0 and the caller's
  // keeps its frame.
  std::unique_ptr<Graphic> first = graphic.clone();
  first->setFrame(0);
  return GraphicAsBitmap(*first);
}

std::vector<std::uint8_t> WriteGifGraphic(const Graphic& graphic, const std::string&) {
  // Only a GifGraphic has stored frames to write back; an animation of another class is saved as
  // its first frame.
  if (const auto* gif = dynamic_cast<const GifGraphic*>(&graphic)) return EncodeGif(gif->image());
  return EncodeGif(GifFromBitmap(StillBitmap(graphic)));
}

}  // namespace vistrel
