// Vistrel - picture viewer and organiser.
#pragma once

#include <vector>

#include "formats/bitmap.h"
#include "formats/transform/resample_filters.h"

namespace vistrel {

// Resamples `source` (converted to 24 bits first) to new_width x new_height with one kernel:
// first every row horizontally into an intermediate of new width by source height, then every
// column of that vertically. Each output byte is the single-precision sum of weight x byte over
// its contributors (weights not normalised), clamped to 0..255 and truncated.
// `support` is the half-width of the window in source pixels at scale 1 (the dialog passes 3).
// Work is spread over `threads` threads (0: one per hardware thread); the bytes never depend on
// the thread count, since each pixel's sum is taken in the same order whoever computes it.
// Throws Error when a new size is below 1. A source without pixels gives a white destination.
void ResampleBitmap(const Bitmap& source, Bitmap& destination, int new_width, int new_height, ResampleFilter filter,
                    float support, int threads = 0);

namespace detail {

struct Contributor {
  int pixel;
  float weight;
  friend bool operator==(const Contributor&, const Contributor&) = default;
};

// The scale of one axis in single precision: (new - 1) / (old - 1), or new / old when either
// size is 1 (a 1-pixel source, or a 1-pixel result, which would otherwise give a scale of 0).
float AxisScale(int source_size, int destination_size);

// For each destination index, the (source index, weight) pairs with non-zero weight, in window
// order. Indexes outside the source are mirrored at its edges and then clamped into it.
std::vector<std::vector<Contributor>> AxisContributors(int source_size, int destination_size, float scale,
                                                       float support, ResampleFilter filter);

}  // namespace detail

}  // namespace vistrel
