// Vistrel - picture viewer and organiser.
#pragma once

#include "formats/bitmap.h"

namespace vistrel {

// Makes `destination` the size and format of `source` and fills it with the source mirrored:
// `vertical` reverses the row order, `horizontal` the pixels within each row (both may be set).
// Only 24-bit sources are flipped; for any other format nothing happens and false is returned.
bool FlipBitmap(const Bitmap& source, Bitmap& destination, bool vertical, bool horizontal);

// The same mirroring done on the bitmap itself, without a second picture's memory.
bool FlipBitmapInPlace(Bitmap& bitmap, bool vertical, bool horizontal);

}  // namespace vistrel
