// Vistrel - picture viewer and organiser.
#include "formats/photo/orientation.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "formats/photo/orientation_loops.h"
#include "util/error.h"

namespace vistrel {

bool OrientationSwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

namespace detail {

OrientationLoops& OrientationLoopsInUse() {
  static OrientationLoops loops = OrientationLoops::Best;
  return loops;
}

bool UseSsse3Orientation() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool available = __builtin_cpu_supports("ssse3");
  return available && OrientationLoopsInUse() == OrientationLoops::Best;
#else
  return false;
#endif
}

}  // namespace detail

namespace {

// Rows become columns. Stored column x is upright row x (5, 6) or w - 1 - x (7, 8); stored row y
// lands in upright column y (5, 8) or h - 1 - y (6, 7). Band rows [k_begin, k_end) of columns
// [x_begin, x_end), pixel by pixel.
template <int kBytes>
void TurnPixels(const std::uint8_t* rows, std::size_t row_stride, int first_row, int w, int h, int o, Bitmap& out,
                int x_begin, int x_end, int k_begin, int k_end) {
  const bool reverse_rows = o == 7 || o == 8;
  const bool reverse_cols = o == 6 || o == 7;
  for (int x = x_begin; x < x_end; ++x) {
    std::uint8_t* dst_row = out.row(reverse_rows ? w - 1 - x : x);
    const std::uint8_t* src = rows + static_cast<std::size_t>(x) * kBytes;
    for (int k = k_begin; k < k_end; ++k) {
      const int column = reverse_cols ? h - 1 - first_row - k : first_row + k;
      std::memcpy(dst_row + static_cast<std::size_t>(column) * kBytes, src + static_cast<std::size_t>(k) * row_stride,
                  kBytes);
    }
  }
}

template <int kBytes>
void Place(const std::uint8_t* rows, std::size_t row_stride, int first_row, int count, int w, int h, int o,
           Bitmap& out) {
  if (!OrientationSwapsSides(o)) {
    // Rows stay rows: 2 and 3 mirror each row, 3 and 4 reverse their order.
    const bool mirror = o == 2 || o == 3;
    const bool flip = o == 3 || o == 4;
    for (int k = 0; k < count; ++k) {
      const std::uint8_t* src = rows + static_cast<std::size_t>(k) * row_stride;
      const int y = first_row + k;
      std::uint8_t* dst = out.row(flip ? h - 1 - y : y);
      if (!mirror) {
        std::memcpy(dst, src, static_cast<std::size_t>(w) * kBytes);
        continue;
      }
      int x = 0;
#if defined(__x86_64__) || defined(__i386__)
      if (detail::UseSsse3Orientation()) x = detail::MirrorRowSsse3(src, dst, w, kBytes);
#endif
      for (; x < w; ++x)
        std::memcpy(dst + static_cast<std::size_t>(x) * kBytes, src + static_cast<std::size_t>(w - 1 - x) * kBytes, kBytes);
    }
    return;
  }
  int columns = 0, rows_done = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (detail::UseSsse3Orientation())
    detail::TurnBlocksSsse3(rows, row_stride, first_row, count, w, h, o, kBytes, out, &columns, &rows_done);
#endif
  TurnPixels<kBytes>(rows, row_stride, first_row, w, h, o, out, columns, w, 0, rows_done);
  TurnPixels<kBytes>(rows, row_stride, first_row, w, h, o, out, 0, w, rows_done, count);
}

}  // namespace

void PlaceOrientedRows(const std::uint8_t* rows, std::size_t row_stride, int first_row, int count, int src_width,
                       int src_height, int orientation, Bitmap& out) {
  if (out.format() == PixelFormat::k32)
    Place<4>(rows, row_stride, first_row, count, src_width, src_height, orientation, out);
  else
    Place<3>(rows, row_stride, first_row, count, src_width, src_height, orientation, out);
}

Bitmap ApplyOrientation(Bitmap stored, int orientation) {
  if (orientation < 2 || orientation > 8 || stored.empty()) return stored;
  if (stored.format() != PixelFormat::k24 && stored.format() != PixelFormat::k32) stored = stored.toRgb24();
  const int w = stored.width(), h = stored.height();
  Bitmap upright = OrientationSwapsSides(orientation) ? Bitmap::Unfilled(h, w, stored.format())
                                                      : Bitmap::Unfilled(w, h, stored.format());
  // Bands of rows keep the source rows being read in cache while a quarter turn scatters them;
  // each upright row then gets runs of 32 pixels at a time.
  constexpr int kBand = 32;
  for (int y = 0; y < h; y += kBand) {
    const int n = std::min(kBand, h - y);
    PlaceOrientedRows(stored.row(y), stored.stride(), y, n, w, h, orientation, upright);
  }
  return upright;
}

}  // namespace vistrel
