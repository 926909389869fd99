// Vistrel - picture viewer and organiser.
// The CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320) that the collection catalogues give
// for each picture.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/transfer/file_transfer.h"

namespace vistrel::collect {

// The table step over a buffer: for each byte b, register = (register >> 8) xor
// table[(register xor b) & 0xFF]. No preset, no final complement; FileCrc32 adds both.
std::uint32_t Crc32Update(std::uint32_t reg, const void* buffer, std::size_t length);

// A file's CRC-32 together with the identity of the file that was read.
struct FileDigest {
  bool ok = false;  // false: the file could not be read (missing, not a regular file, I/O error)
  std::uint32_t crc = 0;
  FileIdentity identity;
};

// The CRC-32 of a file's whole content (register preset to 0xFFFFFFFF, result complemented; an
// empty file gives 0), read in pieces rather than whole. A file that changes while it is read
// counts as unreadable. `cancel`, when set during the read, makes it give up.
FileDigest FileCrc32(const std::string& path, const std::atomic<bool>* cancel = nullptr);

// 8 upper-case hexadecimal digits with leading zeros.
std::string CrcText(std::uint32_t crc);

}  // namespace vistrel::collect
