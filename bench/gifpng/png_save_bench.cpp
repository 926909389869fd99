// Vistrel - picture viewer and organiser.
// Saving a 24-megapixel picture as PNG: our writer (colour count, trial depths) against one plain
// libpng encode at level 9 of the same pixels (filter None, so both deflate the same kind of rows).
#include <benchmark/benchmark.h>
#include <png.h>

#include <random>

#include "formats/png_writer.h"

namespace {

// Times PNG encoding of the same generated 6000 x 4000 pictures through EncodePng and through
// direct libpng calls, reporting the encoded size beside the time so that speed can be weighed
// against compression. Both benchmarks take a picture kind from 0 to 2 and fetch the picture from
// a shared cache before their timed loop, which keeps the making of the pixels out of the result.
// The libpng path gathers its output in a vector, so it writes no file.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// kind 0: a photograph-like picture (many colours); kind 1: 16 colours in blocks; kind 2: two colours.
const vistrel::Bitmap& Picture(int kind) {
  static vistrel::Bitmap pictures[3];
  vistrel::Bitmap& b = pictures[kind];
  // A filled slot is returned as it is, so both benchmarks encode identical pixels; kind must stay
  // within 0 to 2, as it indexes the array unchecked.
  if (!b.empty()) return b;
  b.reset(kWidth, kHeight, vistrel::PixelFormat::k24);
  std::mt19937 random(5);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* p = b.row(y);
    for (int x = 0; x < kWidth; ++x, p += 3) {
      if (kind == 0) {
        p[0] = static_cast<std::uint8_t>(x / 24 + (random() & 7));
        p[1] = static_cast<std::uint8_t>(y / 16 + (random() & 7));
        p[2] = static_cast<std::uint8_t>((x + y) / 40);
      } else {
        // Kind 1 at x = 50, y = 60 gives 1 ^ 2 = 3, stored as the bytes 48, 207, 15. Kind 2 keeps
        // only the lowest bit, and the random term flips about a third of its checkerboard pixels.
        const int index = kind == 1 ? ((x / 50) ^ (y / 30)) & 15 : ((x / 7 + y / 5 + (random() % 3 == 0)) & 1);
        p[0] = static_cast<std::uint8_t>(index * 16);
        p[1] = static_cast<std::uint8_t>(255 - index * 16);
        p[2] = static_cast<std::uint8_t>(index * 5);
      }
    }
  }
  return b;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void NoFlush(png_structp) {}

std::vector<std::uint8_t> PlainLibpng(const vistrel::Bitmap& b) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, so the structures are freed and the result is
  // empty.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, WriteToVector, NoFlush);
  png_set_compression_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(b.width()), static_cast<png_uint_32>(b.height()), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  // Rows are handed over blue first, while PNG stores red first; libpng swaps them in its own row
  // buffer.
  png_set_bgr(png);
  for (int y = 0; y < b.height(); ++y) png_write_row(png, const_cast<png_bytep>(b.row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void BM_VistrelPng(benchmark::State& state) {
  const vistrel::Bitmap& b = Picture(static_cast<int>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) size = vistrel::EncodePng(b).size();
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_PlainLibpngLevel9(benchmark::State& state) {
  const vistrel::Bitmap& b = Picture(static_cast<int>(state.range(0)));
  std::size_t size = 0;
  for (auto _ : state) size = PlainLibpng(b).size();
  state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK(BM_VistrelPng)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpngLevel9)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
