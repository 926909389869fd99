// Vistrel - picture viewer and organiser.
#include "picture/network_graphic.h"

#include <QPainter>

#include "formats/jpeg2000.h"
#include "picture/bitmap_qimage.h"
#include "picture/gif_graphic.h"
#include "picture/render.h"
#include "formats/png.h"
#include "formats/png_writer.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

// Holds the decoded frames of a picture and shows the one selected by current_, which the
// constructor and setFrame() keep within the list, so draw() can index without a test. Loading
// chooses the decoder by signature. Writing goes the other way, from a graphic to the bytes of a
// still picture.
NetworkGraphic::NetworkGraphic(std::vector<MngFrame> frames) : frames_(std::move(frames)) {
  if (frames_.empty()) throw Error(ErrorCode::InvalidArgument, "A network graphic needs at least one frame");
}

void NetworkGraphic::draw(QPainter& painter, const QRectF& target) const {
  // A PNG with transparency keeps its alpha, so it is composed over what lies beneath.
  const QImage view = AlphaBitmapImageView(frames_[current_].pixels);
  if (view.isNull()) return;
  painter.drawImage(target, view, QRectF(0, 0, view.width(), view.height()));
}

// An unknown frame number gives a delay of 0 here, while setFrame() throws for it.
int NetworkGraphic::frameDelayMs(int frame) const {
  if (frame < 0 || frame >= frameCount()) return 0;
  return frames_[static_cast<std::size_t>(frame)].delay_ms;
}

void NetworkGraphic::setFrame(int frame) {
  if (frame < 0 || frame >= frameCount()) throw Error(ErrorCode::InvalidArgument, "Frame number out of range");
  current_ = static_cast<std::size_t>(frame);
}

std::unique_ptr<Graphic> LoadNetworkGraphic(std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  std::vector<MngFrame> frames;
  if (HasPngSignature(bytes)) {
    // A still PNG becomes a list of one frame with no delay.
    frames.push_back({DecodePng(bytes, options), 0});
  } else {
    frames = DecodeMng(bytes).frames;
  }
  return std::make_unique<NetworkGraphic>(std::move(frames));
}

namespace {

Bitmap FirstFrameRendered(const Graphic& graphic) {
  if (graphic.frameCount() <= 1 || graphic.currentFrame() == 0) return RenderToBitmap24(graphic);
  // The frame is changed on a clone, so saving does not move the animation the caller is showing.
  // When frame 0 is already selected, no copy is needed.
  std::unique_ptr<Graphic> first = graphic.clone();
  first->setFrame(0);
  return RenderToBitmap24(*first);
}

}  // namespace

std::vector<std::uint8_t> WritePngGraphic(const Graphic& graphic, const std::string&) {
  return EncodePng(FirstFrameRendered(graphic));
}

std::vector<std::uint8_t> WriteJpeg2000Graphic(const Graphic& graphic, const std::string& path) {
  // The extension is lowered first, so ".JP2" also selects the JP2 container.
  const Jpeg2000Container container =
      ToLowerAscii(FileExtension(path)) == ".jp2" ? Jpeg2000Container::Jp2 : Jpeg2000Container::CodeStream;
  return EncodeJpeg2000(StillBitmap(graphic).toRgb24(), container);
}

}  // namespace vistrel
