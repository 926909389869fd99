// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vistrel {

// Inflates a raw deflate stream (no zlib header), as the deflated transfer syntax stores the
// data set. Throws Error(Corrupt) for a broken stream and Error(TooLarge) past `limit` bytes.
// A stream cut short gives what it holds.
std::vector<std::uint8_t> InflateRawDeflate(std::span<const std::uint8_t> data, std::uint64_t limit);

}  // namespace vistrel
