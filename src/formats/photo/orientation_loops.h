// Vistrel - picture viewer and organiser.
// The inner loops of the orientations: the quarter turn in 4 x 4 blocks of pixels and the mirrored
// row, with SSSE3 shuffles chosen at run time and portable loops otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/bitmap.h"

namespace vistrel::detail {

// Which loops run: the widest the processor has, or the portable ones (tests compare the two).
enum class OrientationLoops { Best, Portable };
OrientationLoops& OrientationLoopsInUse();
bool UseSsse3Orientation();

// Stored rows [0, count) of a band (see PlaceOrientedRows) turned a quarter into `out` by
// orientation 5 to 8, as far as whole 4 x 4 blocks go whose loads stay inside the rows: returns
// the columns done, [0, *columns) of rows [0, *rows); the caller places the rest. x86 only.
void TurnBlocksSsse3(const std::uint8_t* rows, std::size_t row_stride, int first_row, int count, int width,
                     int height, int orientation, int bytes_per_pixel, Bitmap& out, int* columns, int* rows_done);

// dst[x] = src[width - 1 - x] for the leading pixels it can do with whole 16-byte loads inside the
// row; returns how many (the caller mirrors the rest). x86 only.
int MirrorRowSsse3(const std::uint8_t* src, std::uint8_t* dst, int width, int bytes_per_pixel);

}  // namespace vistrel::detail
