// Vistrel - picture viewer and organiser.
#pragma once

#include <atomic>

#include "formats/bitmap.h"

namespace vistrel {

// Shrinks a picture for display by averaging the source pixels each output pixel covers,
// weighted by the exact overlap of their areas (a box filter): one-pixel detail such as fine
// stripes becomes its average instead of the aliasing of point sampling. Channels are averaged
// as stored (sRGB values), rounded to nearest. Every source pixel is read once.
//
// The result has 32 bits per pixel: blue, green, red and 255 (the alpha byte of a 32-bit source
// is not used: such bitmaps are drawn opaque). Other depths are taken as 24-bit colour first.
// Needs 1 <= width <= source width and 1 <= height <= source height; throws Error otherwise.
// When `cancelled` is given it is polled once per output row; if it turns true the work stops
// and an empty bitmap is returned.
Bitmap DownscaleByArea(const Bitmap& source, int width, int height, const std::atomic<bool>* cancelled = nullptr);

}  // namespace vistrel
