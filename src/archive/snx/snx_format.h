// Vistrel - picture viewer and organiser.
// Constants of the set archive's file layout (all integers little-endian, signed 32-bit):
//   header:  TitleLength, Title, TotalBytes, FileCount
//   member:  NameLength (> 0), Name, FileTime (MS-DOS, local time), Data
//   data:    "EC2\0", blocks (length > 0: one zlib stream; length < 0: bytes as they are), 0
//   end:     a NameLength of 0
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vistrel::snx {

// Every block covers this many bytes of its file (the last block the rest), and neither a
// compressed nor a stored block is ever longer.
inline constexpr std::size_t kBlockSize = 16384;
inline constexpr std::uint8_t kMarker[4] = {'E', 'C', '2', 0};
inline constexpr const char* kFileListName = "FILE:LIST";
// "NEXT:DISK" and exactly three digits name the volume that continues the member in progress.
inline constexpr const char* kNextDisk = "NEXT:DISK";
// A volume is closed between two blocks once it has reached MaxSize less this margin.
inline constexpr std::int64_t kVolumeMargin = 16484;
// Names longer than this are not paths of any file system: the set is damaged.
inline constexpr std::int32_t kMaxNameLength = 65535;
inline constexpr const char* kStreamName = ":STREAM";

inline void PutLe32(std::string& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::int32_t GetLe32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                                   (std::uint32_t{p[3]} << 24));
}

// The volume file that holds volume `number` (2, 3, ...): the set's name with its extension
// replaced by the three digits ("set.snx" -> "set.002").
std::string VolumeFileName(const std::string& set_path, int number);
// "002" for 2.
std::string VolumeNumberText(int number);
// The number of a well-formed continuation name ("NEXT:DISK" + three digits), else -1.
int ParseNextDisk(const std::string& name);

}  // namespace vistrel::snx
