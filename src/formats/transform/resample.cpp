// Vistrel - picture viewer and organiser.
#include "formats/transform/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <thread>

#include "formats/transform/transform_messages.h"
#include "util/error.h"

namespace vistrel {

namespace detail {

float AxisScale(int source_size, int destination_size) {
  // Long double keeps the quotient exact enough that the one rounding to float is correct.
  if (source_size == 1 || destination_size == 1)
    return static_cast<float>(static_cast<long double>(destination_size) / source_size);
  return static_cast<float>(static_cast<long double>(destination_size - 1) / (source_size - 1));
}

std::vector<std::vector<Contributor>> AxisContributors(int source_size, int destination_size, float scale,
                                                       float support, ResampleFilter filter) {
  const FilterKernel& kernel = KernelFor(filter);
  float width = support;
  float filter_scale = 1.0f;
  if (scale < 1.0f) {
    width = support / scale;
    filter_scale = 1.0f / scale;
  }
  const std::int64_t n = source_size;
  std::vector<std::vector<Contributor>> lists(static_cast<std::size_t>(destination_size));
  for (int i = 0; i < destination_size; ++i) {
    const float centre = static_cast<float>(i) / scale;
    const float low = centre - width;
    const float high = centre + width;
    const auto left = static_cast<std::int64_t>(std::floor(low));
    const auto right = static_cast<std::int64_t>(std::ceil(high));
    std::vector<Contributor>& list = lists[static_cast<std::size_t>(i)];
    for (std::int64_t j = left; j <= right; ++j) {
      const float distance = centre - static_cast<float>(j);
      const float x = distance / filter_scale;
      const float weight = kernel.weight(x) / filter_scale;
      if (weight == 0.0f) continue;
      std::int64_t pixel = j;
      if (j < 0)
        pixel = -j;
      else if (j >= n)
        pixel = 2 * n - 1 - j;
      // A source narrower than the window mirrors past its far edge: take the nearest edge pixel.
      pixel = std::clamp<std::int64_t>(pixel, 0, n - 1);
      list.push_back({static_cast<int>(pixel), weight});
    }
  }
  return lists;
}

}  // namespace detail

namespace {

// Contributor lists flattened for the passes: destination index i uses entries [start[i], start[i+1]).
struct AxisTable {
  std::vector<std::size_t> start;
  std::vector<int> pixel;
  std::vector<float> weight;
};

AxisTable Flatten(const std::vector<std::vector<detail::Contributor>>& lists) {
  AxisTable t;
  t.start.reserve(lists.size() + 1);
  t.start.push_back(0);
  for (const auto& list : lists) {
    for (const detail::Contributor& c : list) {
      t.pixel.push_back(c.pixel);
      t.weight.push_back(c.weight);
    }
    t.start.push_back(t.pixel.size());
  }
  return t;
}

std::uint8_t ClampTruncate(float sum) {
  if (sum >= 255.0f) return 255;
  if (sum < 0.0f) return 0;
  return static_cast<std::uint8_t>(sum);
}

// Blue, green, red and an unused lane: one pixel's three sums advance together, each exactly as
// a scalar float sum would (lane-wise multiply, then add; no contraction).
typedef float Float4 __attribute__((vector_size(16)));

// Rows [row_begin, row_end) of the source, resampled along x into the intermediate rows.
void HorizontalPass(const Bitmap& source, std::uint8_t* intermediate, std::size_t inter_stride, int new_width,
                    const AxisTable& axis, int row_begin, int row_end) {
  const int width = source.width();
  std::vector<Float4> line(static_cast<std::size_t>(width));
  for (int y = row_begin; y < row_end; ++y) {
    const std::uint8_t* s = source.row(y);
    for (int x = 0; x < width; ++x) {
      line[static_cast<std::size_t>(x)] = Float4{static_cast<float>(s[3 * x]), static_cast<float>(s[3 * x + 1]),
                                                 static_cast<float>(s[3 * x + 2]), 0.0f};
    }
    std::uint8_t* d = intermediate + static_cast<std::size_t>(y) * inter_stride;
    for (int i = 0; i < new_width; ++i) {
      Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
      const std::size_t end = axis.start[static_cast<std::size_t>(i) + 1];
      for (std::size_t k = axis.start[static_cast<std::size_t>(i)]; k < end; ++k) {
        const Float4 product = line[static_cast<std::size_t>(axis.pixel[k])] * axis.weight[k];
        sum = sum + product;
      }
      d[3 * i] = ClampTruncate(sum[0]);
      d[3 * i + 1] = ClampTruncate(sum[1]);
      d[3 * i + 2] = ClampTruncate(sum[2]);
    }
  }
}

// Destination rows [row_begin, row_end): each is the weighted sum of intermediate rows. Taking a
// whole row per contributor keeps every pixel's terms in contributor order while reading memory
// in sequence; columns are done in blocks so the running sums stay in the cache.
void VerticalPass(const std::uint8_t* intermediate, std::size_t inter_stride, Bitmap& destination,
                  const AxisTable& axis, int row_begin, int row_end) {
  const std::size_t row_bytes = static_cast<std::size_t>(destination.width()) * 3;
  constexpr std::size_t kBlock = 4096;
  std::vector<float> sums(std::min(row_bytes, kBlock));
  for (int y = row_begin; y < row_end; ++y) {
    std::uint8_t* d = destination.row(y);
    const std::size_t first = axis.start[static_cast<std::size_t>(y)];
    const std::size_t end = axis.start[static_cast<std::size_t>(y) + 1];
    for (std::size_t x0 = 0; x0 < row_bytes; x0 += kBlock) {
      const std::size_t count = std::min(kBlock, row_bytes - x0);
      float* acc = sums.data();
      std::fill(acc, acc + count, 0.0f);
      for (std::size_t k = first; k < end; ++k) {
        const std::uint8_t* s = intermediate + static_cast<std::size_t>(axis.pixel[k]) * inter_stride + x0;
        const float w = axis.weight[k];
        for (std::size_t x = 0; x < count; ++x) acc[x] = acc[x] + w * static_cast<float>(s[x]);
      }
      for (std::size_t x = 0; x < count; ++x) d[x0 + x] = ClampTruncate(acc[x]);
    }
  }
}

// Runs body(begin, end) over [0, count) split into contiguous bands, one per thread.
template <typename Body>
void ForBands(int count, int threads, const Body& body) {
  threads = std::max(1, std::min(threads, count));
  if (threads == 1) {
    body(0, count);
    return;
  }
  std::vector<std::thread> workers;
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
  for (int t = 1; t < threads; ++t) {
    const int begin = static_cast<int>(static_cast<std::int64_t>(count) * t / threads);
    const int end = static_cast<int>(static_cast<std::int64_t>(count) * (t + 1) / threads);
    workers.emplace_back([&, t, begin, end] {
      try {
        body(begin, end);
      } catch (...) {
        errors[static_cast<std::size_t>(t)] = std::current_exception();
      }
    });
  }
  try {
    body(0, static_cast<int>(static_cast<std::int64_t>(count) / threads));
  } catch (...) {
    errors[0] = std::current_exception();
  }
  for (std::thread& w : workers) w.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

int ThreadsFor(int requested, std::uint64_t work) {
  if (requested > 0) return requested;
  // Small pictures are not worth starting threads for.
  if (work < (std::uint64_t{1} << 16)) return 1;
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(std::min(hw, 64u));
}

}  // namespace

void ResampleBitmap(const Bitmap& source, Bitmap& destination, int new_width, int new_height, ResampleFilter filter,
                    float support, int threads) {
  if (new_width < 1 || new_height < 1) throw Error(ErrorCode::InvalidArgument, msg::kResampleSizeTooSmall);
  const int filter_index = static_cast<int>(filter);
  if (filter_index < 0 || filter_index >= kResampleFilterCount)
    throw Error(ErrorCode::InvalidArgument, msg::kUnknownResampleFilter);
  Bitmap converted;
  const Bitmap* src = &source;
  if (source.format() != PixelFormat::k24) {
    converted = source.toRgb24();
    src = &converted;
  } else if (&source == &destination) {
    converted = source;
    src = &converted;
  }
  destination.reset(new_width, new_height, PixelFormat::k24);
  if (src->width() < 1 || src->height() < 1) return;

  const AxisTable x_axis = Flatten(detail::AxisContributors(
      src->width(), new_width, detail::AxisScale(src->width(), new_width), support, filter));
  const AxisTable y_axis = Flatten(detail::AxisContributors(
      src->height(), new_height, detail::AxisScale(src->height(), new_height), support, filter));

  const std::size_t inter_stride = static_cast<std::size_t>(new_width) * 3;
  CheckedPixelBufferSize(new_width, src->height(), 24);  // refuses an absurd intermediate
  std::vector<std::uint8_t> intermediate(inter_stride * static_cast<std::size_t>(src->height()));

  const std::uint64_t h_work = static_cast<std::uint64_t>(new_width) * static_cast<std::uint64_t>(src->height());
  ForBands(src->height(), ThreadsFor(threads, h_work), [&](int begin, int end) {
    HorizontalPass(*src, intermediate.data(), inter_stride, new_width, x_axis, begin, end);
  });
  const std::uint64_t v_work = static_cast<std::uint64_t>(new_width) * static_cast<std::uint64_t>(new_height);
  ForBands(new_height, ThreadsFor(threads, v_work), [&](int begin, int end) {
    VerticalPass(intermediate.data(), inter_stride, destination, y_axis, begin, end);
  });
}

}  // namespace vistrel
