// Vistrel - picture viewer and organiser.
// A source made ready for the image-library container: its CRC-32 and size, and the bytes to
// append (its zlib stream when that is strictly shorter, else the bytes themselves).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::zlb {

// Sources above this size are compressed into a scratch file instead of memory.
inline constexpr std::uint64_t kInMemorySourceLimit = 20971520;
// The 32-bit size and offset fields cannot describe more.
inline constexpr std::uint64_t kMaxFieldValue = 0xFFFFFFFFu;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

struct PreparedSource {
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  bool stored = false;
  std::vector<std::uint8_t> bytes;                   // the bytes to append, when in memory
  std::unique_ptr<std::FILE, FileCloser> spill;      // or a scratch file holding them
  std::uint64_t spill_size = 0;
  std::uint64_t StoredSize() const { return spill ? spill_size : bytes.size(); }
};

// Percentages of the "Updating" phase, one per full compressor output buffer.
using PercentSink = std::function<void(int percent)>;

// Prepares bytes held in memory. A source of more than 4 GiB - 1 bytes throws Error(TooLarge).
PreparedSource PrepareBytes(std::vector<std::uint8_t> data, const std::string& name, int zlib_level,
                            const PercentSink& progress);
// Prepares a file: Error(Io, "Unable to open file (path)") when it cannot be read,
// Error(TooLarge) when its size does not fit the format.
PreparedSource PrepareFile(const std::string& path, int zlib_level, const PercentSink& progress);

}  // namespace vistrel::zlb
