// Vistrel - picture viewer and organiser.
// On-disk records of the image-library container: the 532-byte entry and the 36-byte trailer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrel {

enum class TFileCompressionLevel : std::uint8_t { fcNone = 0, fcFastest = 1, fcDefault = 2, fcMaximum = 3 };

// The zlib level behind a compression level: 0, 1, zlib's default (-1), 9.
int ZlibLevelFor(TFileCompressionLevel level);

inline constexpr std::size_t kZlbEntrySize = 532;
inline constexpr std::size_t kZlbTrailerSize = 36;

// One directory record. Name and Path hold at most 255 bytes each (length-prefixed on disk).
struct TZLBEntry {
  std::string Name;
  std::string Path;
  std::uint32_t Size = 0;
  std::uint32_t StoredSize = 0;
  std::uint32_t Offset = 0;
  std::uint32_t Crc = 0;
  std::uint8_t Stored = 0;
  std::uint8_t Level = 0;
};

struct TZLBTrailer {
  std::uint32_t Crc = 0;
  std::int32_t Count = 0;
  std::uint32_t Fixed = 0;
  std::uint32_t DirectorySize = 0;
  std::uint32_t DirectoryOffset = 0;
  std::uint8_t DirectoryCompressed = 0;
};

// Writes the record into 532 bytes; every byte not named by a field is zero.
void EncodeEntry(const TZLBEntry& entry, std::uint8_t* out);
TZLBEntry DecodeEntry(const std::uint8_t* in);

// Trailer bytes 4..35 (everything after the CRC) and the whole trailer.
void EncodeTrailer(const TZLBTrailer& trailer, std::uint8_t* out);
TZLBTrailer DecodeTrailer(const std::uint8_t* in);

}  // namespace vistrel
