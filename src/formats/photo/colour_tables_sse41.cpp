// Vistrel - picture viewer and organiser.
// The table loops for processors with SSE4.1: a pixel's three 16-byte contributions added as one
// vector and clamped with min/max. The integer sums are the portable loop's, so are the bytes.
#include "formats/photo/colour_tables.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

namespace vistrel::detail {

namespace {

using Tables = ColourTransform::Tables;

__attribute__((target("sse4.1"))) inline __m128i Load(const Tables::Contribution& c) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(&c));
}

// Each pixel is read and written as one 4-byte word. For 3-byte pixels the word's fourth byte
// belongs to the next pixel: it is written back as it was read (so converting in place keeps the
// next pixel intact until its turn) and overwritten by the next pixel's own word. The next word
// is read before this one is written, so that in place no read waits on a store it overlaps.
// The last two pixels, whose words would reach past the row, are left to the portable loop.
template <int kIn, int kOut>
__attribute__((target("sse4.1"))) void Loop(const Tables& t, const std::uint8_t* in, std::uint8_t* out,
                                            std::size_t pixels) {
  const __m128i black = Load(t.black);
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_set1_epi32(Tables::kScale);
  const std::uint8_t* encode = t.encode.data();
  std::size_t i = 0;
  if (pixels > 2) {
    std::uint32_t word;
    std::memcpy(&word, in, 4);
    for (; i + 2 < pixels; ++i, in += kIn, out += kOut) {
      std::uint32_t next;
      std::memcpy(&next, in + kIn, 4);
      const __m128i b = Load(t.column[0][word & 0xFF]);
      const __m128i g = Load(t.column[1][(word >> 8) & 0xFF]);
      const __m128i r = Load(t.column[2][(word >> 16) & 0xFF]);
      __m128i sum = _mm_add_epi32(_mm_add_epi32(black, b), _mm_add_epi32(g, r));
      sum = _mm_min_epi32(_mm_max_epi32(sum, zero), top);  // lanes: red, green, blue, unused
      const std::uint32_t red = encode[_mm_cvtsi128_si32(sum)];
      const std::uint32_t green = encode[_mm_extract_epi32(sum, 1)];
      const std::uint32_t blue = encode[_mm_extract_epi32(sum, 2)];
      const std::uint32_t fourth = kOut == 4 && kIn == 3 ? 255u : word >> 24;
      const std::uint32_t pixel = blue | green << 8 | red << 16 | fourth << 24;
      std::memcpy(out, &pixel, 4);
      word = next;
    }
  }
  ConvertTablesPortable(t, in, out, pixels - i, kIn, kOut);
}

}  // namespace

void ConvertTablesSse41(const Tables& t, const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, int in_bytes,
                        int out_bytes) {
  if (in_bytes == 3 && out_bytes == 3) Loop<3, 3>(t, in, out, pixels);
  else if (in_bytes == 4 && out_bytes == 4) Loop<4, 4>(t, in, out, pixels);
  else if (in_bytes == 4) Loop<4, 3>(t, in, out, pixels);
  else Loop<3, 4>(t, in, out, pixels);
}

}  // namespace vistrel::detail

#endif
