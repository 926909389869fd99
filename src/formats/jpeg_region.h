// Vistrel - picture viewer and organiser.
// JPEG pictures too large to hold whole: a reduced picture fitted to a size and any region at any
// of libjpeg's DCT scales, each decoded without the full-size picture ever being in memory. Both
// hand out what DecodeJpeg would give (upright, in sRGB) scaled or cropped the same way.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/decode_options.h"

namespace vistrel {

// The most pixels a picture shown in parts may have; the whole-bitmap limit is far lower.
inline constexpr std::uint64_t kMaxStreamedPixels = std::uint64_t{1} << 31;

struct JpegStreamInfo {
  int width = 0;   // upright, at full size
  int height = 0;
  int orientation = 1;       // the one applied (1 when auto-rotation is off)
  bool progressive = false;  // needs the whole picture's coefficients in memory: not streamable
};

// Reads the header and checks that the file could be what it claims: at most kMaxStreamedPixels,
// and enough compressed bytes for that many pixels (a tiny file declaring a giant size is refused
// at once, as a full decode refuses it). Throws Error(TooLarge) with msg::kImageTooLarge, or
// Error(Codec) for a bad header.
JpegStreamInfo ReadJpegStreamInfo(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

// The upright size at libjpeg's scale eighths/8 (1 to 8), as libjpeg rounds it (up).
struct ScaledSize {
  int width = 0;
  int height = 0;
};
ScaledSize JpegSizeAtScale(const JpegStreamInfo& info, int eighths);

// The smallest scale in eighths whose picture still covers min_width x min_height (8 when none).
int JpegScaleCovering(const JpegStreamInfo& info, int min_width, int min_height);

// The picture fitted to width x height: decoded at the smallest DCT scale that covers that size,
// then averaged down to it exactly (DownscaleByArea). 32-bit result; needs 1 <= width <= the
// picture's width, likewise the height.
Bitmap DecodeJpegFitted(std::span<const std::uint8_t> data, int width, int height, const DecodeOptions& options = {});

// A rectangle of pixels in upright coordinates.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The pixels of `rect` of the picture as DecodeJpeg would give it at scale eighths/8 (upright,
// in sRGB, 24-bit). Only the rows down to the region's end are read; columns outside it are not
// transformed. `rect` must lie inside JpegSizeAtScale (Error(InvalidArgument) otherwise).
Bitmap DecodeJpegRegion(std::span<const std::uint8_t> data, int eighths, PixelRect rect,
                        const DecodeOptions& options = {});

}  // namespace vistrel
