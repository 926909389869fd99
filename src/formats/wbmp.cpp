// Vistrel - picture viewer and organiser.
#include "formats/wbmp.h"

#include <cstring>

#include "formats/messages.h"
#include "util/error.h"

namespace vistrel {

namespace {

// Converts between WBMP data in memory and bitmaps. Reading starts in ParseHeader, which takes
// type, fixed header, width and height in that order through ReadMultiByte; they share one
// position that moves forward with each byte. The header is checked against the data length before
// ReadWbmp allocates the bitmap and copies the rows. Writing goes the other way: PutMultiByte
// emits the same four fields, then each pixel is reduced to one bit.
struct WbmpHeader {
  int width = 0;
  int height = 0;
  std::size_t pixel_offset = 0;
};

// Multi-byte integer: 7 bits per byte, high group first, bit 7 set on all but the last byte.
std::uint32_t ReadMultiByte(std::span<const std::uint8_t> data, std::size_t& pos) {
  // 64 bits wide because five groups of 7 make 35 bits, which would overflow 32 before the range
  // check. The bytes 0x82 0x2C give 2 * 128 + 44 = 300.
  std::uint64_t value = 0;
  for (int i = 0; i < 5; ++i) {
    if (pos >= data.size()) throw Error(ErrorCode::Truncated, "Invalid WBMP file: the header is incomplete");
    const std::uint8_t b = data[pos++];
    value = (value << 7) | (b & 0x7Fu);
    // Leaves for the throw below, as do five bytes that all have bit 7 set. Returned values
    // therefore fit an int, which the casts in ParseHeader rely on.
    if (value > 0x7FFFFFFF) break;
    if ((b & 0x80) == 0) return static_cast<std::uint32_t>(value);
  }
  throw Error(ErrorCode::TooLarge, msg::kImageTooLarge);
}

void PutMultiByte(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t groups[5];
  int n = 0;
  // Groups are collected lowest first and written in reverse. The body runs once even for 0, which
  // must still produce a byte.
  do {
    groups[n++] = static_cast<std::uint8_t>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
  out.push_back(groups[0]);
}

WbmpHeader ParseHeader(std::span<const std::uint8_t> data) {
  std::size_t pos = 0;
  if (ReadMultiByte(data, pos) != 0) throw Error(ErrorCode::Unsupported, "Invalid WBMP file: only type 0 is supported");
  if (pos >= data.size()) throw Error(ErrorCode::Truncated, "Invalid WBMP file: the header is incomplete");
  if (data[pos++] & 0x80) throw Error(ErrorCode::Unsupported, "Invalid WBMP file: extension headers are not supported");
  WbmpHeader h;
  const std::uint32_t w = ReadMultiByte(data, pos);
  const std::uint32_t ht = ReadMultiByte(data, pos);
  if (w == 0 || ht == 0) throw Error(ErrorCode::Corrupt, msg::kInvalidImageSize);
  h.width = static_cast<int>(w);
  h.height = static_cast<int>(ht);
  h.pixel_offset = pos;
  CheckedPixelBufferSize(h.width, h.height, 1);
  // Rows are padded to whole bytes, so a width of 10 takes 2 bytes.
  const std::size_t needed = (static_cast<std::size_t>(h.width) + 7) / 8 * static_cast<std::size_t>(h.height);
  // The position never passes the end of the data, so the subtraction cannot wrap. Extra bytes
  // after the pixels are accepted.
  if (data.size() - pos < needed) throw Error(ErrorCode::Truncated, "Invalid WBMP file: the pixel data ends early");
  return h;
}

}  // namespace

Bitmap ReadWbmp(std::span<const std::uint8_t> data) {
  const WbmpHeader h = ParseHeader(data);
  Bitmap out(h.width, h.height, PixelFormat::k1);
  out.palette() = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const std::size_t row_bytes = (static_cast<std::size_t>(h.width) + 7) / 8;
  for (int y = 0; y < h.height; ++y)
    std::memcpy(out.row(y), data.data() + h.pixel_offset + static_cast<std::size_t>(y) * row_bytes, row_bytes);
  return out;
}

std::vector<std::uint8_t> WriteWbmp(const Bitmap& bitmap) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "An empty picture cannot be saved as WBMP");
  std::vector<std::uint8_t> out;
  PutMultiByte(out, 0);  // type
  PutMultiByte(out, 0);  // fixed header
  PutMultiByte(out, static_cast<std::uint32_t>(bitmap.width()));
  PutMultiByte(out, static_cast<std::uint32_t>(bitmap.height()));
  const std::size_t row_bytes = (static_cast<std::size_t>(bitmap.width()) + 7) / 8;
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::size_t start = out.size();
    // Zeroed bytes are black, so the loop sets bits for white pixels only and the padding bits
    // stay 0.
    out.resize(start + row_bytes, 0);
    for (int x = 0; x < bitmap.width(); ++x) {
      const std::uint32_t c = bitmap.pixelRgb(x, y);
      const unsigned sum = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF);
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (sum >= 383) out[start + static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
  }
  return out;
}

}  // namespace vistrel
