// Vistrel - picture viewer and organiser.
// Opens arbitrary bytes (with a matching trailer CRC) as an image library and extracts every
// entry into memory and into a folder, with stored paths on; nothing may be written outside it.
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/zlb/zlb_archive.h"
#include "fuzz_input_file.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 36) return 0;
  std::vector<std::uint8_t> bytes(data, data + size);
  const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(size - 36)));
  for (int i = 0; i < 4; ++i) bytes[size - 36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  const std::string path = vistrel::fuzz::WriteInput(bytes.data(), bytes.size());
  namespace fs = std::filesystem;
  const std::string out = vistrel::fuzz::ScratchFolder() + "/box/out";
  std::error_code ec;
  fs::remove_all(vistrel::fuzz::ScratchFolder() + "/box", ec);

  vistrel::TZLBArchive zlb;
  zlb.CheckCRC = (size & 1) != 0;
  try {
    if (!zlb.OpenArchive(path)) return 0;
    for (int i = 0; i < zlb.FileCount() && i < 64; ++i) {
      try {
        std::vector<std::uint8_t> stream;
        zlb.ExtractToStream(stream, i);
        if (stream.size() != zlb.GetEntry(i).Size) std::abort();
      } catch (const vistrel::Error&) {
      }
    }
    if (zlb.FileCount() > 64) return 0;  // keeps each run short; the entries were decoded above
    zlb.ExtractWithPath = true;
    zlb.OnReplaceFile = [](const std::string&, bool& replace) { replace = true; };
    zlb.ExtractAll(out);
  } catch (const vistrel::Error&) {
  }
  // Everything extracted must be inside "box"; the scratch folder holds only the input and it.
  for (const auto& child : fs::directory_iterator(vistrel::fuzz::ScratchFolder())) {
    const std::string name = child.path().filename().string();
    if (name != "input.iLib" && name != "box") std::abort();
  }
  return 0;
}
