// Vistrel - picture viewer and organiser.
// Restores arbitrary bytes as a set, optionally split into the set file and one continuation
// volume beside it, with and without full paths; lists it too. Nothing may be written outside
// the destination, and no file but the members it reports may be left there.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "archive/snx/shc_archive.h"
#include "util/error.h"

namespace {

namespace fs = std::filesystem;

const std::string& Scratch() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz-snx-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern;
  }();
  return folder;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// Every file in the output must be one the restore reported as complete: anything else would be
// a temporary file left behind or a write that went astray.
void CheckTree(const std::string& folder, const std::set<std::string>& restored) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink()) std::abort();
    if (it->is_directory()) continue;
    if (!restored.count(fs::weakly_canonical(it->path()).string())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string box = Scratch() + "/box";
  std::error_code ec;
  fs::remove_all(box, ec);
  fs::create_directories(box + "/out");
  const std::uint8_t flags = data[0];
  const std::uint8_t* body = data + 2;
  const std::size_t length = size - 2;
  std::size_t split = length;
  if (flags & 1) split = length * data[1] / 256;
  Write(box + "/set.snx", body, split);
  if (flags & 1) Write(box + "/set.002", body + split, length - split);

  vistrel::TSHCArchive set;
  std::set<std::string> restored;
  set.OnFileRestored = [&restored](const std::string& target) { restored.insert(fs::weakly_canonical(target).string()); };
  set.RestoreFullPath = (flags & 2) != 0;
  set.RestoreMode = static_cast<vistrel::TRestoreMode>((flags >> 2) % 5);
  try {
    set.Restore(box + "/set.snx", box + "/out");
  } catch (const vistrel::Error&) {
  }
  try {
    (void)set.List(box + "/set.snx");
  } catch (const vistrel::Error&) {
  }
  // The scratch folder holds only the box; the box only the set, its volume and the output.
  for (const auto& child : fs::directory_iterator(Scratch()))
    if (child.path().filename() != "box") std::abort();
  for (const auto& child : fs::directory_iterator(box)) {
    const std::string name = child.path().filename().string();
    if (name != "set.snx" && name != "set.002" && name != "out") std::abort();
  }
  CheckTree(box + "/out", restored);
  return 0;
}
