// Vistrel - picture viewer and organiser.
// Set-archive timings on a corpus of pictures (folder in VISTREL_SNX_CORPUS, made by
// run_snx_bench.sh): Backup at level 9 with blocks compressed on one thread and on every
// processor, and Restore of the result.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/snx/shc_archive.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

// Times writing a set archive and unpacking it again, with both benchmarks sharing one work
// folder. BM_Backup leaves bench.snx there and BM_Restore reads it, so a backup must have run
// before, in this process or an earlier one. Both skip with an error when the corpus has no files.
std::string WorkFolder() { return vistrel::bench::EnvOr("VISTREL_SNX_WORK", "/tmp/vistrel-snx-bench"); }

std::vector<std::string> CorpusFiles() {
  return vistrel::bench::FilesIn(vistrel::bench::EnvOr("VISTREL_SNX_CORPUS", ""));
}


void BM_Backup(benchmark::State& state) {
  const auto files = CorpusFiles();
  if (files.empty()) {
    state.SkipWithError("set VISTREL_SNX_CORPUS");
    return;
  }
  fs::create_directories(WorkFolder());
  const std::string out = WorkFolder() + "/bench.snx";
  for (auto _ : state) {
    vistrel::TSHCArchive set;
    // The argument is 1 for a single thread and 0 for every processor.
    set.CompressionThreads = static_cast<int>(state.range(0));
    if (!set.Backup(files, out)) state.SkipWithError("Backup failed");
  }
  // The rate counts the pictures' own bytes, not the archive's size, so it can be compared with
  // that of BM_Restore.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * vistrel::bench::TotalBytes(files)));
}
// Registered ahead of BM_Restore, which needs the file written here.
BENCHMARK(BM_Backup)->Arg(1)->Arg(0)->ArgName("threads")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Restore(benchmark::State& state) {
  const auto files = CorpusFiles();
  const std::string set_path = WorkFolder() + "/bench.snx";
  if (files.empty() || !fs::exists(set_path)) {
    state.SkipWithError("run BM_Backup first");
    return;
  }
  const std::string out = WorkFolder() + "/restored";
  for (auto _ : state) {
    // Clearing the previous output is not part of restoring, so the clock stops while it is
    // deleted.
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    vistrel::TSHCArchive set;
    if (!set.Restore(set_path, out)) state.SkipWithError("Restore failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * vistrel::bench::TotalBytes(files)));
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
