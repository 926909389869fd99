// Vistrel - picture viewer and organiser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

inline constexpr std::uint32_t kPlaceableWmfKey = 0x9AC6CDD7;

// One WMF record: its function number and where its parameter words lie in the file.
struct WmfRecord {
  std::uint16_t function = 0;
  std::size_t offset = 0;  // first parameter byte
  std::size_t length = 0;  // parameter bytes
};

struct WmfPlaceableHeader {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;  // bounding box in metafile units
  std::uint16_t units_per_inch = 0;
};

// A Windows metafile split into validated records. Every record lies wholly inside the data;
// a record that claims more bytes than remain ends the list (`truncated`).
struct WmfFile {
  bool placeable = false;
  WmfPlaceableHeader bounds;
  std::uint16_t object_count = 0;  // size of the object table the records use
  std::vector<WmfRecord> records;
  bool truncated = false;
};

bool LooksLikeWmf(std::span<const std::uint8_t> data);

// Parses the headers and walks the records. Throws Error when the headers are invalid.
WmfFile ParseWmf(std::span<const std::uint8_t> data);

// The checksum of a placeable header: the XOR of its first ten 16-bit words.
std::uint16_t PlaceableChecksum(std::span<const std::uint8_t> header);

}  // namespace vistrel
