// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_codestream.h"

namespace vistrel {

namespace {

// Reads just enough of a compressed frame's header to compare its declared size with the expected
// shape, decoding nothing. The first two bytes choose the route: JPEG data is walked marker by
// marker to its frame header, JPEG 2000 data is read at fixed offsets. Both formats store their
// numbers big endian.
std::uint32_t Be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

// JPEG (any process) and JPEG-LS: the first start-of-frame marker after SOI.
bool JpegFrameMatches(std::span<const std::uint8_t> data, const DicomFrameShape& shape) {
  std::size_t pos = 2;
  while (pos + 4 <= data.size()) {
    if (data[pos] != 0xFF) return false;
    const std::uint8_t marker = data[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    const std::size_t length = Be16(data.data() + pos + 2);
    // C4, C8 and CC lie in the same range but start no frame (Huffman tables, a reserved code,
    // arithmetic conditioning); F7 is the JPEG-LS frame.
    const bool start_of_frame = (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
                                marker == 0xF7;
    if (start_of_frame) {
      // The length counts its own two bytes, so the six bytes read below need at least 8.
      if (length < 8 || pos + 10 > data.size()) return false;
      const std::uint8_t* f = data.data() + pos + 4;  // precision, height, width, components
      return static_cast<int>(Be16(f + 1)) == shape.height && static_cast<int>(Be16(f + 3)) == shape.width &&
             f[5] == shape.components;
    }
    if (length < 2) return false;
    // Skips the marker and its segment: from 2, a length of 16 leads to 20.
    pos += 2 + length;
  }
  return false;
}

// JPEG 2000: the SIZ segment right after SOC.
bool J2kFrameMatches(std::span<const std::uint8_t> data, const DicomFrameShape& shape) {
  // SOC and the SIZ marker take 4 bytes, the segment up to its component count 38.
  if (data.size() < 4 + 38 || Be16(data.data() + 2) != 0xFF51) return false;
  const std::uint8_t* siz = data.data() + 6;  // after Lsiz
  const std::uint32_t x = Be32(siz + 2), y = Be32(siz + 6), x0 = Be32(siz + 10), y0 = Be32(siz + 14);
  const std::uint32_t tile_w = Be32(siz + 18), tile_h = Be32(siz + 22), tile_x0 = Be32(siz + 26), tile_y0 = Be32(siz + 30);
  const std::uint32_t components = Be16(siz + 34);
  // Keeps the unsigned subtractions below from wrapping and the divisors from being zero.
  if (x <= x0 || y <= y0 || tile_w == 0 || tile_h == 0 || tile_x0 > x0 || tile_y0 > y0) return false;
  if (x - x0 != static_cast<std::uint32_t>(shape.width) || y - y0 != static_cast<std::uint32_t>(shape.height) ||
      components != static_cast<std::uint32_t>(shape.components))
    return false;
  // Rounds up, in 64 bits so the sum cannot overflow: 1000 columns in tiles of 256 give 1255 / 256
  // = 4.
  const std::uint64_t across = (std::uint64_t{x} - tile_x0 + tile_w - 1) / tile_w;
  const std::uint64_t down = (std::uint64_t{y} - tile_y0 + tile_h - 1) / tile_h;
  return across * down <= 65536;
}

}  // namespace

bool CompressedFrameMatches(std::span<const std::uint8_t> fragment, const DicomFrameShape& shape) {
  if (fragment.size() >= 2 && fragment[0] == 0xFF && fragment[1] == 0xD8) return JpegFrameMatches(fragment, shape);
  if (fragment.size() >= 2 && fragment[0] == 0xFF && fragment[1] == 0x4F) return J2kFrameMatches(fragment, shape);
  return true;
}

}  // namespace vistrel
