// Vistrel - picture viewer and organiser.
// The table path of ColourTransform for 8-bit RGB through a matrix/TRC profile: per input channel
// and value its contribution to linear sRGB, summed per pixel, clamped and encoded as sRGB. The
// loops come in two kinds that give the same bytes: portable, and SSE4.1 chosen at run time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/photo/colour_transform.h"

namespace vistrel {

struct ColourTransform::Tables {
  // Linear light from 0 to kScale (14 bits), enough that the darkest sRGB steps (12.92 times
  // steeper than linear) still land within a fifth of a level.
  static constexpr int kScale = 16383;
  // In units of 1 / kScale; 16 bytes so that one vector load fetches an entry.
  struct alignas(16) Contribution {
    std::int32_t red, green, blue, unused;
  };
  std::array<std::array<Contribution, 256>, 3> column;  // blue, green, red input channels
  Contribution black;                                  // black's own linear value
  std::array<std::uint8_t, kScale + 1> encode;         // linear light to sRGB

  // `in_bytes` 3 or 4, `out_bytes` 3 or 4 (a fourth output byte is the input's alpha, or 255).
  // `out` may be `in` when both pixel sizes agree.
  void convert(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, int in_bytes, int out_bytes) const;
};

namespace detail {

// Which loops run: the widest the processor has, or the portable ones (tests compare the two).
enum class TableLoops { Best, Portable };
TableLoops& TableLoopsInUse();

void ConvertTablesPortable(const ColourTransform::Tables& t, const std::uint8_t* in, std::uint8_t* out,
                           std::size_t pixels, int in_bytes, int out_bytes);
// Exists on x86 only and needs a processor with SSE4.1.
void ConvertTablesSse41(const ColourTransform::Tables& t, const std::uint8_t* in, std::uint8_t* out,
                        std::size_t pixels, int in_bytes, int out_bytes);

}  // namespace detail
}  // namespace vistrel
