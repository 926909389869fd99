// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>

#include "formats/bitmap.h"

namespace vistrel {

// A colour with red in the low byte: 0x00BBGGRR.
inline constexpr std::uint32_t kWhiteColor = 0x00FFFFFF;

// Rotates a 24-bit bitmap by `angle` degrees (positive turns clockwise on screen) about the
// integer centre (centre_x, centre_y), nearest neighbour, onto a canvas sized from the rotated
// corners; uncovered pixels take `background`. The viewer passes (width / 2, height / 2), which
// gives exact quarter turns for even sizes and a one-pixel shift along an odd dimension.
// Throws Error "Invalid Pixelformat" for a source that is not 24-bit and "Bad dimension" when
// the rotated canvas has no area.
void RotateBitmap(const Bitmap& source, Bitmap& destination, double angle, std::uint32_t background,
                  int centre_x, int centre_y);

namespace detail {
// The same mapping evaluated pixel by pixel in floating point, without the quarter-turn fast path.
// Kept for tests that check the fast path against it.
void RotateBitmapPerPixel(const Bitmap& source, Bitmap& destination, double angle, std::uint32_t background,
                          int centre_x, int centre_y);
}  // namespace detail

}  // namespace vistrel
