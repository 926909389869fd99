// Vistrel - picture viewer and organiser.
#include "picture/render.h"

#include <QPainter>

#include "picture/bitmap_qimage.h"
#include "util/error.h"

namespace vistrel {

Bitmap RenderToBitmap24(const Graphic& graphic) {
  if (graphic.width() <= 0 || graphic.height() <= 0)
    throw Error(ErrorCode::InvalidArgument, "The picture has no size to render");
  Bitmap out(graphic.width(), graphic.height(), PixelFormat::k24);
  QImage canvas = BitmapImageView(out);
  QPainter painter(&canvas);
  if (!painter.isActive()) throw Error(ErrorCode::Codec, "The picture cannot be drawn");
  graphic.draw(painter, QRectF(0, 0, out.width(), out.height()));
  painter.end();
  return out;
}

}  // namespace vistrel
