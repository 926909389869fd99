// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/gif.h"
#include "picture/graphic.h"

namespace vistrel {

// A GIF picture: every frame as stored plus the composed canvas of the selected frame.
//  - draw() and bitmap() show the selected frame (setFrame), transparent parts left undrawn;
//    bitmap() is 32-bit BGRA whose transparent pixels are white with alpha 0.
//  - The still form of the picture, used when it is saved in another format or transformed, is
//    the first frame: see firstFrame() and StillBitmap().
//  - Saved as GIF, the stored frames, palettes, delays, disposals, transparency and looping are
//    written back unchanged.
class GifGraphic : public Graphic {
 public:
  explicit GifGraphic(GifImage image);

  GraphicKind kind() const override { return GraphicKind::Gif; }
  int width() const override { return image_.screen_width; }
  int height() const override { return image_.screen_height; }
  void draw(QPainter& painter, const QRectF& target) const override;
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<GifGraphic>(*this); }
  const Bitmap* bitmap() const override { return &composer_.canvas(); }

  int frameCount() const override { return static_cast<int>(image_.frames.size()); }
  int frameDelayMs(int frame) const override;
  void setFrame(int frame) override { composer_.seek(image_, frame); }
  int currentFrame() const override { return composer_.frame(); }

  // The first frame composed on its own canvas.
  Bitmap firstFrame() const;
  const GifImage& image() const { return image_; }

 private:
  GifImage image_;
  GifComposer composer_;
};

// Decodes a GIF file into a GifGraphic showing its first frame.
std::unique_ptr<Graphic> LoadGifGraphic(std::vector<std::uint8_t> bytes);

// The still form of any graphic: the first frame of an animation, the graphic's own pixels for
// other raster kinds, a 24-bit rendering for vector kinds.
Bitmap StillBitmap(const Graphic& graphic);

// A GIF picture keeps all its frames and settings; a bitmap of 1, 4 or 8 bits keeps its palette;
// anything else becomes one image in the fixed 216-colour palette.
std::vector<std::uint8_t> WriteGifGraphic(const Graphic& graphic, const std::string& path);

}  // namespace vistrel
