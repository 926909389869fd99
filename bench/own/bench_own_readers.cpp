// Vistrel - picture viewer and organiser.
// Loads the files named by VISTREL_BENCH_TIFF and VISTREL_BENCH_PCX (compare.sh makes 24-megapixel
// ones); throughput counts the decoded 24-bit pixel bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "formats/pcx.h"
#include "formats/tiff.h"
#include "util/file_io.h"

namespace {

// Times reading a TIFF file through two loaders, in memory and strip by strip, and a PCX file
// through one. Each benchmark gets its path here before its loop and afterwards hands the last
// decoded bitmap to SetPixelBytes. An unset variable yields null, on which the callers return; an
// empty one leaves the pointer non-null, but the state is already in error, so their loops run no
// iteration.
const char* InputOrSkip(benchmark::State& state, const char* variable) {
  const char* path = std::getenv(variable);
  if (!path || !*path) state.SkipWithError((std::string(variable) + " is not set; run bench/own/compare.sh").c_str());
  return path;
}

void SetPixelBytes(benchmark::State& state, const vistrel::Bitmap& b) {
  // Widened before multiplying: at 6000 x 4000 a pass counts 72,000,000 bytes, so 30 passes would
  // already exceed a 32-bit int.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * b.width() * b.height() * 3);
  state.counters["megapixels"] = b.width() * static_cast<double>(b.height()) / 1e6;
}

void BM_TiffInMemory(benchmark::State& state) {
  const char* path = InputOrSkip(state, "VISTREL_BENCH_TIFF");
  if (!path) return;
  vistrel::Bitmap last;
  for (auto _ : state) {
    vistrel::TiffLoadResult r = vistrel::LoadTiffInMemory(path);
    benchmark::DoNotOptimize(r.bitmap.data());
    // The size is known only from decoding, so the bitmap is kept for SetPixelBytes after the
    // loop.
    last = std::move(r.bitmap);
  }
  SetPixelBytes(state, last);
}

void BM_TiffStripWise(benchmark::State& state) {
  const char* path = InputOrSkip(state, "VISTREL_BENCH_TIFF");
  if (!path) return;
  vistrel::Bitmap last;
  for (auto _ : state) {
    vistrel::TiffLoadResult r = vistrel::LoadTiffStripWise(path);
    benchmark::DoNotOptimize(r.bitmap.data());
    last = std::move(r.bitmap);
  }
  SetPixelBytes(state, last);
}

void BM_Pcx(benchmark::State& state) {
  const char* path = InputOrSkip(state, "VISTREL_BENCH_PCX");
  if (!path) return;
  vistrel::Bitmap b;
  for (auto _ : state) {
    vistrel::ReadPcxFile(path, b);
    benchmark::DoNotOptimize(b.data());
  }
  SetPixelBytes(state, b);
}

}  // namespace

BENCHMARK(BM_TiffInMemory)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_TiffStripWise)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Pcx)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
