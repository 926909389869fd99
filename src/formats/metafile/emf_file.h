// Vistrel - picture viewer and organiser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

struct EmfRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One EMF record: its type and the whole record (type and size words included), so that the
// offsets inside a record, which count from its start, index `data` directly.
struct EmfRecord {
  std::uint32_t type = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
};

// An enhanced metafile split into validated records; a record that is shorter than 8 bytes,
// not a multiple of 4 or longer than the data left ends the list (`truncated`).
struct EmfFile {
  EmfRect bounds;       // device units, inclusive
  EmfRect frame;        // 0.01 mm, inclusive
  std::int32_t device_width = 0, device_height = 0;  // reference device, pixels
  std::int32_t device_width_mm = 0, device_height_mm = 0;
  std::uint32_t handle_count = 0;
  std::vector<EmfRecord> records;
  bool truncated = false;
};

inline constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

bool LooksLikeEmf(std::span<const std::uint8_t> data);

// Parses the header record and walks the records. Throws Error when the header is invalid.
EmfFile ParseEmf(std::span<const std::uint8_t> data);

}  // namespace vistrel
