// Vistrel - picture viewer and organiser.
#include "formats/photo/photo_metadata.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

// Pulls the orientation and the ICC profile out of raw bytes without decoding any pixels.
// ReadJpegMetadata walks the segments, passes the first Exif one to ReadExifOrientation, and
// gathers ICC chunks as views into the caller's bytes, to be joined once the walk is over.
// ReadExifOrientation reads its block through a Reader set to the byte order the block declares.
// Damaged input gives default values, or what was found before the damage, rather than an error.
constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
// A profile larger than this is not a colour profile a photo carries; refused before joining.
constexpr std::size_t kMaxIccBytes = std::size_t{64} << 20;

// Holds a view, not a copy. u16 and u32 do not check bounds, so the range must be proved first, by
// has() or by a size test.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}
  bool has(std::size_t offset, std::size_t length) const {
    // Subtracting after the offset test avoids a sum that could wrap: with 100 bytes, offset 98
    // and length 12 compare 12 with 2 and fail.
    return offset <= bytes_.size() && length <= bytes_.size() - offset;
  }
  std::uint16_t u16(std::size_t at) const {
    const std::uint8_t* p = bytes_.data() + at;
    return static_cast<std::uint16_t>(big_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
  }
  std::uint32_t u32(std::size_t at) const {
    const std::uint8_t* p = bytes_.data() + at;
    return big_ ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]
                : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
  }

 private:
  std::span<const std::uint8_t> bytes_;
  bool big_;
};

// The length is passed in because the texts contain zero bytes, where strlen would stop.
bool StartsWith(std::span<const std::uint8_t> bytes, const char* text, std::size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

}  // namespace

int ValidOrientation(long value) { return value >= 1 && value <= 8 ? static_cast<int>(value) : kUpright; }

int ReadExifOrientation(std::span<const std::uint8_t> exif) {
  if (StartsWith(exif, "Exif\0\0", 6)) exif = exif.subspan(6);
  // Eight bytes cover the byte order, the 42 and the IFD offset, so the reads at 2 and 4 stay in
  // range.
  if (exif.size() < 8) return kUpright;
  bool big = false;
  if (exif[0] == 'M' && exif[1] == 'M') big = true;
  else if (exif[0] != 'I' || exif[1] != 'I') return kUpright;
  const Reader r(exif, big);
  if (r.u16(2) != 42) return kUpright;
  const std::uint32_t ifd = r.u32(4);
  if (!r.has(ifd, 2)) return kUpright;
  const std::uint16_t count = r.u16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Offsets count from the TIFF header, which is why the Exif prefix was cut off. With the IFD
    // at 8, entry 1 starts at 8 + 2 + 12 = 22.
    const std::size_t entry = std::size_t{ifd} + 2 + std::size_t{i} * 12;
    if (!r.has(entry, 12)) return kUpright;
    if (r.u16(entry) != kOrientationTag) continue;
    const std::uint16_t type = r.u16(entry + 2);
    if (r.u32(entry + 4) != 1) return kUpright;  // one value, held in the entry itself
    // A short fills the first two bytes of the four-byte value field. Big-endian 00 06 00 00 gives
    // 6 here, but u32 would give 393216.
    if (type == kShort) return ValidOrientation(r.u16(entry + 8));
    if (type == kLong) return ValidOrientation(static_cast<long>(r.u32(entry + 8)));
    return kUpright;
  }
  return kUpright;
}

JpegMetadata ReadJpegMetadata(std::span<const std::uint8_t> jpeg) {
  JpegMetadata meta;
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return meta;
  bool have_exif = false;
  struct Chunk {
    std::span<const std::uint8_t> data;
    unsigned sequence;
    unsigned count;
  };
  std::vector<Chunk> chunks;
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size()) {
    if (jpeg[pos] != 0xFF) break;  // not a marker: damaged, stop reading metadata here
    const std::uint8_t marker = jpeg[pos + 1];
    // Steps one byte only, since the second 0xFF may itself begin the marker, as in FF FF E1.
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {  // no length
      pos += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // the scan (or the end) begins
    const std::size_t length = (std::size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
    // The length counts its own two bytes, so a smaller value would make the subtraction below
    // wrap.
    if (length < 2) break;
    const std::size_t body = pos + 4;
    const std::size_t body_length = length - 2;
    if (body_length > jpeg.size() - body) break;  // cut off: what came before still counts
    const std::span<const std::uint8_t> data = jpeg.subspan(body, body_length);
    if (marker == 0xE1 && !have_exif && StartsWith(data, "Exif\0\0", 6)) {
      have_exif = true;
      meta.orientation = ReadExifOrientation(data);
    } else if (marker == 0xE2 && StartsWith(data, "ICC_PROFILE\0", 12) && data.size() >= 14) {
      // Bytes 12 and 13 hold the chunk's number, counted from 1, and the total; profile data
      // starts at 14.
      chunks.push_back({data.subspan(14), data[12], data[13]});
    } else if (marker == 0xEE && StartsWith(data, "Adobe", 5)) {
      meta.adobe = true;
    }
    pos = body + body_length;
  }

  if (chunks.empty()) return meta;
  const unsigned count = chunks.front().count;
  if (count == 0 || chunks.size() != count) return meta;
  std::vector<const Chunk*> ordered(count, nullptr);
  std::size_t total = 0;
  for (const Chunk& c : chunks) {
    // As many chunks as slots and no slot taken twice means every slot gets filled, so the joining
    // loop meets no null pointer.
    if (c.count != count || c.sequence < 1 || c.sequence > count || ordered[c.sequence - 1]) return meta;
    ordered[c.sequence - 1] = &c;
    total += c.data.size();
  }
  if (total == 0 || total > kMaxIccBytes) return meta;
  meta.icc.reserve(total);
  for (const Chunk* c : ordered) meta.icc.insert(meta.icc.end(), c->data.begin(), c->data.end());
  return meta;
}

}  // namespace vistrel
