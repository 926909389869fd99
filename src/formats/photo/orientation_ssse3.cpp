// Vistrel - picture viewer and organiser.
// The orientations' loops for processors with SSSE3. A quarter turn moves 4 x 4 blocks: four
// stored rows of four pixels loaded, transposed in registers (3-byte pixels widened to 4 bytes
// for it and narrowed after), and stored as four runs of four pixels in the upright rows. The
// bytes are those of the portable loops; only the number of loads and stores changes.
#include "formats/photo/orientation_loops.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace vistrel::detail {

namespace {

// Upright rows this many columns ahead are fetched while the current ones are written: the
// processor does not foresee a walk down 4 rows at a stride of a whole upright row.
constexpr int kAhead = 8;
constexpr char Z = static_cast<char>(0x80);  // a shuffle index that gives a zero byte

__attribute__((target("ssse3"))) inline __m128i Widen(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(0, 1, 2, Z, 3, 4, 5, Z, 6, 7, 8, Z, 9, 10, 11, Z));
}

// Four pixels, in the order given (reversed: last first), narrowed to 12 bytes and stored.
template <int kBytes>
__attribute__((target("ssse3"))) inline void StoreRun(__m128i v, bool reversed, std::uint8_t* dst) {
  if (kBytes == 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), reversed ? _mm_shuffle_epi32(v, 0x1B) : v);
    return;
  }
  const __m128i forward = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z);
  const __m128i backward = _mm_setr_epi8(12, 13, 14, 8, 9, 10, 4, 5, 6, 0, 1, 2, Z, Z, Z, Z);
  const __m128i narrow = _mm_shuffle_epi8(v, reversed ? backward : forward);
  // Exactly 12 bytes: the bytes after the run may already hold another band's pixels.
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), narrow);
  const int last = _mm_cvtsi128_si32(_mm_srli_si128(narrow, 8));
  __builtin_memcpy(dst + 8, &last, 4);
}

template <int kBytes>
__attribute__((target("ssse3"))) void Turn(const std::uint8_t* rows, std::size_t row_stride, int first_row, int count,
                                           int w, int h, int o, Bitmap& out, int* columns, int* rows_done) {
  // A 16-byte load of 3-byte pixels reads 4 bytes past the block: the block must end 2 pixels
  // before the row does.
  const int x_end = kBytes == 4 ? w / 4 * 4 : (w >= 6 ? (w - 2) / 4 * 4 : 0);
  const int k_end = count / 4 * 4;
  *columns = x_end;
  *rows_done = k_end;
  const bool reverse_rows = o == 7 || o == 8;
  const bool reverse_cols = o == 6 || o == 7;
  for (int x = 0; x < x_end; x += 4) {
    std::uint8_t* dst[4];
    for (int j = 0; j < 4; ++j) dst[j] = out.row(reverse_rows ? w - 1 - x - j : x + j);
    const std::uint8_t* src = rows + static_cast<std::size_t>(x) * kBytes;
    if (x + kAhead + 4 <= x_end) {
      const std::size_t first = static_cast<std::size_t>(reverse_cols ? h - first_row - k_end : first_row) * kBytes;
      for (int j = 0; j < 4; ++j) {
        const std::uint8_t* ahead = out.row(reverse_rows ? w - 1 - x - kAhead - j : x + kAhead + j) + first;
        for (std::size_t b = 0; b < static_cast<std::size_t>(k_end) * kBytes; b += 64)
          _mm_prefetch(reinterpret_cast<const char*>(ahead + b), _MM_HINT_T0);
      }
    }
    for (int k = 0; k < k_end; k += 4, src += 4 * row_stride) {
      __m128i r[4];
      for (int j = 0; j < 4; ++j) {
        r[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + static_cast<std::size_t>(j) * row_stride));
        if (kBytes == 3) r[j] = Widen(r[j]);
      }
      const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]), t1 = _mm_unpacklo_epi32(r[2], r[3]);
      const __m128i t2 = _mm_unpackhi_epi32(r[0], r[1]), t3 = _mm_unpackhi_epi32(r[2], r[3]);
      const __m128i column[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3),
                                 _mm_unpackhi_epi64(t2, t3)};
      // Stored rows first_row + k .. + 3 land left to right, or right to left ending at h - 1 - (first_row + k).
      const std::size_t at = static_cast<std::size_t>(reverse_cols ? h - first_row - k - 4 : first_row + k) * kBytes;
      for (int j = 0; j < 4; ++j) StoreRun<kBytes>(column[j], reverse_cols, dst[j] + at);
    }
  }
}

}  // namespace

void TurnBlocksSsse3(const std::uint8_t* rows, std::size_t row_stride, int first_row, int count, int width, int height,
                     int orientation, int bytes_per_pixel, Bitmap& out, int* columns, int* rows_done) {
  if (bytes_per_pixel == 4) Turn<4>(rows, row_stride, first_row, count, width, height, orientation, out, columns, rows_done);
  else Turn<3>(rows, row_stride, first_row, count, width, height, orientation, out, columns, rows_done);
}

__attribute__((target("ssse3"))) int MirrorRowSsse3(const std::uint8_t* src, std::uint8_t* dst, int width,
                                                    int bytes_per_pixel) {
  int x = 0;
  if (bytes_per_pixel == 4) {
    for (; x + 4 <= width; x += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + static_cast<std::size_t>(width - x - 4) * 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + static_cast<std::size_t>(x) * 4), _mm_shuffle_epi32(v, 0x1B));
    }
    return x;
  }
  // The 16 bytes loaded end where the four source pixels do; the first 4 are not used, and stay
  // inside the row while x + 6 <= width.
  const __m128i reverse = _mm_setr_epi8(13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, Z, Z, Z, Z);
  for (; x + 6 <= width; x += 4) {
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + static_cast<std::size_t>(width - x) * 3 - 16));
    const __m128i mirrored = _mm_shuffle_epi8(v, reverse);
    std::uint8_t* d = dst + static_cast<std::size_t>(x) * 3;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), mirrored);
    const int last = _mm_cvtsi128_si32(_mm_srli_si128(mirrored, 8));
    __builtin_memcpy(d + 8, &last, 4);
  }
  return x;
}

}  // namespace vistrel::detail

#endif
