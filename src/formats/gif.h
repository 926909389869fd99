// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

struct GifImage;

// What happens to a frame's rectangle before the next frame is drawn.
enum class GifDisposal : std::uint8_t {
  Unspecified = 0,  // treated as Keep
  Keep = 1,
  Background = 2,  // the rectangle becomes transparent
  Previous = 3,    // the rectangle returns to what it was before the frame
};

// One image of a GIF as stored: indexed data of its own rectangle and its control settings.
struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<PaletteColor> local_palette;  // empty: the global palette applies
  std::vector<std::uint8_t> indexes;        // width x height, rows top first, never interlaced
  int delay_cs = 0;                         // hundredths of a second
  GifDisposal disposal = GifDisposal::Unspecified;
  int transparent_index = -1;  // -1: no transparent colour
  bool has_control = false;    // the frame had a graphic control extension

  const std::vector<PaletteColor>& paletteIn(const GifImage& image) const;
};

// A whole GIF: logical screen, palettes, frames and the looping setting.
struct GifImage {
  int screen_width = 0;
  int screen_height = 0;
  int background_index = 0;
  int colour_resolution = 8;  // bits per primary colour announced in the screen descriptor
  std::vector<PaletteColor> global_palette;
  int loop_count = -1;  // -1: no looping extension; 0: loop forever; n: repeat n times
  std::vector<GifFrame> frames;
};

// Decodes every frame. The screen must have a size, every frame must lie inside it and every
// pixel must index its palette; otherwise Error(Corrupt/Truncated/TooLarge).
GifImage DecodeGif(std::span<const std::uint8_t> data);

// Writes the image with all its frames and settings (LZW through giflib).
std::vector<std::uint8_t> EncodeGif(const GifImage& image);

// A one-frame GIF of a bitmap: 1-, 4- and 8-bit bitmaps keep their palette; any other depth is
// reduced without dithering to the fixed 216-colour palette (see WebSafeIndex).
GifImage GifFromBitmap(const Bitmap& bitmap);

// Index in the 216-colour palette: each channel v goes to level (v + 3) / 51, index 36r + 6g + b.
std::uint8_t WebSafeIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Builds the full canvases of an animation frame by frame, honouring each frame's disposal.
// Canvases are 32-bit BGRA; the canvas starts fully transparent and transparent pixels are
// white with alpha 0, so code that ignores alpha sees white there.
class GifComposer {
 public:
  explicit GifComposer(const GifImage& image);

  // Composes up to `frame` (restarting from the first frame when going back).
  void seek(const GifImage& image, int frame);
  int frame() const { return current_; }
  const Bitmap& canvas() const { return canvas_; }

 private:
  void clear(int left, int top, int width, int height);
  void draw(const GifImage& image, const GifFrame& frame);
  void dispose(const GifFrame& frame);

  Bitmap canvas_;
  Bitmap saved_;  // canvas before a frame whose disposal is Previous
  int current_ = -1;
};

}  // namespace vistrel
