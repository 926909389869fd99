// Vistrel - picture viewer and organiser.
// JPEG XL through libjxl: lossy and lossless, grey and colour, 8 to 16 bits reduced to 8, alpha,
// animations with their durations and loop count, and the file's orientation applied by the
// library. Lossy (XYB) pictures are asked for in sRGB; pictures stored in their own colour space
// keep its samples, as the PNG reader does with an embedded profile.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

struct JxlInfo {
  int width = 0;  // as decoded: turned by the file's orientation unless it is kept
  int height = 0;
  int bits_per_sample = 8;
  bool grey = false;
  bool has_alpha = false;
  bool animated = false;
  int orientation = 1;  // Exif's numbering; 1 when the library turns the picture
};

struct JxlFrame {
  Bitmap pixels;     // 24 bits, or 32 bits (blue, green, red, straight alpha)
  int delay_ms = 0;  // how long the frame stays before the next
};

struct JxlPicture {
  std::vector<JxlFrame> frames;  // one for a still; an animation's frames composed on the full canvas
  int loop_count = 0;            // times an animation plays; 0 for ever
};

// The header. Throws Error ("JPEG XL: ...") for what is not a JPEG XL file or passes the pixel
// limit. With auto_rotate false the picture keeps its stored orientation, which `orientation`
// then names.
JxlInfo ReadJxlInfo(std::span<const std::uint8_t> data, bool auto_rotate = true);

// Every frame, decoded on two threads. An animation whose frames together pass the pixel limit
// is refused, since each is kept whole.
JxlPicture DecodeJxl(std::span<const std::uint8_t> data, bool auto_rotate = true);

}  // namespace vistrel
