// Vistrel - picture viewer and organiser.
#pragma once

#include <memory>
#include <string>

#include "formats/bitmap.h"

class QPainter;
class QRectF;

namespace vistrel {

// The kinds of graphic a picture can hold; the names are those `vistrel-cli info` prints.
enum class GraphicKind { Bitmap, Icon, Metafile, Jpeg, Gif, Png, Targa, Dib, Wbmp, Dxf, WebP, Avif, Heif, Jxl, Raw };

const char* GraphicKindName(GraphicKind kind);

// One graphic of a picture: it knows its size and draws itself scaled into any rectangle.
// Raster kinds also expose their pixels. Animated kinds expose frames; the view decides when
// to advance them, so a graphic never runs timers or threads of its own.
class Graphic {
 public:
  virtual ~Graphic() = default;

  virtual GraphicKind kind() const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  virtual void draw(QPainter& painter, const QRectF& target) const = 0;
  virtual std::unique_ptr<Graphic> clone() const = 0;

  // The pixels of a raster graphic (the current frame for an animation); null for vector kinds.
  virtual const Bitmap* bitmap() const { return nullptr; }
  // Write access to the pixels. Calling it means the pixels may change, so a graphic that keeps
  // the bytes it was loaded from (JPEG) forgets them here.
  virtual Bitmap* mutableBitmap() { return nullptr; }

  // Animation: frame count, the delay before moving on from a frame, and frame selection.
  virtual int frameCount() const { return 1; }
  virtual int frameDelayMs(int /*frame*/) const { return 0; }
  virtual void setFrame(int /*frame*/) {}
  virtual int currentFrame() const { return 0; }
  // Times an animation plays through; 0 for ever.
  virtual int loopCount() const { return 0; }

  // Pages of a multi-page file of which only the first is shown (a TIFF through libtiff).
  virtual int pageCount() const { return 1; }
};

}  // namespace vistrel
