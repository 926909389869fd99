// Vistrel - picture viewer and organiser.
// The inner loops of the resampler: one row resampled along x, one row summed from rows along y.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrel::detail {

// One axis's contributor lists laid out for the row loops: every destination index has `taps`
// entries, its own (source index, weight) pairs in list order followed by padding of weight +0
// on a valid index. Adding the padding's +0 products after the real terms leaves every sum as it
// was (a -0 sum becomes +0, which clamps to the same byte).
struct PaddedAxis {
  int taps = 0;
  std::vector<int> pixel;     // destination index i uses [i * taps, (i + 1) * taps)
  std::vector<float> weight;  // same layout
};

// Scratch space of one thread for ResampleRowX.
struct RowScratch {
  std::vector<float> line;  // the source row as floats, 4 per pixel (blue, green, red, 0)
};

// Resamples one 24-bit source row of `source_width` pixels along x into `destination` (3 bytes
// per destination index of `axis`). Each byte is the float sum of weight x byte over the index's
// contributors in list order, clamped to 0..255 and truncated.
void ResampleRowX(const std::uint8_t* source, int source_width, const PaddedAxis& axis, int destination_width,
                  std::uint8_t* destination, RowScratch& scratch);

// destination[x] = clamp-truncate of the float sum over t of weights[t] x rows[t][x], in t order,
// for x in [0, bytes).
void SumRowsY(const std::uint8_t* const* rows, const float* weights, int taps, std::size_t bytes,
              std::uint8_t* destination);

// Which loops run: the widest the processor has, or the portable ones (tests compare the two).
enum class RowLoops { Best, Portable };
RowLoops& RowLoopsInUse();

// The loops themselves; the AVX2 ones exist on x86 only and need a processor that has AVX2.
void ResampleLineXPortable(const float* line, const int* pixel, const float* weight, int taps, int count,
                           std::uint8_t* destination);
void SumRowsYPortable(const std::uint8_t* const* rows, const float* weights, int taps, std::size_t bytes,
                      std::uint8_t* destination);
void BytesToLineAvx2(const std::uint8_t* source, int width, float* line);
void ResampleLineXAvx2(const float* line, const int* pixel, const float* weight, int taps, int count,
                       std::uint8_t* destination);
void SumRowsYAvx2(const std::uint8_t* const* rows, const float* weights, int taps, std::size_t bytes,
                  std::uint8_t* destination);

}  // namespace vistrel::detail
