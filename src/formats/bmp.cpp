// Vistrel - picture viewer and organiser.
#include "formats/bmp.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "formats/messages.h"
#include "util/error.h"
#include "util/file_io.h"
#include "util/little_endian.h"

namespace vistrel {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

enum Compression : std::uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitfields = 3,
  kBiAlphaBitfields = 6,
};


// The file header, an info header of at most 4096 bytes, the colour masks and a palette of 256
// entries all lie within the first kHeadBytes bytes.
constexpr std::size_t kHeadBytes = 8192;

[[noreturn]] void Fail(ErrorCode code, const std::string& what) { throw Error(code, "Invalid bitmap file: " + what); }

// Everything the headers say, checked against the file before any pixel buffer exists.
struct BmpHeader {
  std::uint32_t pixel_offset = 0;
  std::uint32_t header_size = 0;
  int width = 0;
  int height = 0;
  bool top_down = false;
  int bit_count = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t colors_used = 0;
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
  std::size_t palette_offset = 0;
  std::size_t palette_entry_size = 4;
  std::size_t palette_count = 0;
};

// `data` holds at least the file's first kHeadBytes bytes (all of it when shorter): every byte the
// headers and the palette can occupy. `file_size` is the whole file's.
BmpHeader ParseHeader(std::span<const std::uint8_t> data, std::size_t file_size) {
  if (file_size < kFileHeaderSize + 4) Fail(ErrorCode::Truncated, "the file header is incomplete");
  if (data[0] != 'B' || data[1] != 'M') Fail(ErrorCode::Corrupt, "the signature is not BM");
  BmpHeader h;
  h.pixel_offset = Le32(&data[10]);
  h.header_size = Le32(&data[14]);
  const std::uint8_t* info = &data[kFileHeaderSize];
  if (h.header_size == kCoreHeaderSize) {
    if (file_size < kFileHeaderSize + kCoreHeaderSize) Fail(ErrorCode::Truncated, "the core header is incomplete");
    h.width = Le16(info + 4);
    h.height = Le16(info + 6);
    h.bit_count = Le16(info + 10);
    h.palette_entry_size = 3;
  } else if (h.header_size >= kInfoHeaderSize && h.header_size <= 4096) {
    if (file_size < kFileHeaderSize + h.header_size) Fail(ErrorCode::Truncated, "the info header is incomplete");
    const auto w = static_cast<std::int32_t>(Le32(info + 4));
    const auto ht = static_cast<std::int32_t>(Le32(info + 8));
    if (w <= 0 || ht == 0 || ht == std::numeric_limits<std::int32_t>::min()) throw Error(ErrorCode::Corrupt, msg::kInvalidImageSize);
    h.width = w;
    h.top_down = ht < 0;
    h.height = ht < 0 ? -ht : ht;
    h.bit_count = Le16(info + 14);
    h.compression = Le32(info + 16);
    h.colors_used = Le32(info + 32);
  } else {
    Fail(ErrorCode::Unsupported, "unknown header size " + std::to_string(h.header_size));
  }
  if (h.width <= 0 || h.height <= 0) throw Error(ErrorCode::Corrupt, msg::kInvalidImageSize);

  std::size_t after_header = kFileHeaderSize + h.header_size;
  switch (h.compression) {
    case kBiRgb:
      if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 16 && h.bit_count != 24 &&
          h.bit_count != 32)
        Fail(ErrorCode::Unsupported, "bit depth " + std::to_string(h.bit_count));
      break;
    case kBiRle8:
      if (h.bit_count != 8) Fail(ErrorCode::Corrupt, "RLE8 needs 8 bits per pixel");
      break;
    case kBiRle4:
      if (h.bit_count != 4) Fail(ErrorCode::Corrupt, "RLE4 needs 4 bits per pixel");
      break;
    case kBiBitfields:
    case kBiAlphaBitfields: {
      if (h.bit_count != 16 && h.bit_count != 32) Fail(ErrorCode::Corrupt, "bit fields need 16 or 32 bits per pixel");
      // A plain info header is followed by the masks; the later headers hold them inside.
      const std::size_t mask_pos = kFileHeaderSize + kInfoHeaderSize;
      if (file_size < mask_pos + 12) Fail(ErrorCode::Truncated, "the colour masks are missing");
      for (int i = 0; i < 3; ++i) h.masks[i] = Le32(&data[mask_pos + 4 * static_cast<std::size_t>(i)]);
      if (h.header_size == kInfoHeaderSize) after_header += h.compression == kBiAlphaBitfields ? 16 : 12;
      break;
    }
    default:
      Fail(ErrorCode::Unsupported, "compression " + std::to_string(h.compression) + " is not supported");
  }
  if (h.compression == kBiRgb && h.bit_count == 16) {
    h.masks[0] = 0x7C00;
    h.masks[1] = 0x03E0;
    h.masks[2] = 0x001F;
  }

  if (h.bit_count <= 8) {
    const std::size_t full = std::size_t{1} << h.bit_count;
    h.palette_count = (h.colors_used == 0 || h.colors_used > full) ? full : h.colors_used;
    h.palette_offset = after_header;
    // A palette never runs into the pixels; writers of the core layout often store fewer entries.
    if (h.pixel_offset > after_header) {
      const std::size_t room = (h.pixel_offset - after_header) / h.palette_entry_size;
      h.palette_count = std::min(h.palette_count, room);
    }
    if (h.palette_offset + h.palette_count * h.palette_entry_size > file_size)
      Fail(ErrorCode::Truncated, "the colour table is incomplete");
  }
  if (h.pixel_offset == 0) h.pixel_offset = static_cast<std::uint32_t>(after_header + h.palette_count * h.palette_entry_size);
  if (h.pixel_offset < kFileHeaderSize + std::min<std::uint32_t>(h.header_size, kInfoHeaderSize) ||
      h.pixel_offset >= file_size)
    Fail(ErrorCode::Corrupt, "the pixel data offset lies outside the file");
  CheckedPixelBufferSize(h.width, h.height, 24);
  if (h.compression != kBiRle4 && h.compression != kBiRle8) {
    // Uncompressed rows are checked against the file before any pixel buffer exists.
    const std::size_t stride = BitmapStride(h.width, h.bit_count);
    const std::size_t last_row = (static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bit_count) + 7) / 8;
    if (file_size - h.pixel_offset < stride * static_cast<std::size_t>(h.height - 1) + last_row)
      Fail(ErrorCode::Truncated, "the pixel data ends early");
  }
  return h;
}

std::vector<PaletteColor> ReadPalette(std::span<const std::uint8_t> data, const BmpHeader& h) {
  std::vector<PaletteColor> palette(h.palette_count);
  for (std::size_t i = 0; i < h.palette_count; ++i) {
    const std::uint8_t* p = &data[h.palette_offset + i * h.palette_entry_size];
    palette[i] = {p[0], p[1], p[2], 0};
  }
  return palette;
}

// Maps a file row index (as stored) to the bitmap row, top first.
int TargetRow(const BmpHeader& h, int stored_row) { return h.top_down ? stored_row : h.height - 1 - stored_row; }

// The stored rows; ParseHeader has checked that they lie inside the file.
std::span<const std::uint8_t> PixelArray(std::span<const std::uint8_t> data, const BmpHeader& h) {
  return data.subspan(h.pixel_offset);
}

PixelFormat FormatForMasks(const BmpHeader& h) {
  const auto& m = h.masks;
  if (h.bit_count == 16 && m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) return PixelFormat::k15;
  if (h.bit_count == 16 && m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) return PixelFormat::k16;
  if (h.bit_count == 32 && m[0] == 0x00FF0000 && m[1] == 0x0000FF00 && m[2] == 0x000000FF) return PixelFormat::k32;
  return PixelFormat::k24;
}

// Rows whose layout matches a Bitmap format are copied as stored.
Bitmap CopyRows(std::span<const std::uint8_t> data, const BmpHeader& h, PixelFormat format) {
  Bitmap out = Bitmap::Unfilled(h.width, h.height, format);  // every row is copied in whole
  const std::size_t stride = out.stride();
  const std::span<const std::uint8_t> pixels = PixelArray(data, h);
  const std::size_t row_bytes = (static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bit_count) + 7) / 8;
  for (int y = 0; y < h.height; ++y)
    std::memcpy(out.row(TargetRow(h, y)), pixels.data() + static_cast<std::size_t>(y) * stride, row_bytes);
  if (h.bit_count <= 8) out.palette() = ReadPalette(data, h);
  return out;
}

// One colour channel described by a bit mask, scaled to 0..255.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  std::uint8_t operator()(std::uint32_t v) const {
    if (max == 0) return 0;
    const std::uint64_t value = (v & mask) >> shift;
    return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
  }
};

Bitmap ConvertBitfields(std::span<const std::uint8_t> data, const BmpHeader& h) {
  Bitmap out = Bitmap::Unfilled(h.width, h.height, PixelFormat::k24);  // every pixel is set
  const std::size_t stride = BitmapStride(h.width, h.bit_count);
  const std::span<const std::uint8_t> pixels = PixelArray(data, h);
  const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]);
  const int bytes = h.bit_count / 8;
  for (int y = 0; y < h.height; ++y) {
    const std::uint8_t* s = pixels.data() + static_cast<std::size_t>(y) * stride;
    std::uint8_t* d = out.row(TargetRow(h, y));
    for (int x = 0; x < h.width; ++x, s += bytes) {
      const std::uint32_t v = bytes == 2 ? Le16(s) : Le32(s);
      d[3 * x] = blue(v);
      d[3 * x + 1] = green(v);
      d[3 * x + 2] = red(v);
    }
  }
  return out;
}

void SetIndex(Bitmap& b, int x, int y, unsigned index) {
  std::uint8_t* row = b.row(y);
  if (b.format() == PixelFormat::k8) {
    row[x] = static_cast<std::uint8_t>(index);
  } else if (x & 1) {
    row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
  } else {
    row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((index & 0x0F) << 4));
  }
}

// Run-length decoding. Pixels the stream skips (delta, early end of line) keep index 0, the
// background colour of the colour table. Data that ends early leaves the rest as decoded.
Bitmap DecodeRle(std::span<const std::uint8_t> data, const BmpHeader& h) {
  const bool rle4 = h.compression == kBiRle4;
  Bitmap out(h.width, h.height, rle4 ? PixelFormat::k4 : PixelFormat::k8);
  std::fill(out.data(), out.data() + out.byteCount(), std::uint8_t{0});
  out.palette() = ReadPalette(data, h);
  const std::span<const std::uint8_t> s = data.subspan(h.pixel_offset);
  std::size_t pos = 0;
  long long x = 0;
  long long y = 0;  // stored row
  auto put = [&](unsigned index) {
    if (x < h.width && y < h.height) SetIndex(out, static_cast<int>(x), TargetRow(h, static_cast<int>(y)), index);
    ++x;
  };
  while (pos + 2 <= s.size() && y < h.height) {
    const unsigned count = s[pos];
    const unsigned value = s[pos + 1];
    pos += 2;
    if (count > 0) {
      for (unsigned i = 0; i < count; ++i) put(rle4 ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      break;
    } else if (value == 2) {  // delta
      if (pos + 2 > s.size()) break;
      x += s[pos];
      y += s[pos + 1];
      pos += 2;
    } else {  // absolute run, padded to a 16-bit boundary
      const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
      if (pos + bytes > s.size()) break;
      for (unsigned i = 0; i < value; ++i) {
        const std::uint8_t b = s[pos + (rle4 ? i / 2 : i)];
        put(rle4 ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      pos += (bytes + 1) & ~std::size_t{1};
    }
  }
  return out;
}

}  // namespace

Bitmap ReadBmp(std::span<const std::uint8_t> data) {
  const BmpHeader h = ParseHeader(data, data.size());
  if (h.compression == kBiRle4 || h.compression == kBiRle8) return DecodeRle(data, h);
  switch (h.bit_count) {
    case 1: return CopyRows(data, h, PixelFormat::k1);
    case 4: return CopyRows(data, h, PixelFormat::k4);
    case 8: return CopyRows(data, h, PixelFormat::k8);
    case 24: return CopyRows(data, h, PixelFormat::k24);
    case 32:
      if (h.compression == kBiRgb) return CopyRows(data, h, PixelFormat::k32);
      [[fallthrough]];
    default: {
      const PixelFormat format = FormatForMasks(h);
      if (format == PixelFormat::k24) return ConvertBitfields(data, h);
      Bitmap out = CopyRows(data, h, format);
      return out;
    }
  }
}

namespace {

// Rows are written bottom first, each padded to the stride with zeros.
template <typename Put>
void PutRows(const Bitmap& bitmap, Put put) {
  const int stored_bits = bitmap.bitsPerPixel() == 15 ? 16 : bitmap.bitsPerPixel();
  const std::size_t row_bytes = (static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(stored_bits) + 7) / 8;
  const std::vector<std::uint8_t> padding(bitmap.stride() - row_bytes, 0);
  for (int y = bitmap.height() - 1; y >= 0; --y) {
    // Only the pixel bytes are copied so the row padding is always zero.
    put(bitmap.row(y), row_bytes);
    put(padding.data(), padding.size());
  }
}

}  // namespace

Bitmap ReadBmpFile(const std::string& path) {
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;
  const File file(std::fopen(path.c_str(), "rb"), std::fclose);
  struct stat st {};
  // Anything but a regular file, and every error, takes the whole-file route, which reports it.
  if (!file || ::fstat(::fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) return ReadBmp(ReadFileBytes(path));
  const auto file_size = static_cast<std::size_t>(st.st_size);
  std::vector<std::uint8_t> head(std::min(file_size, kHeadBytes));
  if (std::fread(head.data(), 1, head.size(), file.get()) != head.size()) return ReadBmp(ReadFileBytes(path));
  const BmpHeader h = ParseHeader(head, file_size);
  // RLE and converted bit fields are decoded from the whole file; other rows are stored as a
  // bitmap holds them (CopyRows) and go straight into it.
  PixelFormat format = PixelFormat::k24;
  switch (h.compression == kBiRle4 || h.compression == kBiRle8 ? 0 : h.bit_count) {
    case 1: format = PixelFormat::k1; break;
    case 4: format = PixelFormat::k4; break;
    case 8: format = PixelFormat::k8; break;
    case 24: format = PixelFormat::k24; break;
    case 16:
    case 32:
      format = h.compression == kBiRgb && h.bit_count == 32 ? PixelFormat::k32 : FormatForMasks(h);
      if (format != PixelFormat::k24) break;
      [[fallthrough]];
    default: return ReadBmp(ReadFileBytes(path));
  }
  Bitmap out = Bitmap::Unfilled(h.width, h.height, format);
  const std::size_t row_bytes = (static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.bit_count) + 7) / 8;
  const std::size_t padding = out.stride() - row_bytes;
  // ParseHeader checked the rows against the file's size; a file cut short meanwhile is reported as such.
  if (std::fseek(file.get(), static_cast<long>(h.pixel_offset), SEEK_SET) != 0)
    Fail(ErrorCode::Truncated, "the pixel data ends early");
  for (int y = 0; y < h.height; ++y) {
    if (std::fread(out.row(TargetRow(h, y)), 1, row_bytes, file.get()) != row_bytes ||
        (y + 1 < h.height && padding != 0 && std::fseek(file.get(), static_cast<long>(padding), SEEK_CUR) != 0))
      Fail(ErrorCode::Truncated, "the pixel data ends early");
  }
  if (h.bit_count <= 8) out.palette() = ReadPalette(head, h);
  return out;
}

std::vector<std::uint8_t> BmpFileHead(const Bitmap& bitmap) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "An empty picture cannot be saved as a bitmap");
  const int bpp = bitmap.bitsPerPixel();
  const int stored_bits = bpp == 15 ? 16 : bpp;
  std::vector<PaletteColor> palette;
  if (bitmap.hasPalette()) {
    palette = bitmap.palette();
    // A colour count of 0 in the header means a full palette, so an empty one is written in
    // full; its entries are black, as an index past the palette draws.
    palette.resize(palette.empty() ? std::size_t{1} << bpp : std::min(palette.size(), std::size_t{1} << bpp));
  }
  const bool bitfields = bitmap.format() == PixelFormat::k16;
  const std::size_t stride = bitmap.stride();
  const std::size_t image_size = stride * static_cast<std::size_t>(bitmap.height());
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + (bitfields ? 12 : 0) + palette.size() * 4;
  const std::size_t file_size = offset + image_size;
  if (file_size > std::numeric_limits<std::uint32_t>::max())
    throw Error(ErrorCode::TooLarge, msg::kImageTooLarge);

  std::vector<std::uint8_t> out;
  out.reserve(offset);
  out.push_back('B');
  out.push_back('M');
  Put32(out, static_cast<std::uint32_t>(file_size));
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(offset));
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(bitmap.width()));
  Put32(out, static_cast<std::uint32_t>(bitmap.height()));  // positive: bottom row first
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(stored_bits));
  Put32(out, bitfields ? kBiBitfields : kBiRgb);
  Put32(out, static_cast<std::uint32_t>(image_size));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(palette.size()));
  Put32(out, 0);
  if (bitfields) {
    Put32(out, 0xF800);
    Put32(out, 0x07E0);
    Put32(out, 0x001F);
  }
  for (const PaletteColor& c : palette) {
    out.push_back(c.blue);
    out.push_back(c.green);
    out.push_back(c.red);
    out.push_back(0);
  }
  return out;
}

void WriteBmpRows(const Bitmap& bitmap, std::FILE* file) {
  PutRows(bitmap, [file](const std::uint8_t* bytes, std::size_t size) { WriteAll(file, bytes, size); });
}

std::vector<std::uint8_t> WriteBmp(const Bitmap& bitmap) {
  std::vector<std::uint8_t> out = BmpFileHead(bitmap);
  out.reserve(out.size() + bitmap.stride() * static_cast<std::size_t>(bitmap.height()));
  PutRows(bitmap, [&out](const std::uint8_t* bytes, std::size_t size) { out.insert(out.end(), bytes, bytes + size); });
  return out;
}

}  // namespace vistrel
