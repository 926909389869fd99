// Vistrel - picture viewer and organiser.
#include "formats/transform/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <thread>

#include "formats/transform/resample_rows.h"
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

// Every destination index gets the longest list's number of taps; see PaddedAxis.
detail::PaddedAxis Pad(const std::vector<std::vector<detail::Contributor>>& lists) {
  detail::PaddedAxis axis;
  for (const auto& list : lists) axis.taps = std::max(axis.taps, static_cast<int>(list.size()));
  axis.taps = std::max(axis.taps, 1);
  const std::size_t taps = static_cast<std::size_t>(axis.taps);
  axis.pixel.reserve(lists.size() * taps);
  axis.weight.reserve(lists.size() * taps);
  for (const auto& list : lists) {
    for (const detail::Contributor& c : list) {
      axis.pixel.push_back(c.pixel);
      axis.weight.push_back(c.weight);
    }
    const int filler = list.empty() ? 0 : list.back().pixel;
    for (std::size_t k = list.size(); k < taps; ++k) {
      axis.pixel.push_back(filler);
      axis.weight.push_back(0.0f);
    }
  }
  return axis;
}

// Rows of the horizontally resampled picture that one destination row needs lie within a span
// of source rows; a ring of that many rows, indexed by row modulo its size, always holds them
// all together.
int RingRows(const detail::PaddedAxis& y_axis, int destination_height) {
  int span = 1;
  const std::size_t taps = static_cast<std::size_t>(y_axis.taps);
  for (int y = 0; y < destination_height; ++y) {
    const int* p = y_axis.pixel.data() + static_cast<std::size_t>(y) * taps;
    const auto [low, high] = std::minmax_element(p, p + taps);
    span = std::max(span, *high - *low + 1);
  }
  return span;
}

// Destination rows [row_begin, row_end): both passes fused. Each row of the horizontal pass is
// made when a destination row first needs it and kept in the ring while later rows still do, so
// no picture-sized intermediate exists and the rows are read back while still in the cache.
void ResampleBand(const Bitmap& source, Bitmap& destination, const detail::PaddedAxis& x_axis,
                  const detail::PaddedAxis& y_axis, int ring_rows, int row_begin, int row_end) {
  const std::size_t row_bytes = static_cast<std::size_t>(destination.width()) * 3;
  std::vector<std::uint8_t> ring(row_bytes * static_cast<std::size_t>(ring_rows));
  std::vector<int> held(static_cast<std::size_t>(ring_rows), -1);
  detail::RowScratch scratch;
  const std::size_t taps = static_cast<std::size_t>(y_axis.taps);
  std::vector<const std::uint8_t*> rows(taps);
  for (int y = row_begin; y < row_end; ++y) {
    const std::size_t first = static_cast<std::size_t>(y) * taps;
    for (std::size_t t = 0; t < taps; ++t) {
      const int p = y_axis.pixel[first + t];
      const std::size_t slot = static_cast<std::size_t>(p % ring_rows);
      std::uint8_t* row = ring.data() + slot * row_bytes;
      if (held[slot] != p) {
        detail::ResampleRowX(source.row(p), source.width(), x_axis, destination.width(), row, scratch);
        held[slot] = p;
      }
      rows[t] = row;
    }
    detail::SumRowsY(rows.data(), y_axis.weight.data() + first, y_axis.taps, row_bytes, destination.row(y));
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

  const detail::PaddedAxis x_axis = Pad(detail::AxisContributors(
      src->width(), new_width, detail::AxisScale(src->width(), new_width), support, filter));
  const detail::PaddedAxis y_axis = Pad(detail::AxisContributors(
      src->height(), new_height, detail::AxisScale(src->height(), new_height), support, filter));
  const int ring_rows = RingRows(y_axis, new_height);
  const std::uint64_t work = static_cast<std::uint64_t>(new_width) *
                             static_cast<std::uint64_t>(std::max(src->height(), new_height));
  const int thread_count = ThreadsFor(threads, work);
  if (static_cast<std::int64_t>(ring_rows) * 2 <= src->height()) {
    CheckedPixelBufferSize(new_width, ring_rows, 24);  // refuses an absurd row cache
    ForBands(new_height, thread_count, [&](int begin, int end) {
      ResampleBand(*src, destination, x_axis, y_axis, ring_rows, begin, end);
    });
    return;
  }
  // A shrink so strong that every destination row needs most source rows: the bands' caches
  // would each hold most of the picture and make its rows again, so both passes run whole, the
  // horizontal one split by source rows, into one shared intermediate.
  CheckedPixelBufferSize(new_width, src->height(), 24);  // refuses an absurd intermediate
  const std::size_t row_bytes = static_cast<std::size_t>(new_width) * 3;
  std::vector<std::uint8_t> intermediate(row_bytes * static_cast<std::size_t>(src->height()));
  ForBands(src->height(), thread_count, [&](int begin, int end) {
    detail::RowScratch scratch;
    for (int y = begin; y < end; ++y)
      detail::ResampleRowX(src->row(y), src->width(), x_axis, new_width,
                           intermediate.data() + static_cast<std::size_t>(y) * row_bytes, scratch);
  });
  ForBands(new_height, thread_count, [&](int begin, int end) {
    const std::size_t taps = static_cast<std::size_t>(y_axis.taps);
    std::vector<const std::uint8_t*> rows(taps);
    for (int y = begin; y < end; ++y) {
      const std::size_t first = static_cast<std::size_t>(y) * taps;
      for (std::size_t t = 0; t < taps; ++t)
        rows[t] = intermediate.data() + static_cast<std::size_t>(y_axis.pixel[first + t]) * row_bytes;
      detail::SumRowsY(rows.data(), y_axis.weight.data() + first, y_axis.taps, row_bytes, destination.row(y));
    }
  });
}

}  // namespace vistrel
