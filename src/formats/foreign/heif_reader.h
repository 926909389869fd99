// Vistrel - picture viewer and organiser.
// HEIF and HEIC (iPhone photos) through libheif: the primary image with its rotation and
// mirroring applied by the library (unless DecodeOptions::auto_rotate is off; an Exif orientation
// is never applied), an embedded ICC profile converted to sRGB, grids of tiles joined by it, 8 to
// 12 bits reduced to 8, and alpha. The reduced decode takes the file's own thumbnail when it is
// large enough.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/decode_options.h"

namespace vistrel {

struct HeifInfo {
  int width = 0;  // as shown under the options, after any rotation
  int height = 0;
  bool has_alpha = false;
  int thumbnail_count = 0;
};

// The primary image's header. Throws Error ("HEIF: ...") for what is not a HEIF file or passes
// the pixel limit.
HeifInfo ReadHeifInfo(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

// The primary image: 24 bits, or 32 bits (blue, green, red, straight alpha).
Bitmap DecodeHeif(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

// At most max_width x max_height with the picture's proportions, 24 bits with transparency over
// white: from the smallest embedded thumbnail that is at least the size asked for (and no larger
// than the picture), else, or when the thumbnail cannot be decoded, from the whole decode.
Bitmap DecodeHeifReduced(std::span<const std::uint8_t> data, int max_width, int max_height,
                         const DecodeOptions& options = {});

}  // namespace vistrel
