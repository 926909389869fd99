// Vistrel - picture viewer and organiser.
// CRC-32 of picture files: one file read in pieces, and a list hashed ahead on one thread or on
// every core (as the collection run does).   bench_collect [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tools/collect/crc32.h"
#include "tools/collect/crc_prefetch.h"

namespace vistrel::collect {
namespace {

// 64 incompressible 4 MiB "photos" in a scratch folder, made once, kept in the page cache and
// removed at exit.
struct Scratch {
  std::string folder;
  std::vector<std::string> files;
  ~Scratch() { std::filesystem::remove_all(folder); }
};

const std::vector<std::string>& Photos() {
  static const Scratch scratch = [] {
    char pattern[] = "/tmp/vistrel-bench-crc-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    Scratch s{pattern, {}};
    std::mt19937_64 rng(1);
    std::vector<std::uint64_t> words(4 * 1024 * 1024 / 8);
    for (int i = 0; i < 64; ++i) {
      for (auto& w : words) w = rng();
      s.files.push_back(s.folder + "/photo" + std::to_string(i) + ".jpg");
      std::FILE* f = std::fopen(s.files.back().c_str(), "wb");
      std::fwrite(words.data(), 8, words.size(), f);
      std::fclose(f);
    }
    return s;
  }();
  return scratch.files;
}

void BM_FileCrc32(benchmark::State& state) {
  const std::string& file = Photos().front();
  for (auto _ : state) benchmark::DoNotOptimize(FileCrc32(file).crc);
  state.SetBytesProcessed(state.iterations() * 4 * 1024 * 1024);
}
BENCHMARK(BM_FileCrc32)->UseRealTime();

void BM_PrefetchList(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  const std::vector<std::string>& photos = Photos();  // made before the timing starts
  for (auto _ : state) {
    CrcPrefetcher prefetcher(photos, threads);
    for (std::size_t i = 0; i < prefetcher.size(); ++i) benchmark::DoNotOptimize(prefetcher.take(i).crc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Photos().size()) * 4 * 1024 * 1024);
}
BENCHMARK(BM_PrefetchList)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vistrel::collect

BENCHMARK_MAIN();
