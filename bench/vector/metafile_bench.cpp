// Vistrel - picture viewer and organiser.
// A metafile of 10,000 records played into a 2000 x 2000 bitmap, against parsing alone: the
// rendering time should be QPainter's drawing, not record walking.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

#include "formats/metafile/emf_file.h"
#include "picture/metafile/metafile_graphic.h"

namespace {

// Builds a metafile in memory, then times parsing it and drawing it. EmfBuilder collects records
// in body_, and finish() puts the header in front last, because the header states the total size
// and record count. MakeBusyEmf feeds it a repeatable stream of drawing records for both
// benchmarks.
class EmfBuilder {
 public:
  void record(std::uint32_t type, const std::vector<std::int32_t>& fields) {
    put(type);
    // The size covers the type and size words as well: four fields give 8 + 16 = 24 bytes.
    put(static_cast<std::uint32_t>(8 + 4 * fields.size()));
    for (std::int32_t f : fields) put(static_cast<std::uint32_t>(f));
    ++records_;
  }
  std::vector<std::uint8_t> finish(int size) {
    std::vector<std::uint8_t> header;
    const auto h = [&header](std::uint32_t v) {
      for (int i = 0; i < 4; ++i) header.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The closing record must be added before the header is composed, so that body_ and records_
    // include it. It also means finish() can be called only once per builder.
    record(14, {0, 16, 20});
    // Pixels at 96 per inch to hundredths of a millimetre: 2000 * 2540 / 96 = 52916, rounded down.
    const std::uint32_t frame = static_cast<std::uint32_t>(size * 2540 / 96);
    // These 22 values of four bytes make up the 88 bytes stated in the second one. The bounds are
    // inclusive, hence size - 1, and records_ + 1 counts the header itself.
    for (std::uint32_t v : {1u, 88u, 0u, 0u, static_cast<std::uint32_t>(size - 1), static_cast<std::uint32_t>(size - 1),
                            0u, 0u, frame, frame, 0x464D4520u, 0x10000u,
                            static_cast<std::uint32_t>(88 + body_.size()), records_ + 1, 64u, 0u, 0u, 0u,
                            1920u, 960u, 508u, 254u})
      h(v);
    header.insert(header.end(), body_.begin(), body_.end());
    return header;
  }

 private:
  void put(std::uint32_t v) {
    // Shifting writes the low byte first whatever the host's byte order.
    for (int i = 0; i < 4; ++i) body_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> body_;
  std::uint32_t records_ = 0;
};

// 10,000 records: brushes and pens created and selected, rectangles, ellipses, lines and polygons
// scattered over a 2000 x 2000 device.
std::vector<std::uint8_t> MakeBusyEmf() {
  EmfBuilder b;
  int n = 0;
  std::uint32_t seed = 12345;
  const auto next = [&seed](int range) {
    // Unsigned arithmetic wraps by definition, so the fixed seed yields the same sequence
    // everywhere. The low eight bits are dropped because they repeat soonest in such a generator.
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::int32_t>((seed >> 8) % static_cast<std::uint32_t>(range));
  };
  while (n < 10000) {
    // n grows by 10, so slot runs through 1, 11, 21, 31, 41, 51 and repeats; the pen takes the
    // number after it.
    const std::int32_t slot = 1 + (n % 60);
    b.record(39, {slot, 0, next(0xFFFFFF), 0});  // CREATEBRUSHINDIRECT
    b.record(37, {slot});                        // SELECTOBJECT
    b.record(38, {slot + 1, 0, next(4), 0, next(0xFFFFFF)});  // CREATEPEN
    b.record(37, {slot + 1});
    // x + w can reach 1899 + 209 = 2108, so some shapes run past the canvas edge.
    const std::int32_t x = next(1900), y = next(1900), w = 10 + next(200), h = 10 + next(200);
    b.record(43, {x, y, x + w, y + h});                    // RECTANGLE
    b.record(42, {y, x, y + h, x + w});                    // ELLIPSE
    b.record(27, {x, y});                                  // MOVETOEX
    b.record(54, {x + w, y + h / 2});                      // LINETO
    b.record(3, {0, 0, 0, 0, 3, x, y + h, x + w, y + h, x + w / 2, y});  // POLYGON
    b.record(40, {slot});                                  // DELETEOBJECT
    // One round writes ten records, so 1000 rounds make the 10,000.
    n += 10;
  }
  return b.finish(2000);
}

void BM_ParseEmf10k(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = MakeBusyEmf();
  for (auto _ : state) benchmark::DoNotOptimize(vistrel::ParseEmf(bytes));
}
BENCHMARK(BM_ParseEmf10k)->Unit(benchmark::kMillisecond);

void BM_RenderEmf10kInto2000(benchmark::State& state) {
  // Made once, outside the loop, so the timing covers only filling the canvas and drawing.
  const auto graphic = vistrel::MetafileGraphic::FromBytes(MakeBusyEmf());
  QImage canvas(2000, 2000, QImage::Format_RGB888);
  for (auto _ : state) {
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    graphic->draw(painter, QRectF(0, 0, 2000, 2000));
  }
  state.counters["records"] = static_cast<double>(graphic->recordCount());
}
BENCHMARK(BM_RenderEmf10kInto2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
