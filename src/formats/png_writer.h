// Vistrel - picture viewer and organiser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Encodes a 24-bit rendering as PNG (other depths are converted to 24 bits first).
//  - more than 256 distinct colours: RGB, 8 bits per sample (colour type 2);
//  - at most 256: indexed (colour type 3), palette ordered by decreasing pixel count, ties by
//    ascending 0xRRGGBB value; every candidate bit depth for the colour count is compressed once
//    and the smallest depth whose data is strictly shorter than every larger candidate's wins.
// Rows use filter 0; deflate level 9, window 15, memory level 9, default strategy. Chunks: IHDR,
// sRGB (intent 0), PLTE (indexed only), IDAT chunks of at most 65536 bytes, IEND. No tRNS.
std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap);

// The candidate bit depths for an indexed image of `colour_count` colours, smallest first.
std::vector<int> PngCandidateDepths(std::size_t colour_count);

// Index of the chosen candidate, given the compressed sizes of the candidates in increasing depth:
// a candidate is kept only when it is strictly shorter than every larger one; the last candidate
// is the fallback.
std::size_t SelectPngCandidate(std::span<const std::size_t> compressed_sizes);

// The distinct colours of a 24-bit bitmap (0xRRGGBB) in palette order, or nothing when there are
// more than 256.
struct PngPalette {
  bool fits = false;                 // at most 256 colours
  std::vector<std::uint32_t> colours;  // palette order when `fits`
};
PngPalette CountPngPalette(const Bitmap& rgb24);

}  // namespace vistrel
