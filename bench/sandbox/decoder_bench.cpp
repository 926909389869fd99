// Vistrel - picture viewer and organiser.
// What the confined decoder costs per picture: the same files read in the viewer's process and
// through the decoder process (send the file, decode, pixels back in a memfd mapped without a
// copy), in turns on the same file (the cost per picture), and what starting a decoder costs. The pictures are made here: JPEG photos of 2, 12 and
// 24 megapixels and a 2-megapixel PNG, with grain like a camera's.
//   build/bench/sandbox/bench_sandbox --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "formats/jpeg.h"
#include "formats/png_writer.h"
#include "picture/picture_format_registry.h"
#include "picture/sandboxed_load.h"

namespace vistrel {
namespace {

Bitmap Grainy(int w, int h) {
  Bitmap b = Bitmap::Unfilled(w, h, PixelFormat::k24);
  std::uint32_t state = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      state = state * 1664525u + 1013904223u;
      const int grain = static_cast<int>(state >> 29);
      b.row(y)[3 * x] = static_cast<std::uint8_t>((x * 255 / w + grain) & 0xFF);
      b.row(y)[3 * x + 1] = static_cast<std::uint8_t>(((x + y) / 9 + grain) & 0xFF);
      b.row(y)[3 * x + 2] = static_cast<std::uint8_t>((y * 255 / h + grain) & 0xFF);
    }
  return b;
}

// The view reads every pixel: a byte of each page, so that a mapping's page faults are counted.
std::uint64_t TouchPages(const Bitmap& b) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < b.byteCount(); i += 4096) sum += b.data()[i];
  return sum;
}

// Files made once per run, in a temporary folder.
std::string Picture(const std::string& name, int w, int h) {
  static std::map<std::string, std::string> made;
  if (auto it = made.find(name); it != made.end()) return it->second;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vistrel-bench-sandbox-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  const Bitmap pixels = Grainy(w, h);
  const std::vector<std::uint8_t> bytes = name.ends_with(".png") ? EncodePng(pixels) : EncodeJpeg(pixels);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return made[name] = path;
}

const struct {
  const char* name;
  int width, height;
} kPictures[] = {{"photo2mp.jpg", 1600, 1200}, {"photo12mp.jpg", 4000, 3000}, {"photo24mp.jpg", 6000, 4000}, {"shot2mp.png", 1600, 1200}};

void BM_InViewer(benchmark::State& state) {
  RegisterMainWindowFormats();
  const auto& p = kPictures[state.range(0)];
  const std::string path = Picture(p.name, p.width, p.height);
  for (auto _ : state) {
    LoadedImage image = LoadImageForViewer(path);
    benchmark::DoNotOptimize(TouchPages(*image.graphic->bitmap()));
  }
  state.SetLabel(p.name);
}

// CPU seconds the decoder processes have used so far (user and system, from /proc).
double DecoderCpuSeconds(const sandbox::DecoderClient& client) {
  double total = 0;
  for (pid_t pid : client.processes()) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) continue;
    char buffer[1024] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    const char* after_name = std::strrchr(buffer, ')');
    if (!after_name || n == 0) continue;
    unsigned long utime = 0, stime = 0;
    // Fields 14 and 15 (utime, stime) after the name's closing parenthesis.
    if (std::sscanf(after_name + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) == 2)
      total += static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  }
  return total;
}

void BM_InDecoder(benchmark::State& state) {
  RegisterMainWindowFormats();
  const auto& p = kPictures[state.range(0)];
  const std::string path = Picture(p.name, p.width, p.height);
  sandbox::DecoderClient client(sandbox::FindDecoderProgram());
  LoadThroughDecoder(client, path);  // started and warm, as in the viewer
  const double cpu_before = DecoderCpuSeconds(client);
  for (auto _ : state) {
    LoadedImage image = LoadThroughDecoder(client, path);
    benchmark::DoNotOptimize(TouchPages(*image.graphic->bitmap()));
  }
  // The viewer's CPU time is the benchmark's own; the decoder's is added here (ms per picture).
  state.counters["decoder_cpu_ms"] =
      benchmark::Counter((DecoderCpuSeconds(client) - cpu_before) * 1000.0 / static_cast<double>(state.iterations()));
  state.SetLabel(p.name);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The cost per picture: each iteration reads the same file in the viewer's process and through the
// decoder, in turns (which goes first alternates), so both see the same machine load; the
// counters are the medians of the two times and of their difference per pair.
void BM_CostPerPicture(benchmark::State& state) {
  RegisterMainWindowFormats();
  const auto& p = kPictures[state.range(0)];
  const std::string path = Picture(p.name, p.width, p.height);
  sandbox::DecoderClient client(sandbox::FindDecoderProgram());
  LoadThroughDecoder(client, path);  // started and warm, as in the viewer
  LoadImageForViewer(path);
  std::vector<double> in_viewer, in_decoder, extra;
  using Clock = std::chrono::steady_clock;
  auto time = [](auto&& load) {
    const auto start = Clock::now();
    LoadedImage image = load();
    benchmark::DoNotOptimize(TouchPages(*image.graphic->bitmap()));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return ms;  // the picture is let go of after the clock stops, as the next picture replaces it
  };
  bool decoder_first = false;
  for (auto _ : state) {
    double viewer_ms = 0, decoder_ms = 0;
    if (decoder_first) decoder_ms = time([&] { return LoadThroughDecoder(client, path); });
    viewer_ms = time([&] { return LoadImageForViewer(path); });
    if (!decoder_first) decoder_ms = time([&] { return LoadThroughDecoder(client, path); });
    decoder_first = !decoder_first;
    in_viewer.push_back(viewer_ms);
    in_decoder.push_back(decoder_ms);
    extra.push_back(decoder_ms - viewer_ms);
  }
  state.counters["viewer_ms"] = Median(in_viewer);
  state.counters["decoder_ms"] = Median(in_decoder);
  state.counters["extra_ms"] = Median(extra);
  state.SetLabel(p.name);
}

// A decoder started, shut in and answering: what a restart after a crash costs.
void BM_DecoderStart(benchmark::State& state) {
  const std::string program = sandbox::FindDecoderProgram();
  for (auto _ : state) {
    sandbox::DecoderClient client(program);
    benchmark::DoNotOptimize(client.confinementNow().seccomp);
  }
}

BENCHMARK(BM_InViewer)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InDecoder)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CostPerPicture)->Arg(0)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_DecoderStart)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vistrel

BENCHMARK_MAIN();
