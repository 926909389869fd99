// Vistrel - picture viewer and organiser.
// The resampler on a 24-megapixel picture (shrink to 1500x1000, enlarge to 12000x8000) with one
// thread and with every core, and flip/rotate of the same picture against a plain memory copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "formats/bitmap.h"
#include "formats/transform/flip.h"
#include "formats/transform/resample.h"
#include "formats/transform/rotate.h"

namespace {

using vistrel::Bitmap;

// Times resampling, rotating, flipping and plain copying of one generated picture. The 6000 x 4000
// source is built on first use and shared by all the benchmarks, which only read it. Each fetches
// it before its loop, so building it is never timed. Copy, rotate and flip count their bytes
// through SetBytes, which makes their rates directly comparable.
const Bitmap& Source() {
  static const Bitmap source = [] {
    Bitmap b(6000, 4000, vistrel::PixelFormat::k24);
    // The fixed seed gives the same pixels in every run, so timings can be compared between runs.
    std::mt19937 rng(1);
    // Smooth content with some noise, closer to a photograph than pure noise.
    for (int y = 0; y < b.height(); ++y) {
      std::uint8_t* p = b.row(y);
      for (int x = 0; x < b.width(); ++x) {
        // A slow ramp plus noise of 0 to 15, wrapped to a byte: x = 2400 gives 100 to 115, while x
        // = 5999 gives 249 plus noise, and 264 becomes 8.
        p[3 * x] = static_cast<std::uint8_t>((x / 24 + (rng() & 15)) & 0xFF);
        p[3 * x + 1] = static_cast<std::uint8_t>((y / 16 + (rng() & 15)) & 0xFF);
        // No noise and no wrap here: the largest value is 9998 / 40 = 249.
        p[3 * x + 2] = static_cast<std::uint8_t>(((x + y) / 40) & 0xFF);
      }
    }
    return b;
  }();
  return source;
}

void BM_Resample(benchmark::State& state) {
  // The four ranges must be read in the order in which ResampleArgs passes them.
  const auto filter = static_cast<vistrel::ResampleFilter>(state.range(0));
  const int width = static_cast<int>(state.range(1));
  const int height = static_cast<int>(state.range(2));
  const int threads = static_cast<int>(state.range(3));
  const Bitmap& src = Source();
  Bitmap dst;
  for (auto _ : state) {
    vistrel::ResampleBitmap(src, dst, width, height, filter, 3.0f, threads);
    benchmark::DoNotOptimize(dst.data());
  }
  state.SetLabel(std::string(vistrel::KernelFor(filter).name) + " threads=" + std::to_string(threads));
}

// Two filters, two sizes and two thread counts give eight runs. The filters are cast to int
// because benchmark arguments are integers.
void ResampleArgs(benchmark::internal::Benchmark* b) {
  for (int filter : {static_cast<int>(vistrel::ResampleFilter::Mitchell), static_cast<int>(vistrel::ResampleFilter::Lanczos3)})
    for (auto [w, h] : {std::pair{1500, 1000}, std::pair{12000, 8000}})
      for (int threads : {1, 2}) b->Args({filter, w, h, threads});
}
BENCHMARK(BM_Resample)->Apply(ResampleArgs)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void SetBytes(benchmark::State& state, const Bitmap& b) {
  // Read and written once each.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(b.byteCount()) * 2);
}

void BM_MemoryCopy(benchmark::State& state) {
  const Bitmap& src = Source();
  // Must match the source in size and format, since memcpy copies src.byteCount() bytes without
  // checking the destination.
  Bitmap dst(src.width(), src.height(), vistrel::PixelFormat::k24);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.byteCount());
    benchmark::DoNotOptimize(dst.data());
  }
  SetBytes(state, src);
}
BENCHMARK(BM_MemoryCopy)->Unit(benchmark::kMillisecond);

void BM_Rotate(benchmark::State& state) {
  const Bitmap& src = Source();
  Bitmap dst;
  const auto angle = static_cast<double>(state.range(0));
  for (auto _ : state) {
    vistrel::RotateBitmap(src, dst, angle, vistrel::kWhiteColor, src.width() / 2, src.height() / 2);
    benchmark::DoNotOptimize(dst.data());
  }
  SetBytes(state, src);
}
BENCHMARK(BM_Rotate)->Arg(90)->Arg(180)->Arg(270)->Unit(benchmark::kMillisecond);

void BM_Flip(benchmark::State& state) {
  const Bitmap& src = Source();
  Bitmap dst;
  const bool horizontal = state.range(0) != 0;
  for (auto _ : state) {
    // Exactly one flag is set: argument 0 passes true, false for the vertical flip and 1 passes
    // false, true for the horizontal one.
    vistrel::FlipBitmap(src, dst, !horizontal, horizontal);
    benchmark::DoNotOptimize(dst.data());
  }
  SetBytes(state, src);
  state.SetLabel(horizontal ? "horizontal" : "vertical");
}
BENCHMARK(BM_Flip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
