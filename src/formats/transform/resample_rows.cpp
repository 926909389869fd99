// Vistrel - picture viewer and organiser.
#include "formats/transform/resample_rows.h"

#include <cstring>

// The 8-lane helpers below are internal to this file and inlined, so the calling convention GCC
// warns about for 32-byte vectors without AVX never crosses a file boundary. These loops serve
// processors without AVX2 (and the tests, against the AVX2 ones).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace vistrel::detail {

namespace {

// Lanes of independent sums: each lane does exactly the float operations a scalar sum would
// (multiply, then add, no contraction), so the vector width changes the speed, never a result.
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef int Int8 __attribute__((vector_size(32)));
typedef std::uint8_t Byte8 __attribute__((vector_size(8)));

// Clamp-truncate of eight sums: 255 from 255 up, 0 below 0 (and for -0), else the integer part.
inline Int8 ClampTruncate8(Float8 sum) {
  const Int8 non_negative = sum >= 0.0f;
  const Int8 saturated = sum >= 255.0f;
  const Int8 whole = __builtin_convertvector(sum, Int8) & non_negative;
  return (whole & ~saturated) | (saturated & 255);
}

inline std::uint8_t ClampTruncate(float sum) {
  if (sum >= 255.0f) return 255;
  if (sum < 0.0f) return 0;
  return static_cast<std::uint8_t>(sum);
}

inline Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline Float8 Pixels2(const float* line, int a, int b) {
  return __builtin_shufflevector(Load4(line + 4 * a), Load4(line + 4 * b), 0, 1, 2, 3, 4, 5, 6, 7);
}

inline Float8 Weights2(float a, float b) { return Float8{a, a, a, a, b, b, b, b}; }

inline void StorePair(Int8 v, std::uint8_t* d) {
  d[0] = static_cast<std::uint8_t>(v[0]);
  d[1] = static_cast<std::uint8_t>(v[1]);
  d[2] = static_cast<std::uint8_t>(v[2]);
  d[3] = static_cast<std::uint8_t>(v[4]);
  d[4] = static_cast<std::uint8_t>(v[5]);
  d[5] = static_cast<std::uint8_t>(v[6]);
}

inline Float8 LoadBytes8(const std::uint8_t* p) {
  Byte8 b;
  std::memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, Float8);
}

inline void StoreBytes8(Int8 v, std::uint8_t* d) {
  const Byte8 b = __builtin_convertvector(v, Byte8);
  std::memcpy(d, &b, sizeof b);
}

bool UseAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool available = __builtin_cpu_supports("avx2");
  return available && RowLoopsInUse() == RowLoops::Best;
#else
  return false;
#endif
}

}  // namespace

// Four destination pixels per step, two in each 8-lane sum (blue, green, red, unused for each).
void ResampleLineXPortable(const float* line, const int* pixel,
                                                                      const float* weight, int taps, int count,
                                                                      std::uint8_t* d) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const int* p = pixel + static_cast<std::ptrdiff_t>(i) * taps;
    const float* w = weight + static_cast<std::ptrdiff_t>(i) * taps;
    Float8 s01 = {};
    Float8 s23 = {};
    for (int t = 0; t < taps; ++t) {
      s01 = s01 + Pixels2(line, p[t], p[taps + t]) * Weights2(w[t], w[taps + t]);
      s23 = s23 + Pixels2(line, p[2 * taps + t], p[3 * taps + t]) * Weights2(w[2 * taps + t], w[3 * taps + t]);
    }
    StorePair(ClampTruncate8(s01), d + 3 * i);
    StorePair(ClampTruncate8(s23), d + 3 * i + 6);
  }
  for (; i < count; ++i) {
    const int* p = pixel + static_cast<std::ptrdiff_t>(i) * taps;
    const float* w = weight + static_cast<std::ptrdiff_t>(i) * taps;
    Float4 s = {};
    for (int t = 0; t < taps; ++t) s = s + Load4(line + 4 * p[t]) * w[t];
    for (int c = 0; c < 3; ++c) d[3 * i + c] = ClampTruncate(s[c]);
  }
}

RowLoops& RowLoopsInUse() {
  static RowLoops loops = RowLoops::Best;
  return loops;
}

void SumRowsY(const std::uint8_t* const* rows, const float* weights, int taps, std::size_t bytes,
              std::uint8_t* destination) {
#if defined(__x86_64__) || defined(__i386__)
  if (UseAvx2()) {
    SumRowsYAvx2(rows, weights, taps, bytes, destination);
    return;
  }
#endif
  SumRowsYPortable(rows, weights, taps, bytes, destination);
}

void ResampleRowX(const std::uint8_t* source, int source_width, const PaddedAxis& axis, int destination_width,
                  std::uint8_t* destination, RowScratch& scratch) {
  scratch.line.resize(static_cast<std::size_t>(source_width) * 4);
  float* line = scratch.line.data();
#if defined(__x86_64__) || defined(__i386__)
  if (UseAvx2()) {
    BytesToLineAvx2(source, source_width, line);
    ResampleLineXAvx2(line, axis.pixel.data(), axis.weight.data(), axis.taps, destination_width, destination);
    return;
  }
#endif
  for (int x = 0; x < source_width; ++x) {
    line[4 * x] = static_cast<float>(source[3 * x]);
    line[4 * x + 1] = static_cast<float>(source[3 * x + 1]);
    line[4 * x + 2] = static_cast<float>(source[3 * x + 2]);
    line[4 * x + 3] = 0.0f;
  }
  ResampleLineXPortable(line, axis.pixel.data(), axis.weight.data(), axis.taps, destination_width, destination);
}

// 32 bytes per step in four 8-lane sums; the rows are read in step, in tap order.
void SumRowsYPortable(const std::uint8_t* const* rows, const float* weights, int taps, std::size_t bytes,
                      std::uint8_t* destination) {
  std::size_t x = 0;
  for (; x + 32 <= bytes; x += 32) {
    Float8 a0 = {}, a1 = {}, a2 = {}, a3 = {};
    for (int t = 0; t < taps; ++t) {
      const std::uint8_t* r = rows[t] + x;
      const float wt = weights[t];
      const Float8 w = {wt, wt, wt, wt, wt, wt, wt, wt};
      a0 = a0 + w * LoadBytes8(r);
      a1 = a1 + w * LoadBytes8(r + 8);
      a2 = a2 + w * LoadBytes8(r + 16);
      a3 = a3 + w * LoadBytes8(r + 24);
    }
    StoreBytes8(ClampTruncate8(a0), destination + x);
    StoreBytes8(ClampTruncate8(a1), destination + x + 8);
    StoreBytes8(ClampTruncate8(a2), destination + x + 16);
    StoreBytes8(ClampTruncate8(a3), destination + x + 24);
  }
  for (; x < bytes; ++x) {
    float sum = 0.0f;
    for (int t = 0; t < taps; ++t) sum = sum + weights[t] * static_cast<float>(rows[t][x]);
    destination[x] = ClampTruncate(sum);
  }
}

}  // namespace vistrel::detail
