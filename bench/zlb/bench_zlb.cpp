// Vistrel - picture viewer and organiser.
// Image-library timings on a corpus of pictures (folder in VISTREL_ZLB_CORPUS, made by
// run_zlb_bench.sh): building at level 9, extracting, opening with the full CRC check, and
// showing one entry after another with and without reusing the verified directory.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/zlb/zlb_archive.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

std::string WorkFolder() { return vistrel::bench::EnvOr("VISTREL_ZLB_WORK", "/tmp/vistrel-zlb-bench"); }

std::vector<std::string> CorpusFiles() {
  return vistrel::bench::FilesIn(vistrel::bench::EnvOr("VISTREL_ZLB_CORPUS", ""));
}

std::string Library() { return WorkFolder() + "/corpus.iLib"; }

// Builds the library once for the benchmarks that read it.
void EnsureLibrary() {
  if (fs::exists(Library())) return;
  fs::create_directories(WorkFolder());
  vistrel::TZLBArchive zlb;
  zlb.CompressionLevel = vistrel::TFileCompressionLevel::fcMaximum;
  zlb.CreateArchive(Library());
  auto files = CorpusFiles();
  zlb.AddFiles(files);
}

void BM_AddFilesLevel9(benchmark::State& state) {
  const auto files = CorpusFiles();
  if (files.empty()) {
    state.SkipWithError("set VISTREL_ZLB_CORPUS");
    return;
  }
  fs::create_directories(WorkFolder());
  const std::string out = WorkFolder() + "/add.iLib";
  std::uint64_t bytes = 0;
  for (const auto& f : files) bytes += fs::file_size(f);
  for (auto _ : state) {
    fs::remove(out);
    vistrel::TZLBArchive zlb;
    zlb.CompressionLevel = vistrel::TFileCompressionLevel::fcMaximum;
    zlb.CreateArchive(out);
    auto list = files;
    zlb.AddFiles(list);
  }
  fs::remove(out);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_AddFilesLevel9)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ExtractAll(benchmark::State& state) {
  EnsureLibrary();
  const std::string out = WorkFolder() + "/extract";
  for (auto _ : state) {
    fs::remove_all(out);
    vistrel::TZLBArchive zlb;
    zlb.OpenArchive(Library());
    zlb.ExtractAll(out);
  }
  fs::remove_all(out);
}
BENCHMARK(BM_ExtractAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OpenWithCrcCheck(benchmark::State& state) {
  EnsureLibrary();
  for (auto _ : state) {
    vistrel::TZLBArchive zlb;
    zlb.ReuseVerifiedDirectory = false;
    zlb.OpenArchive(Library());
    benchmark::DoNotOptimize(zlb.FileCount());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(Library()) * state.iterations()));
}
BENCHMARK(BM_OpenWithCrcCheck)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference for opening: read the file in 128 KiB blocks (as cat does) and run zlib's CRC-32.
void BM_ReadAndCrcReference(benchmark::State& state) {
  EnsureLibrary();
  std::vector<unsigned char> block(128 * 1024);
  for (auto _ : state) {
    std::FILE* f = std::fopen(Library().c_str(), "rb");
    uLong crc = 0;
    std::size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) crc = crc32(crc, block.data(), static_cast<uInt>(n));
    std::fclose(f);
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(fs::file_size(Library()) * state.iterations()));
}
BENCHMARK(BM_ReadAndCrcReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// One step of the viewer: open the library, decode the next entry into memory, close.
void StepThroughEntries(benchmark::State& state, bool reuse) {
  EnsureLibrary();
  vistrel::TZLBArchive zlb;
  zlb.ReuseVerifiedDirectory = reuse;
  zlb.OpenArchive(Library());
  const int count = zlb.FileCount();
  int index = 0;
  for (auto _ : state) {
    zlb.OpenArchive(Library());
    std::vector<std::uint8_t> bytes;
    zlb.ExtractToStream(bytes, index);
    benchmark::DoNotOptimize(bytes.data());
    index = (index + 1) % count;
  }
}
void BM_StepRecheckingWholeLibrary(benchmark::State& state) { StepThroughEntries(state, false); }
void BM_StepReusingVerifiedDirectory(benchmark::State& state) { StepThroughEntries(state, true); }
BENCHMARK(BM_StepRecheckingWholeLibrary)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StepReusingVerifiedDirectory)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
