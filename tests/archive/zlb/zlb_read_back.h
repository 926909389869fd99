// Vistrel - picture viewer and organiser.
// Reading back what the safety tests leave behind: the names in a folder and the contents of a
// library, read with its CRC check on.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/zlb/zlb_archive.h"
#include "archive/zlb/zlb_test_util.h"

namespace vistrel::test {

// Every name in the folder, sorted; a missing folder throws, so it never passes for an empty one.
inline std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& child : std::filesystem::directory_iterator(folder)) names.push_back(child.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Extracts every entry with its CRC checked: the library is whole.
inline std::vector<Bytes> ContentsOf(const std::string& lib) {
  TZLBArchive zlb;
  zlb.CheckCRC = true;
  zlb.OpenArchive(lib);
  std::vector<Bytes> out;
  for (int i = 0; i < zlb.FileCount(); ++i) {
    out.emplace_back();
    zlb.ExtractToStream(out.back(), i);
  }
  return out;
}

}  // namespace vistrel::test
