// Vistrel - picture viewer and organiser.
#include "formats/transform/downscale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "util/error.h"

namespace vistrel {

namespace {

// The source pixels one output pixel covers along an axis. With s source and d output pixels,
// output i spans [i*s, (i+1)*s) in units where one source pixel is d long, so the weights are
// integers: `first_weight` for pixel `first`, d for the pixels between, `last_weight` for the
// last one; they add up to s.
struct Span {
  int first;
  int last;
  std::uint32_t first_weight;
  std::uint32_t last_weight;
};

std::vector<Span> AxisSpans(int s, int d) {
  std::vector<Span> spans(static_cast<std::size_t>(d));
  for (int i = 0; i < d; ++i) {
    const std::uint64_t lo = static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(s);
    const std::uint64_t hi = lo + static_cast<std::uint64_t>(s);
    Span& span = spans[static_cast<std::size_t>(i)];
    span.first = static_cast<int>(lo / static_cast<std::uint64_t>(d));
    span.last = static_cast<int>((hi - 1) / static_cast<std::uint64_t>(d));
    const std::uint64_t first_end = (static_cast<std::uint64_t>(span.first) + 1) * static_cast<std::uint64_t>(d);
    if (span.first == span.last) {
      span.first_weight = static_cast<std::uint32_t>(hi - lo);
      span.last_weight = 0;
    } else {
      span.first_weight = static_cast<std::uint32_t>(first_end - lo);
      span.last_weight = static_cast<std::uint32_t>(hi - static_cast<std::uint64_t>(span.last) * static_cast<std::uint64_t>(d));
    }
  }
  return spans;
}

std::uint32_t WeightAt(const Span& span, int j, int d) {
  if (j == span.first) return span.first_weight;
  if (j == span.last) return span.last_weight;
  return static_cast<std::uint32_t>(d);
}

// Acc holds one output row's weighted column sums; 32 bits suffice while height * 255 fits.
template <typename Acc>
Bitmap Shrink(const Bitmap& source, int width, int height, int channels, const std::atomic<bool>* cancelled) {
  const int sw = source.width();
  const int sh = source.height();
  const std::vector<Span> columns = AxisSpans(sw, width);
  const std::vector<Span> rows = AxisSpans(sh, height);
  const std::size_t samples = static_cast<std::size_t>(sw) * static_cast<std::size_t>(channels);
  std::vector<Acc> acc(samples);
  const std::uint64_t denominator = static_cast<std::uint64_t>(sw) * static_cast<std::uint64_t>(sh);
  Bitmap out = Bitmap::Unfilled(width, height, PixelFormat::k32);

  for (int y = 0; y < height; ++y) {
    if (cancelled && cancelled->load(std::memory_order_relaxed)) return {};
    const Span& span = rows[static_cast<std::size_t>(y)];
    std::fill(acc.begin(), acc.end(), Acc{0});
    for (int j = span.first; j <= span.last; ++j) {
      const Acc w = WeightAt(span, j, height);
      if (w == 0) continue;
      const std::uint8_t* src = source.row(j);
      Acc* a = acc.data();
      for (std::size_t k = 0; k < samples; ++k) a[k] += w * src[k];  // vectorises
    }
    std::uint8_t* dst = out.row(y);
    for (int x = 0; x < width; ++x) {
      const Span& c = columns[static_cast<std::size_t>(x)];
      std::uint64_t sum[3] = {0, 0, 0};
      for (int i = c.first; i <= c.last; ++i) {
        const std::uint64_t w = WeightAt(c, i, width);
        const Acc* a = acc.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(channels);
        sum[0] += w * a[0];
        sum[1] += w * a[1];
        sum[2] += w * a[2];
      }
      for (int ch = 0; ch < 3; ++ch)
        dst[4 * x + ch] = static_cast<std::uint8_t>((sum[ch] + denominator / 2) / denominator);
      dst[4 * x + 3] = 255;
    }
  }
  return out;
}

}  // namespace

Bitmap DownscaleByArea(const Bitmap& source, int width, int height, const std::atomic<bool>* cancelled) {
  if (width < 1 || height < 1 || width > source.width() || height > source.height())
    throw Error(ErrorCode::InvalidArgument, "A picture can only be shrunk to a size between 1 pixel and its own");
  const bool direct = source.format() == PixelFormat::k24 || source.format() == PixelFormat::k32;
  const Bitmap converted = direct ? Bitmap() : source.toRgb24();
  const Bitmap& pixels = direct ? source : converted;
  const int channels = pixels.format() == PixelFormat::k32 ? 4 : 3;
  // A row sum is at most height * 255 (the weights of one output row add up to the source height).
  if (static_cast<std::uint64_t>(pixels.height()) * 255u <= 0xFFFFFFFFu)
    return Shrink<std::uint32_t>(pixels, width, height, channels, cancelled);
  return Shrink<std::uint64_t>(pixels, width, height, channels, cancelled);
}

}  // namespace vistrel
