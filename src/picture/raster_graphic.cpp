// Vistrel - picture viewer and organiser.
#include "picture/raster_graphic.h"

#include <QPainter>

#include "picture/bitmap_qimage.h"

namespace vistrel {

// Draws a bitmap graphic by stretching the whole of its pixels into the target rectangle, and
// names graphic kinds with short lower-case words. A bitmap that yields a null image view draws
// nothing.
void RasterGraphic::draw(QPainter& painter, const QRectF& target) const {
  const QImage view = BitmapImageView(bitmap_);
  if (view.isNull()) return;
  painter.drawImage(target, view, QRectF(0, 0, view.width(), view.height()));
}

const char* GraphicKindName(GraphicKind kind) {
  switch (kind) {
    case GraphicKind::Bitmap: return "bitmap";
    case GraphicKind::Icon: return "icon";
    case GraphicKind::Metafile: return "metafile";
    case GraphicKind::Jpeg: return "jpeg";
    case GraphicKind::Gif: return "gif";
    case GraphicKind::Png: return "png";
    case GraphicKind::Targa: return "targa";
    case GraphicKind::Dib: return "dib";
    case GraphicKind::Wbmp: return "wbmp";
    case GraphicKind::Dxf: return "dxf";
    case GraphicKind::WebP: return "webp";
    case GraphicKind::Avif: return "avif";
    case GraphicKind::Heif: return "heif";
    case GraphicKind::Jxl: return "jxl";
    case GraphicKind::Raw: return "raw";
  }
  // Reached only by a value outside the enumerators; with no default label above, compilers can
  // warn when a new kind lacks a name.
  return "unknown";
}

}  // namespace vistrel
