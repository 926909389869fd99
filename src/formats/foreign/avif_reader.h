// Vistrel - picture viewer and organiser.
// AVIF through libavif with the dav1d decoder: 8-, 10- and 12-bit pictures reduced to 8 bits,
// alpha, the primary image's rotation and mirroring (irot, imir) applied, and image sequences
// as animations.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

struct AvifInfo {
  int width = 0;  // as shown, after any rotation
  int height = 0;
  int depth = 8;  // bits per sample
  bool has_alpha = false;
  int frame_count = 1;
};

struct AvifFrame {
  Bitmap pixels;  // 24 bits, or 32 bits (blue, green, red, straight alpha)
  int delay_ms = 0;
};

// The header. Throws Error ("AVIF: ...") for what is not an AVIF file or passes the pixel limit.
AvifInfo ReadAvifInfo(std::span<const std::uint8_t> data);

// Every frame, turned as the file says. A sequence whose frames together pass the pixel limit is
// refused, since each is kept whole.
std::vector<AvifFrame> DecodeAvif(std::span<const std::uint8_t> data);

// The first frame at most max_width x max_height with its proportions, 24 bits with transparency
// over white: the whole decode shrunk by averaging (the format has no cheaper way).
Bitmap DecodeAvifReduced(std::span<const std::uint8_t> data, int max_width, int max_height);

}  // namespace vistrel
