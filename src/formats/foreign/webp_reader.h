// Vistrel - picture viewer and organiser.
// WebP through libwebp: lossy and lossless stills, alpha, and animations composed frame by frame
// by the library's animation decoder. An embedded ICC profile (the ICCP chunk) is converted to
// sRGB by the photo code, as for JPEG, PNG and TIFF; the format has no orientation.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"
#include "formats/decode_options.h"

namespace vistrel {

struct WebpInfo {
  int width = 0;
  int height = 0;
  bool has_alpha = false;
  bool animated = false;
};

struct WebpFrame {
  Bitmap pixels;     // 24 bits, or 32 bits (blue, green, red, straight alpha)
  int delay_ms = 0;  // how long the frame stays before the next
};

struct WebpPicture {
  std::vector<WebpFrame> frames;  // one for a still; every frame of an animation on the full canvas
  int loop_count = 0;             // times an animation plays; 0 for ever
};

// The header: size, alpha and animation. Throws Error ("WebP: ...") for anything that is not a
// WebP file or whose size passes the pixel limit.
WebpInfo ReadWebpInfo(std::span<const std::uint8_t> data);

// Decodes every frame. An animation is refused when all its frames together pass the pixel
// limit, since each is kept whole.
WebpPicture DecodeWebp(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

// The still picture (or an animation's first frame) decoded straight to at most max_width x
// max_height, keeping its proportions: the library's scaled decode, for first paints and
// thumbnails. 24 bits, transparency composed over white.
Bitmap DecodeWebpScaled(std::span<const std::uint8_t> data, int max_width, int max_height,
                        const DecodeOptions& options = {});

}  // namespace vistrel
