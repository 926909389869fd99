// Vistrel - picture viewer and organiser.
// Opens arbitrary bytes as an image library. The trailer CRC would stop nearly every mutation at
// the door, so the fuzzer first makes the CRC match what precedes it (when the input is long
// enough) and so reaches the directory parsing behind it.
#include <zlib.h>

#include <cstring>
#include <vector>

#include "archive/zlb/zlb_archive.h"
#include "fuzz_input_file.h"
#include "util/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (size >= 36 && (data[0] & 1) == 0) {
    const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(size - 36)));
    for (int i = 0; i < 4; ++i) bytes[size - 36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  const std::string path = vistrel::fuzz::WriteInput(bytes.data(), bytes.size());
  vistrel::TZLBArchive zlb;
  try {
    if (zlb.OpenArchive(path)) {
      // Lookups are linear; a few cover them without making each run quadratic in the count.
      for (int i = 0; i < zlb.FileCount() && i < 16; ++i) (void)zlb.FindFile(zlb.GetEntry(i).Name);
    }
  } catch (const vistrel::Error&) {
  }
  return 0;
}
