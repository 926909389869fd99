// Vistrel - picture viewer and organiser.
#include "formats/ico.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "formats/messages.h"
#include "formats/png.h"
#include "util/error.h"
#include "util/little_endian.h"

namespace vistrel {

namespace {

// Reads one image out of an icon or cursor file as colours plus transparency, and writes a bitmap
// as a one-image icon with a 256-colour palette. Reading starts in the directory: ChooseEntry
// picks an entry and checks its range, and ReadIco cuts that range out and sends it down the PNG
// or the BMP-style path. On the BMP-style path ParseDib computes and bounds-checks the offsets
// that DecodeDib then uses without checking again. Malformed input leaves as Error. Writing shares
// no state with reading and builds the file front to back in one byte vector.
constexpr std::size_t kDirHeaderSize = 6;
constexpr std::size_t kDirEntrySize = 16;
constexpr std::uint32_t kInfoHeaderSize = 40;


[[noreturn]] void Fail(ErrorCode code, const std::string& what) { throw Error(code, "Invalid icon file: " + what); }

struct DirEntry {
  int width = 0;   // from the directory, used only to choose an image
  int height = 0;
  int bit_count = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;
};

// Walks the whole directory, keeping the best entry so far. Only the winner's data range is
// checked, so a bad range in an entry that loses does no harm.
DirEntry ChooseEntry(std::span<const std::uint8_t> data) {
  if (data.size() < kDirHeaderSize) Fail(ErrorCode::Truncated, "the header is incomplete");
  const unsigned type = Le16(&data[2]);
  const std::size_t count = Le16(&data[4]);
  if (Le16(&data[0]) != 0 || (type != 1 && type != 2)) Fail(ErrorCode::Corrupt, "not an icon or cursor");
  if (count == 0) Fail(ErrorCode::Corrupt, "the file holds no image");
  if (data.size() < kDirHeaderSize + count * kDirEntrySize) Fail(ErrorCode::Truncated, "the directory is incomplete");
  DirEntry best;
  bool found = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = &data[kDirHeaderSize + i * kDirEntrySize];
    DirEntry e;
    // A side is stored in one byte, so 256 is written as 0.
    e.width = p[0] == 0 ? 256 : p[0];
    e.height = p[1] == 0 ? 256 : p[1];
    // In a cursor these two bytes hold the hotspot's row, not a depth. With 0 for each entry,
    // cursors of equal area are settled by directory order.
    e.bit_count = type == 1 ? Le16(p + 6) : 0;
    e.size = Le32(p + 8);
    e.offset = Le32(p + 12);
    const long long area = static_cast<long long>(e.width) * e.height;
    const long long best_area = static_cast<long long>(best.width) * best.height;
    // The comparisons are strict, so a full tie keeps the earlier entry. With 32x32 at 4 bits,
    // 32x32 at 32 bits and 16x16 at 32 bits, the second wins: it ties on area with the first and
    // has more bits.
    if (!found || area > best_area || (area == best_area && e.bit_count > best.bit_count)) {
      best = e;
      found = true;
    }
  }
  // The offset is tested first so that the subtraction cannot wrap. In a file of 1000 bytes,
  // offset 900 with size 200 fails because only 100 bytes remain.
  if (best.offset > data.size() || best.size > data.size() - best.offset || best.size == 0)
    Fail(ErrorCode::Corrupt, "the image data lies outside the file");
  return best;
}

// Where the parts of a BMP-style image lie. Offsets count from the start of the image, not of the
// file.
struct DibHeader {
  int width = 0;
  int height = 0;
  int bit_count = 0;
  std::size_t palette_count = 0;
  std::size_t palette_offset = 0;
  std::size_t xor_offset = 0;
  std::size_t xor_stride = 0;
  std::size_t and_offset = 0;
  std::size_t and_stride = 0;
  bool has_and_mask = false;
};

DibHeader ParseDib(std::span<const std::uint8_t> img) {
  if (img.size() < kInfoHeaderSize) Fail(ErrorCode::Truncated, "the image header is incomplete");
  const std::uint32_t header_size = Le32(&img[0]);
  if (header_size < kInfoHeaderSize || header_size > img.size()) Fail(ErrorCode::Corrupt, "bad image header size");
  const auto w = static_cast<std::int32_t>(Le32(&img[4]));
  const auto double_h = static_cast<std::int32_t>(Le32(&img[8]));
  DibHeader h;
  // The doubled height must be at least 2 to leave one row after halving. Negative heights are
  // refused here too.
  if (w <= 0 || double_h < 2) throw Error(ErrorCode::Corrupt, msg::kInvalidImageSize);
  h.width = w;
  // A 32x32 icon states a height of 64.
  h.height = double_h / 2;  // colour rows and mask rows
  h.bit_count = Le16(&img[14]);
  if (Le32(&img[16]) != 0) Fail(ErrorCode::Unsupported, "compressed icon images are not supported");
  if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 16 && h.bit_count != 24 &&
      h.bit_count != 32)
    Fail(ErrorCode::Unsupported, "bit depth " + std::to_string(h.bit_count));
  // The result is dropped: the call serves as a check on the dimensions, made before the sizes
  // below are computed from them.
  CheckedPixelBufferSize(h.width, h.height, 32);
  if (h.bit_count <= 8) {
    const std::size_t full = std::size_t{1} << h.bit_count;
    const std::uint32_t used = Le32(&img[32]);
    // A count of 0 means the full palette, and a larger count than the depth can address is cut
    // down. At 4 bits, 0 gives 16, 10 stays 10 and 300 gives 16.
    h.palette_count = (used == 0 || used > full) ? full : used;
  }
  h.palette_offset = header_size;
  // Palette entries take 4 bytes. A 32x32 image at 4 bits with a 40-byte header and a full palette
  // has its colours at 40 + 64 = 104 and, after 32 rows of 16 bytes, its mask at 616.
  h.xor_offset = h.palette_offset + h.palette_count * 4;
  h.xor_stride = BitmapStride(h.width, h.bit_count);
  h.and_stride = BitmapStride(h.width, 1);
  const std::size_t xor_size = h.xor_stride * static_cast<std::size_t>(h.height);
  // This covers the palette as well, since it ends where the colour pixels begin. DecodeDib relies
  // on that when it reads entries.
  if (h.xor_offset > img.size() || img.size() - h.xor_offset < xor_size)
    Fail(ErrorCode::Truncated, "the colour pixels end early");
  h.and_offset = h.xor_offset + xor_size;
  // Some writers leave out the mask of 32-bit images; the image is then opaque.
  h.has_and_mask = img.size() - h.and_offset >= h.and_stride * static_cast<std::size_t>(h.height);
  return h;
}

PixelFormat FormatForDepth(int bits) {
  switch (bits) {
    case 1: return PixelFormat::k1;
    case 4: return PixelFormat::k4;
    case 8: return PixelFormat::k8;
    // Uncompressed 16-bit pixels hold 5 bits per channel, hence the 15-bit format.
    case 16: return PixelFormat::k15;
    case 32: return PixelFormat::k32;
    // Only 24 gets here, as ParseDib refuses depths outside the list.
    default: return PixelFormat::k24;
  }
}

IconImage DecodeDib(std::span<const std::uint8_t> img) {
  const DibHeader h = ParseDib(img);
  Bitmap stored(h.width, h.height, FormatForDepth(h.bit_count));
  if (h.bit_count <= 8) {
    stored.palette().resize(h.palette_count);
    for (std::size_t i = 0; i < h.palette_count; ++i) {
      const std::uint8_t* p = &img[h.palette_offset + 4 * i];
      // Entries are stored blue, green, red and a fourth byte, which is replaced by 0.
      stored.palette()[i] = {p[0], p[1], p[2], 0};
    }
  }
  // The file stores the bottom row first, while row 0 of a Bitmap is the top. With 32 rows, file
  // row 0 lands in row 31.
  for (int y = 0; y < h.height; ++y)
    std::memcpy(stored.row(h.height - 1 - y), &img[h.xor_offset + static_cast<std::size_t>(y) * h.xor_stride], h.xor_stride);

  IconImage icon;
  icon.color = stored.toRgb24();
  icon.transparent.assign(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height), 0);
  bool alpha_used = false;
  if (h.bit_count == 32) {
    // One non-zero fourth byte is enough to treat them all as opacities. If all are zero they
    // carry no alpha, and using them would make the whole image invisible, so the mask decides
    // instead.
    for (int y = 0; y < h.height && !alpha_used; ++y)
      for (int x = 0; x < h.width && !alpha_used; ++x) alpha_used = stored.row(y)[4 * x + 3] != 0;
  }
  if (alpha_used) icon.alpha.resize(icon.transparent.size());
  for (int y = 0; y < h.height; ++y) {
    for (int x = 0; x < h.width; ++x) {
      bool clear = false;
      if (alpha_used) {
        // Opacity is read from the 32-bit copy, because the 24-bit colours no longer have it.
        const std::uint8_t a = stored.row(y)[4 * x + 3];
        icon.alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(h.width) + static_cast<std::size_t>(x)] = a;
        clear = a == 0;
      } else if (h.has_and_mask) {
        // The mask is still in file order, bottom row first, so the row is counted from the end.
        // The leftmost pixel is the highest bit: x = 10 is byte 1, shifted right by 5.
        const std::uint8_t* mask_row = &img[h.and_offset + static_cast<std::size_t>(h.height - 1 - y) * h.and_stride];
        clear = (mask_row[x >> 3] >> (7 - (x & 7))) & 1;
      }
      icon.transparent[static_cast<std::size_t>(y) * static_cast<std::size_t>(h.width) + static_cast<std::size_t>(x)] = clear;
    }
  }
  return icon;
}

// A PNG image splits into its colours and, when it has them, its opacities.
IconImage FromPng(const Bitmap& png) {
  IconImage icon;
  icon.color = png.toRgb24();
  const std::size_t w = static_cast<std::size_t>(png.width());
  icon.transparent.assign(w * static_cast<std::size_t>(png.height()), 0);
  // Without an alpha channel the image is opaque: the mask stays all 0 and `alpha` stays empty.
  if (png.format() != PixelFormat::k32) return icon;
  icon.alpha.resize(icon.transparent.size());
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x);
      icon.alpha[i] = png.row(y)[4 * x + 3];
      icon.transparent[i] = icon.alpha[i] == 0;
    }
  return icon;
}

std::uint32_t ToCube(std::uint32_t rgb) {
  // Integer rounding to the nearest of six levels: 25 gives 0, 26 gives 51, 100 gives 102 and 255
  // stays 255.
  auto level = [](std::uint32_t v) { return (v + 25) / 51 * 51; };
  return (level((rgb >> 16) & 0xFF) << 16) | (level((rgb >> 8) & 0xFF) << 8) | level(rgb & 0xFF);
}

}  // namespace

IconImage ReadIco(std::span<const std::uint8_t> data) {
  const DirEntry entry = ChooseEntry(data);
  const std::span<const std::uint8_t> img = data.subspan(entry.offset, entry.size);
  // The data's own signature picks the decoder, since the directory does not tell the two kinds
  // apart.
  if (HasPngSignature(img)) return FromPng(DecodePng(img));
  return DecodeDib(img);
}

std::vector<std::uint8_t> WriteIco(const Bitmap& bitmap) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "An empty picture cannot be saved as an icon");
  if (bitmap.width() > 256 || bitmap.height() > 256)
    throw Error(ErrorCode::TooLarge, "Icons hold at most 256 by 256 pixels");
  const int w = bitmap.width();
  const int h = bitmap.height();
  const std::uint32_t key = bitmap.pixelRgb(0, h - 1);

  // Colours of the opaque pixels, transparent ones stored black.
  std::vector<std::uint32_t> colors(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  std::vector<std::uint8_t> clear(colors.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      const std::uint32_t c = bitmap.pixelRgb(x, y);
      // Transparency is settled on the original colours, before any reduction, so an opaque colour
      // that later rounds to the same cube colour as the key stays opaque.
      clear[i] = c == key;
      colors[i] = c == key ? 0 : c;
    }
  // Numbers the colours in order of first appearance and gives up at the 257th, so an index always
  // fits a byte. Both containers are emptied first, which lets the second call start over after a
  // failed one.
  auto build_palette = [&](std::vector<std::uint32_t>& order, std::unordered_map<std::uint32_t, std::uint8_t>& index) {
    order.clear();
    index.clear();
    for (const std::uint32_t c : colors) {
      if (index.count(c)) continue;
      if (order.size() == 256) return false;
      index.emplace(c, static_cast<std::uint8_t>(order.size()));
      order.push_back(c);
    }
    return true;
  };
  std::vector<std::uint32_t> palette;
  std::unordered_map<std::uint32_t, std::uint8_t> index;
  if (!build_palette(palette, index)) {
    for (std::uint32_t& c : colors) c = ToCube(c);
    build_palette(palette, index);  // at most 216 colours now
  }

  const std::size_t xor_stride = BitmapStride(w, 8);
  const std::size_t and_stride = BitmapStride(w, 1);
  // For 256 by 256 pixels this is 40 + 1024 + (256 + 32) * 256 = 74792 bytes. It must match what
  // is appended below, as it is also written into the directory.
  const std::size_t image_size = kInfoHeaderSize + 256 * 4 + (xor_stride + and_stride) * static_cast<std::size_t>(h);
  std::vector<std::uint8_t> out;
  out.reserve(kDirHeaderSize + kDirEntrySize + image_size);
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icon
  Put16(out, 1);  // one image
  out.push_back(static_cast<std::uint8_t>(w == 256 ? 0 : w));
  out.push_back(static_cast<std::uint8_t>(h == 256 ? 0 : h));
  out.push_back(0);  // 256 colours
  out.push_back(0);
  Put16(out, 1);  // planes
  Put16(out, 8);  // bits per pixel
  Put32(out, static_cast<std::uint32_t>(image_size));
  // The image follows the single directory entry directly, at byte 22.
  Put32(out, static_cast<std::uint32_t>(kDirHeaderSize + kDirEntrySize));

  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(2 * h));  // colour rows plus mask rows
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);  // uncompressed
  Put32(out, static_cast<std::uint32_t>((xor_stride + and_stride) * static_cast<std::size_t>(h)));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);  // all 256 palette entries are stored, the unused ones black
  Put32(out, 0);
  for (std::size_t i = 0; i < 256; ++i) {
    const std::uint32_t c = i < palette.size() ? palette[i] : 0;
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    out.push_back(0);
  }
  // Rows go out bottom first. The resize zeroes the whole row, so padding after the last pixel is
  // 0, and the lookup finds each colour because the palette was built from this same list.
  for (int y = h - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    out.resize(start + xor_stride, 0);
    for (int x = 0; x < w; ++x)
      out[start + static_cast<std::size_t>(x)] = index.at(colors[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)]);
  }
  // The mask follows in the same row order, one bit per pixel. For x = 10 the bit is 0x20 in byte
  // 1 of the row.
  for (int y = h - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    out.resize(start + and_stride, 0);
    for (int x = 0; x < w; ++x)
      if (clear[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)])
        out[start + static_cast<std::size_t>(x >> 3)] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
  }
  return out;
}

}  // namespace vistrel
