// Vistrel - picture viewer and organiser.
#include "formats/photo/colour_tables.h"

namespace vistrel {

namespace detail {

TableLoops& TableLoopsInUse() {
  // Returned by reference so that a caller can assign it; UseSse41 reads it afresh, so a change
  // takes effect at the next convert.
  static TableLoops loops = TableLoops::Best;
  return loops;
}

void ConvertTablesPortable(const ColourTransform::Tables& t, const std::uint8_t* in, std::uint8_t* out,
                           std::size_t pixels, int in_bytes, int out_bytes) {
  constexpr int kScale = ColourTransform::Tables::kScale;
  // Colours outside sRGB sum to below 0 or above kScale; encode has kScale + 1 entries, so an
  // unclamped sum would index outside it.
  const auto clamp = [](std::int32_t v) { return v < 0 ? 0 : v > kScale ? kScale : v; };
  for (std::size_t i = 0; i < pixels; ++i, in += in_bytes, out += out_bytes) {
    const auto& b = t.column[0][in[0]];
    const auto& g = t.column[1][in[1]];
    const auto& r = t.column[2][in[2]];
    const std::uint8_t alpha = in_bytes == 4 ? in[3] : 255;
    // Contributions are differences from black, so black is added once: with black 10 and parts
    // 100, 200 and 300, entry 610 is read.
    out[0] = t.encode[static_cast<std::size_t>(clamp(t.black.blue + b.blue + g.blue + r.blue))];
    out[1] = t.encode[static_cast<std::size_t>(clamp(t.black.green + b.green + g.green + r.green))];
    out[2] = t.encode[static_cast<std::size_t>(clamp(t.black.red + b.red + g.red + r.red))];
    if (out_bytes == 4) out[3] = alpha;
  }
}

}  // namespace detail

namespace {

bool UseSse41() {
#if defined(__x86_64__) || defined(__i386__)
  // The processor is asked once, at first use; the choice in TableLoopsInUse may still change
  // afterwards.
  static const bool available = __builtin_cpu_supports("sse4.1");
  return available && detail::TableLoopsInUse() == detail::TableLoops::Best;
#else
  return false;
#endif
}

}  // namespace

void ColourTransform::Tables::convert(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels, int in_bytes,
                                      int out_bytes) const {
#if defined(__x86_64__) || defined(__i386__)
  if (UseSse41()) {
    detail::ConvertTablesSse41(*this, in, out, pixels, in_bytes, out_bytes);
    return;
  }
#endif
  detail::ConvertTablesPortable(*this, in, out, pixels, in_bytes, out_bytes);
}

}  // namespace vistrel
