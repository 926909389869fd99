// Vistrel - picture viewer and organiser.
// The search tool's folder-tree scan over 100,000 files: the bare scan, and a whole search that
// tests each picture's name.   bench_search [--benchmark_filter=...]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/search/search_run.h"
#include "tools/search/tree_scanner.h"

namespace vistrel::search {
namespace {

// 100 folders of 1000 empty files with picture and other extensions, made once and removed at
// exit.
struct Scratch {
  std::string folder;
  // Runs at normal program exit, because the one instance is the static inside Tree().
  ~Scratch() { std::filesystem::remove_all(folder); }
};

// Builds the tree on the first call; later calls return the same path, so both benchmarks see the
// same files.
const std::string& Tree() {
  static const Scratch scratch = [] {
    // mkdtemp writes the final name over the X's, so this must be a writable array; from then on
    // pattern holds the folder's path.
    char pattern[] = "/tmp/vistrel-bench-tree-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    const char* words[] = {"cat", "dog", "bird", "tree", "house", "car", "Cat", "sea"};
    const char* extensions[] = {"jpg", "png", "JPG", "gif", "txt"};
    for (int d = 0; d < 100; ++d) {
      const std::string folder = std::string(pattern) + "/folder" + std::to_string(d);
      std::filesystem::create_directory(folder);
      for (int i = 0; i < 1000; ++i) {
        // The word index shifts by 7 per folder: d = 1, i = 0 gives words[7], so "sea picture
        // 0.jpg". The number i keeps names unique within a folder, and each word appears 125 times
        // in every folder.
        const std::string name = folder + "/" + words[(d * 7 + i) % 8] + " picture " + std::to_string(i) + "." +
                                 extensions[i % 5];
        ::close(::open(name.c_str(), O_CREAT | O_WRONLY, 0644));
      }
    }
    // Returned as a prvalue, this becomes the static object itself. A temporary copy would delete
    // the new tree in its destructor.
    return Scratch{pattern};
  }();
  return scratch.folder;
}

void BM_ScanTree(benchmark::State& state) {
  const std::string& root = Tree();  // made before the timing starts
  for (auto _ : state) {
    std::size_t count = 0;
    ScanCallbacks callbacks;
    callbacks.file_found = [&](const std::string&) { ++count; };
    ScanTree(root, true, callbacks);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_ScanTree)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts reported files and ignores the other events; stopRequested stays false so that the search
// is never cut short.
class Counter : public SearchObserver {
 public:
  void setStatus(const std::string&) override {}
  void clearFileList() override {}
  void appendToFileList(const std::string&) override { ++found; }
  void copyFailed(const std::string&, bool) override {}
  void deleteFailed(const std::string&) override {}
  void replaced(const std::string&) override {}
  void processEvents() override {}
  bool stopRequested() const override { return false; }
  std::size_t found = 0;
};

void BM_SearchTree(benchmark::State& state) {
  SearchOptions options;
  options.type = SearchType::DirectoryAndSubs;
  // Calling Tree() here keeps the file creation out of the timed loop.
  options.search_folder = Tree();
  for (auto _ : state) {
    // A new counter for every iteration, so found starts from zero each time.
    Counter counter;
    RunSearch(options, {{"cat", kTypeContaining, kUsingFilename}}, {}, counter);
    benchmark::DoNotOptimize(counter.found);
  }
}
BENCHMARK(BM_SearchTree)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vistrel::search

BENCHMARK_MAIN();
