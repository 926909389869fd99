// Vistrel - picture viewer and organiser.
// Produces the uncompressed bytes of one image-library entry from the archive file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "archive/zlb/zlb_files.h"
#include "archive/zlb/zlb_records.h"

namespace vistrel::zlb {

// Bytes are produced in blocks of at most this size.
inline constexpr std::size_t kEntryBlock = 65536;

// Reads entry `e` (stored bytes as they are, a compressed entry through zlib) and passes its
// Size bytes to `block` in order, in blocks of at most kEntryBlock. Returns false when the
// bytes cannot be read or the entry is damaged (the blocks passed so far stay passed).
bool ReadEntryBytes(const ReadOnlyFile& file, const TZLBEntry& e,
                    const std::function<void(const std::uint8_t*, std::size_t)>& block);

// An entry inflated ahead of its turn, with the CRC-32 of its bytes; `ok` false when it failed.
struct InflatedEntry {
  bool ok = false;
  std::uint32_t crc = 0;
  std::vector<std::uint8_t> bytes;
};

InflatedEntry InflateWhole(const ReadOnlyFile& file, const TZLBEntry& e);

// The CRC-32 of the file's first `size` bytes, pieces of a large file read and summed on
// several threads and combined; false when the file holds fewer bytes. A read error throws as
// ReadOnlyFile::ReadAt does.
bool CrcOfFileStart(const ReadOnlyFile& file, std::uint64_t size, std::uint32_t& crc);

}  // namespace vistrel::zlb
