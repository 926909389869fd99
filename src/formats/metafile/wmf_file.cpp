// Vistrel - picture viewer and organiser.
#include "formats/metafile/wmf_file.h"

#include "formats/metafile/byte_cursor.h"
#include "util/error.h"

namespace vistrel {

namespace {

// Splits a metafile into a list of records by stepping from one size field to the next; parameters
// are located but neither interpreted nor copied. LooksLikeWmf tests just the leading bytes, while
// ParseWmf reads the optional placeable header, the standard header and then the records. Invalid
// headers throw, whereas a bad record keeps those before it.
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;

[[noreturn]] void NotWmf() { throw Error(ErrorCode::Corrupt, "The file is not a valid Windows metafile"); }

}  // namespace

std::uint16_t PlaceableChecksum(std::span<const std::uint8_t> header) {
  std::uint16_t sum = 0;
  // Pairs are little endian, and a span shorter than 20 bytes is summed over its whole pairs.
  for (std::size_t i = 0; i + 1 < 20 && i + 1 < header.size(); i += 2)
    sum ^= static_cast<std::uint16_t>(header[i] | (header[i + 1] << 8));
  return sum;
}

bool LooksLikeWmf(std::span<const std::uint8_t> data) {
  ByteCursor c(data);
  const std::uint32_t key = c.u32();
  if (c.ok() && key == kPlaceableWmfKey) return true;
  ByteCursor h(data);
  const std::uint16_t type = h.u16();
  const std::uint16_t header_words = h.u16();
  return h.ok() && (type == 1 || type == 2) && header_words == 9;
}

WmfFile ParseWmf(std::span<const std::uint8_t> data) {
  WmfFile file;
  std::size_t pos = 0;
  ByteCursor c(data);
  if (c.u32() == kPlaceableWmfKey) {
    c.u16();  // handle, always 0 on disk
    file.bounds.left = c.i16();
    file.bounds.top = c.i16();
    file.bounds.right = c.i16();
    file.bounds.bottom = c.i16();
    file.bounds.units_per_inch = c.u16();
    if (!c.ok()) throw Error(ErrorCode::Truncated, "The metafile header is truncated");
    // The checksum is not checked: many writers get it wrong and the box is what matters.
    file.placeable = true;
    pos = kPlaceableSize;
  }
  ByteCursor h(data, pos);
  const std::uint16_t type = h.u16();
  const std::uint16_t header_words = h.u16();
  h.u16();  // version
  h.u32();  // file size in words; not trusted, the records are walked instead
  file.object_count = h.u16();
  if (!h.ok()) throw Error(ErrorCode::Truncated, "The metafile header is truncated");
  if ((type != 1 && type != 2) || header_words < 9) NotWmf();
  // The size counts 16-bit words, so 9 gives 18 bytes and a longer header is skipped whole.
  pos += static_cast<std::size_t>(header_words) * 2;
  if (pos < kHeaderSize || pos > data.size()) NotWmf();

  while (pos < data.size()) {
    ByteCursor r(data, pos);
    const std::uint32_t words = r.u32();
    const std::uint16_t function = r.u16();
    // The size includes its own three words, so a smaller value would make the length below wrap.
    // With 5 words, 4 parameter bytes start at pos + 6 and the next record at pos + 10.
    if (!r.ok() || words < 3 || words > (data.size() - pos) / 2) {
      file.truncated = true;
      break;
    }
    if (function == 0) break;  // META_EOF
    file.records.push_back({function, pos + 6, static_cast<std::size_t>(words) * 2 - 6});
    pos += static_cast<std::size_t>(words) * 2;
  }
  return file;
}

}  // namespace vistrel
