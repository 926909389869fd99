// Vistrel - picture viewer and organiser.
// Helpers for the image-library tests: sample contents and an archive builder that uses zlib
// directly, independent of the container's own writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/error.h"

namespace vistrel::test {

using Bytes = std::vector<std::uint8_t>;

// The message of the Error that f throws, or "(no error)".
template <typename F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

// Deterministic contents: text-like (compresses well) and noise (does not compress).
Bytes TextBytes(std::size_t size, unsigned seed);
Bytes NoiseBytes(std::size_t size, unsigned seed);

std::uint32_t Crc(const Bytes& bytes);
std::uint32_t U32At(const Bytes& bytes, std::size_t offset);
// Inflates one zlib stream whose output size is known; throws when it is not exactly that.
Bytes Inflate(const Bytes& stream, std::size_t expected_size);

// One entry for the raw builder: its fields are written exactly as given.
struct RawEntry {
  std::string name;
  std::string path;
  Bytes stored;  // the bytes put into the data region
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  std::uint8_t stored_flag = 1;
  std::uint8_t level = 0;
};

// Data region, directory (compressed at level 9 or plain) and a trailer with a correct CRC.
Bytes BuildRawArchive(const std::vector<RawEntry>& entries, bool compress_directory = true,
                      std::optional<std::int32_t> count_override = std::nullopt);

// Entry records of an archive file, parsed by hand: {name, path, size, stored size, offset, crc, stored, level}.
struct ParsedRecord {
  std::string name, path;
  std::uint32_t size, stored_size, offset, crc;
  std::uint8_t stored, level;
  bool zero_padding;  // every byte outside the fields is zero
};
std::vector<ParsedRecord> ParseArchive(const Bytes& file);

}  // namespace vistrel::test
