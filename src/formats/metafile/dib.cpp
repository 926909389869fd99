// Vistrel - picture viewer and organiser.
#include "formats/metafile/dib.h"

#include <vector>

#include "formats/bmp.h"
#include "formats/metafile/byte_cursor.h"
#include "util/error.h"

namespace vistrel {

namespace {

// Wraps a metafile's bitmap as an in-memory BMP file so that ReadBmp does the actual pixel
// decoding. A packed bitmap is first measured from its header fields and cut into info and bits,
// then takes the same path as one whose two parts arrive separately. Malformed sizes are refused
// before the split.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kBiBitfields = 3;

[[noreturn]] void BadDib() { throw Error(ErrorCode::Corrupt, "The metafile holds an invalid bitmap"); }

// The size of the info header plus colour table, worked out from the header's own fields.
std::size_t InfoSize(std::span<const std::uint8_t> packed) {
  ByteCursor c(packed);
  const std::uint32_t header_size = c.u32();
  if (!c.ok()) BadDib();
  if (header_size == 12) {  // BITMAPCOREHEADER: 3-byte colour entries
    // Width, height and planes take 6 bytes here. An 8-bit picture then gives 12 + 256 * 3 = 780.
    c.skip(6);
    const std::uint16_t bit_count = c.u16();
    if (!c.ok()) BadDib();
    const std::size_t colours = bit_count <= 8 ? (std::size_t{1} << bit_count) : 0;
    return 12 + colours * 3;
  }
  if (header_size < 40 || header_size > 124) BadDib();
  c.skip(10);
  const std::uint16_t bit_count = c.u16();
  const std::uint32_t compression = c.u32();
  c.skip(12);
  const std::uint32_t clr_used = c.u32();
  if (!c.ok()) BadDib();
  std::size_t colours = 0;
  // Zero or an oversized count means the full table: at 4 bits, 5 gives 5 entries, while 0 or 20
  // gives 16.
  if (bit_count <= 8) colours = clr_used != 0 && clr_used < (1u << bit_count) ? clr_used : (std::size_t{1} << bit_count);
  else colours = clr_used <= 256 ? clr_used : 0;
  std::size_t masks = 0;
  // Only the 40-byte header keeps its channel masks outside itself, so 16-bit bitfields with no
  // palette give 40 + 12 = 52.
  if (header_size == 40 && (compression == kBiBitfields || compression == 6)) masks = compression == 6 ? 16 : 12;
  return header_size + masks + colours * 4;
}

}  // namespace

Bitmap DecodeDib(std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits) {
  if (info.size() < 12) BadDib();
  // The bitmap reader takes whole files: put a file header in front.
  const std::size_t total = kFileHeaderSize + info.size() + bits.size();
  // The file header stores the size and pixel offset in 32 bits.
  if (total > 0xFFFFFFFFu) throw Error(ErrorCode::TooLarge, "The metafile bitmap is too large");
  std::vector<std::uint8_t> file;
  file.reserve(total);
  const auto put32 = [&file](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  file.push_back('B');
  file.push_back('M');
  put32(static_cast<std::uint32_t>(total));
  put32(0);
  put32(static_cast<std::uint32_t>(kFileHeaderSize + info.size()));
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), bits.begin(), bits.end());
  return ReadBmp(file);
}

Bitmap DecodePackedDib(std::span<const std::uint8_t> packed) {
  const std::size_t info_size = InfoSize(packed);
  // A header can claim a longer table than the data holds, and first() requires a count within the
  // span.
  if (info_size > packed.size()) BadDib();
  return DecodeDib(packed.first(info_size), packed.subspan(info_size));
}

}  // namespace vistrel
