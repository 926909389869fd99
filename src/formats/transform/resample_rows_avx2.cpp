// Vistrel - picture viewer and organiser.
// The resampler's row loops for processors with AVX2: the same float operations, per sum and in
// the same order, as the portable loops, eight lanes at a time.
#include "formats/transform/resample_rows.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstring>

namespace vistrel::detail {

namespace {

// 255 from 255 up, 0 below 0 (max keeps a -0 sum at a zero that truncates to 0), else the
// integer part: the scalar clamp-truncate, lane by lane.
__attribute__((target("avx2"))) inline __m256i ClampTruncate8(__m256 sum) {
  const __m256 clamped = _mm256_min_ps(_mm256_max_ps(sum, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  return _mm256_cvttps_epi32(clamped);
}

__attribute__((target("avx2"))) inline __m256 LoadBytes8(const std::uint8_t* p) {
  std::int64_t bits;
  std::memcpy(&bits, p, sizeof bits);
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(bits)));
}

__attribute__((target("avx2"))) inline __m256 Pixels2(const float* line, int a, int b) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(line + 4 * a)), _mm_loadu_ps(line + 4 * b), 1);
}

__attribute__((target("avx2"))) inline __m256 Weights2(float a, float b) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_set1_ps(a)), _mm_set1_ps(b), 1);
}

}  // namespace

__attribute__((target("avx2"))) void BytesToLineAvx2(const std::uint8_t* source, int width, float* line) {
  // Four pixels per step: 12 bytes spread to four groups of blue, green, red and a zero.
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int x = 0;
  for (; 3 * x + 16 <= 3 * width; x += 4) {
    const __m128i raw = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * x)), spread);
    _mm256_storeu_ps(line + 4 * x, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(raw)));
    _mm256_storeu_ps(line + 4 * x + 8, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(raw, 8))));
  }
  for (; x < width; ++x) {
    line[4 * x] = static_cast<float>(source[3 * x]);
    line[4 * x + 1] = static_cast<float>(source[3 * x + 1]);
    line[4 * x + 2] = static_cast<float>(source[3 * x + 2]);
    line[4 * x + 3] = 0.0f;
  }
}

__attribute__((target("avx2"))) void ResampleLineXAvx2(const float* line, const int* pixel, const float* weight,
                                                       int taps, int count, std::uint8_t* d) {
  int i = 0;
  // Four destination pixels per step, two in each sum: blue, green, red and an unused lane each.
  for (; i + 4 <= count; i += 4) {
    const int* p = pixel + static_cast<std::ptrdiff_t>(i) * taps;
    const float* w = weight + static_cast<std::ptrdiff_t>(i) * taps;
    __m256 s01 = _mm256_setzero_ps();
    __m256 s23 = _mm256_setzero_ps();
    for (int t = 0; t < taps; ++t) {
      s01 = _mm256_add_ps(s01, _mm256_mul_ps(Pixels2(line, p[t], p[taps + t]), Weights2(w[t], w[taps + t])));
      s23 = _mm256_add_ps(s23, _mm256_mul_ps(Pixels2(line, p[2 * taps + t], p[3 * taps + t]),
                                             Weights2(w[2 * taps + t], w[3 * taps + t])));
    }
    // 32-bit lanes to bytes: pixels 0 and 2 land in the low half, 1 and 3 in the high half.
    const __m256i words = _mm256_packus_epi32(ClampTruncate8(s01), ClampTruncate8(s23));
    const __m256i bytes = _mm256_packus_epi16(words, words);
    const __m256i ordered = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0));
    const __m128i packed = _mm_shuffle_epi8(_mm256_castsi256_si128(ordered),
                                            _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    alignas(16) std::uint8_t out[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(out), packed);
    std::memcpy(d + 3 * i, out, 12);
  }
  for (; i < count; ++i) {
    const int* p = pixel + static_cast<std::ptrdiff_t>(i) * taps;
    const float* w = weight + static_cast<std::ptrdiff_t>(i) * taps;
    __m128 s = _mm_setzero_ps();
    for (int t = 0; t < taps; ++t) s = _mm_add_ps(s, _mm_mul_ps(_mm_loadu_ps(line + 4 * p[t]), _mm_set1_ps(w[t])));
    const __m256i v = ClampTruncate8(_mm256_castps128_ps256(s));
    alignas(32) int lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    for (int c = 0; c < 3; ++c) d[3 * i + c] = static_cast<std::uint8_t>(lanes[c]);
  }
}

__attribute__((target("avx2"))) void SumRowsYAvx2(const std::uint8_t* const* rows, const float* weights, int taps,
                                                  std::size_t bytes, std::uint8_t* destination) {
  std::size_t x = 0;
  for (; x + 32 <= bytes; x += 32) {
    __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(), a3 = _mm256_setzero_ps();
    for (int t = 0; t < taps; ++t) {
      const std::uint8_t* r = rows[t] + x;
      const __m256 w = _mm256_set1_ps(weights[t]);
      a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, LoadBytes8(r)));
      a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, LoadBytes8(r + 8)));
      a2 = _mm256_add_ps(a2, _mm256_mul_ps(w, LoadBytes8(r + 16)));
      a3 = _mm256_add_ps(a3, _mm256_mul_ps(w, LoadBytes8(r + 24)));
    }
    // packus works within 128-bit halves; the permutation puts the 4-byte groups back in order.
    const __m256i w01 = _mm256_packus_epi32(ClampTruncate8(a0), ClampTruncate8(a1));
    const __m256i w23 = _mm256_packus_epi32(ClampTruncate8(a2), ClampTruncate8(a3));
    const __m256i b = _mm256_packus_epi16(w01, w23);
    const __m256i ordered = _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + x), ordered);
  }
  for (; x < bytes; ++x) {
    float sum = 0.0f;
    for (int t = 0; t < taps; ++t) sum = sum + weights[t] * static_cast<float>(rows[t][x]);
    destination[x] = sum >= 255.0f ? 255 : sum < 0.0f ? 0 : static_cast<std::uint8_t>(sum);
  }
}

}  // namespace vistrel::detail

#endif  // x86
