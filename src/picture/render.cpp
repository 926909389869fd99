// Vistrel - picture viewer and organiser.
#include "picture/render.h"

#include <QPainter>

#include "picture/bitmap_qimage.h"
#include "picture/huge_picture.h"
#include "util/error.h"

namespace vistrel {

Bitmap RenderToBitmap24(const Graphic& graphic) {
  if (graphic.width() <= 0 || graphic.height() <= 0)
    throw Error(ErrorCode::InvalidArgument, "The picture has no size to render");
  // Its draw() stretches a reduced overview: never a stand-in for its pixels.
  if (dynamic_cast<const HugeJpegGraphic*>(&graphic))
    throw Error(ErrorCode::Unsupported, "A picture shown in parts must be decoded whole first");
  Bitmap out(graphic.width(), graphic.height(), PixelFormat::k24);
  QImage canvas = BitmapImageView(out);
  QPainter painter(&canvas);
  if (!painter.isActive()) throw Error(ErrorCode::Codec, "The picture cannot be drawn");
  graphic.draw(painter, QRectF(0, 0, out.width(), out.height()));
  painter.end();
  return out;
}

}  // namespace vistrel
