// Vistrel - picture viewer and organiser.
// The eight EXIF orientations applied to pixels: the stored picture turned upright.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/bitmap.h"

namespace vistrel {

// Orientations 5 to 8 turn the picture a quarter: width and height trade places.
bool OrientationSwapsSides(int orientation);

// Places `count` stored rows (starting at stored row `first_row`, `row_stride` bytes apart, of
// `bytes_per_pixel` 3 or 4) of a stored picture of src_width x src_height into `out`, which has
// the upright size and the same pixel size. Decoders call it band by band as rows arrive.
void PlaceOrientedRows(const std::uint8_t* rows, std::size_t row_stride, int first_row, int count, int src_width,
                       int src_height, int orientation, Bitmap& out);

// The stored picture turned upright. 24- and 32-bit bitmaps keep their format; other formats
// are made 24-bit first. Orientation 1 (or an invalid value) gives the bitmap back unchanged.
Bitmap ApplyOrientation(Bitmap stored, int orientation);

}  // namespace vistrel
