// Vistrel - picture viewer and organiser.
// AVIF through libavif with the dav1d decoder: 8-, 10- and 12-bit pictures reduced to 8 bits,
// alpha, image sequences as animations. Like the other photo readers it hands out the picture in
// sRGB (an embedded ICC profile converted) and upright: the primary item's rotation and mirroring
// (irot, imir) are applied unless DecodeOptions::auto_rotate is off. An Exif orientation in the
// file is never applied: the item properties are what says how the picture is turned.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"
#include "formats/decode_options.h"

namespace vistrel {

struct AvifInfo {
  int width = 0;  // as shown under the options, after any rotation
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
AvifInfo ReadAvifInfo(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

// Every frame, in sRGB, turned as the file says (unless the options keep the stored pixels). A sequence whose frames together pass the pixel limit is
// refused, since each is kept whole.
std::vector<AvifFrame> DecodeAvif(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

// The first frame at most max_width x max_height with its proportions, 24 bits with transparency
// over white: the whole decode shrunk by averaging (the format has no cheaper way).
Bitmap DecodeAvifReduced(std::span<const std::uint8_t> data, int max_width, int max_height,
                         const DecodeOptions& options = {});

}  // namespace vistrel
