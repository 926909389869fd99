// Vistrel - picture viewer and organiser.
// The speed goal of photos shown upright and in sRGB: a 24-megapixel JPEG with an embedded
// profile (Adobe RGB) and an orientation tag, decoded plainly (the same file without its APP1
// and APP2 segments), with the colour conversion, with the quarter turn, and with both. The goal
// is at most 10 % over the plain decode for both together.
//   bench_photo [--benchmark_filter=...]   (VISTREL_BENCH_JPEG=path: a real photo of your own,
//   whose own tags and profile are used; its plain form has them taken out)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "formats/jpeg.h"
#include "formats/photo/colour_tables.h"
#include "formats/photo/orientation.h"
#include "formats/photo/orientation_loops.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

std::vector<std::uint8_t> Segment(std::uint8_t marker, const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> s = {0xFF, marker, static_cast<std::uint8_t>((body.size() + 2) >> 8),
                                 static_cast<std::uint8_t>(body.size() + 2)};
  s.insert(s.end(), body.begin(), body.end());
  return s;
}

// An EXIF block with Orientation 6 (a phone held upright).
std::vector<std::uint8_t> ExifRotate90() {
  return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
}

// The file's bytes without APP1 and APP2 segments (orientation, profile), up to the scan.
std::vector<std::uint8_t> Plain(const std::vector<std::uint8_t>& jpeg) {
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xDA) {
    const std::size_t length = (std::size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
    if (jpeg[pos + 1] != 0xE1 && jpeg[pos + 1] != 0xE2) out.insert(out.end(), jpeg.begin() + pos, jpeg.begin() + pos + 2 + length);
    pos += 2 + length;
  }
  out.insert(out.end(), jpeg.begin() + pos, jpeg.end());
  return out;
}

struct Photo {
  std::vector<std::uint8_t> plain, rotated, profiled, both;
};

const Photo& ThePhoto() {
  static const Photo photo = [] {
    Photo p;
    if (const char* given = std::getenv("VISTREL_BENCH_JPEG")) {
      p.both = ReadFileBytes(given);
      p.plain = Plain(p.both);
      p.rotated = p.profiled = p.both;
      return p;
    }
    // Gradients with sensor-like grain: a JPEG of about a camera's size (some 8 MB at quality 90)
    // that decodes at a camera photo's pace; smooth pictures decode far faster than photos do.
    Bitmap bmp(6000, 4000);
    std::uint32_t seed = 12345;
    for (int y = 0; y < bmp.height(); ++y) {
      std::uint8_t* row = bmp.row(y);
      for (int x = 0; x < bmp.width(); ++x) {
        const int base[3] = {x * 200 / 6000 + 20, (x + y) * 200 / 10000 + 30, y * 200 / 4000 + 25};
        for (int c = 0; c < 3; ++c) {
          seed = seed * 1664525u + 1013904223u;
          row[3 * x + c] = static_cast<std::uint8_t>(base[c] + static_cast<int>(seed >> 27));  // grain of 0..31
        }
      }
    }
    p.plain = EncodeJpeg(bmp, 90);
    const std::vector<std::uint8_t> icc = ReadFileBytes(VISTREL_TEST_DATA_DIR "/photo/profiles/AdobeRGB1998.icc");
    std::vector<std::uint8_t> chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    chunk.insert(chunk.end(), icc.begin(), icc.end());
    const std::vector<std::uint8_t> app1 = Segment(0xE1, ExifRotate90()), app2 = Segment(0xE2, chunk);
    auto with = [&](std::initializer_list<const std::vector<std::uint8_t>*> segments) {
      std::vector<std::uint8_t> out(p.plain.begin(), p.plain.begin() + 2);
      for (const auto* s : segments) out.insert(out.end(), s->begin(), s->end());
      out.insert(out.end(), p.plain.begin() + 2, p.plain.end());
      return out;
    };
    p.rotated = with({&app1});
    p.profiled = with({&app2});
    p.both = with({&app1, &app2});
    return p;
  }();
  return photo;
}

void Decode(benchmark::State& state, const std::vector<std::uint8_t>& bytes, const DecodeOptions& options) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeJpeg(bytes, options));
  state.counters["MP/s"] =
      benchmark::Counter(24.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PlainDecode(benchmark::State& state) { Decode(state, ThePhoto().plain, {}); }
void BM_DecodeOrientation(benchmark::State& state) { Decode(state, ThePhoto().rotated, {}); }
void BM_DecodeProfile(benchmark::State& state) { Decode(state, ThePhoto().profiled, {}); }
void BM_DecodeOrientationAndProfile(benchmark::State& state) { Decode(state, ThePhoto().both, {}); }
// The same file with auto-rotation off: the profile alone.
void BM_DecodeBothFileNoAutoRotate(benchmark::State& state) { Decode(state, ThePhoto().both, DecodeOptions{false}); }

// The finishing steps alone on one band of the photo's rows (6000 x 16, as the finisher gets
// them): the colour tables, portable and widest, and the quarter turn into the upright picture.
constexpr int kBandWidth = 6000, kBandHeight = 16;

std::vector<std::uint8_t> NoisyBand() {
  std::vector<std::uint8_t> band(3 * kBandWidth * kBandHeight);
  std::uint32_t seed = 99;
  for (auto& v : band) v = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  return band;
}

void TableConvert(benchmark::State& state, detail::TableLoops loops) {
  const std::vector<std::uint8_t> icc = ReadFileBytes(VISTREL_TEST_DATA_DIR "/photo/profiles/AdobeRGB1998.icc");
  const auto transform = ColourTransform::ToSrgb(icc, {});
  const std::vector<std::uint8_t> band = NoisyBand();
  std::vector<std::uint8_t> out(band.size());
  detail::TableLoopsInUse() = loops;
  for (auto _ : state) {
    transform->convert(band.data(), out.data(), band.size() / 3);
    benchmark::DoNotOptimize(out.data());
  }
  detail::TableLoopsInUse() = detail::TableLoops::Best;
  state.counters["ns/pixel"] = benchmark::Counter(static_cast<double>(band.size() / 3) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
void BM_TablesPortable(benchmark::State& state) { TableConvert(state, detail::TableLoops::Portable); }
void BM_TablesBest(benchmark::State& state) { TableConvert(state, detail::TableLoops::Best); }

// Every band of a 6000 x 4000 picture (the same bytes each time: the first rows repeated) turned
// by orientation 6, in bands of the first argument's height; the second is 1 for the portable loops.
void BM_QuarterTurn(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  detail::OrientationLoopsInUse() = state.range(1) ? detail::OrientationLoops::Portable : detail::OrientationLoops::Best;
  std::vector<std::uint8_t> band;
  while (band.size() < std::size_t{3} * kBandWidth * static_cast<std::size_t>(rows)) {
    const std::vector<std::uint8_t> more = NoisyBand();
    band.insert(band.end(), more.begin(), more.end());
  }
  Bitmap out = Bitmap::Unfilled(4000, 6000, PixelFormat::k24);
  for (auto _ : state) {
    for (int y = 0; y < 4000; y += rows)
      PlaceOrientedRows(band.data(), 3 * kBandWidth, y, std::min(rows, 4000 - y), kBandWidth, 4000, 6, out);
    benchmark::DoNotOptimize(out.row(0));
  }
  detail::OrientationLoopsInUse() = detail::OrientationLoops::Best;
  state.counters["ns/pixel"] = benchmark::Counter(24e6 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the quarter turn is held against: the same bands copied straight (orientation 1).
void BM_CopyBands(benchmark::State& state) {
  const std::vector<std::uint8_t> band = NoisyBand();
  Bitmap out = Bitmap::Unfilled(kBandWidth, 4000, PixelFormat::k24);
  for (auto _ : state) {
    for (int y = 0; y < 4000; y += kBandHeight)
      PlaceOrientedRows(band.data(), 3 * kBandWidth, y, kBandHeight, kBandWidth, 4000, 1, out);
    benchmark::DoNotOptimize(out.row(0));
  }
  state.counters["ns/pixel"] = benchmark::Counter(24e6 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TablesPortable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TablesBest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyBands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTurn)->ArgsProduct({{16, 32, 64, 128}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3);
BENCHMARK(BM_DecodeOrientation)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3);
BENCHMARK(BM_DecodeProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3);
BENCHMARK(BM_DecodeOrientationAndProfile)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3);
BENCHMARK(BM_DecodeBothFileNoAutoRotate)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(3);

}  // namespace
}  // namespace vistrel

BENCHMARK_MAIN();
