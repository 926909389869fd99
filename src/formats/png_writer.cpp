// Vistrel - picture viewer and organiser.
#include "formats/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "formats/png.h"
#include "util/error.h"

namespace vistrel {

namespace {

// Turns a bitmap into the bytes of a PNG file, choosing between a palette and plain RGB by
// counting colours. The pixels are counted into a small hash table; at most 256 colours become a
// sorted palette, and the same table type then maps pixels to palette indexes. The index plane is
// packed and deflated once per usable bit depth, and one result is picked by size. With more
// colours the rows are swapped to RGB and deflated directly. Either way, the deflated data ends in
// a function that writes the chunks in file order.
constexpr std::size_t kMaxIdatChunk = 65536;
constexpr std::size_t kMaxPaletteColours = 256;

// Open-addressing colour set sized for at most 256 colours, so counting stays cheap on big pictures.
class ColourTable {
 public:
  static constexpr std::size_t kSlots = 1024;
  // Marks a slot as taken. Colours use the low 24 bits, so without this bit black (0) would look
  // like an empty slot.
  static constexpr std::uint32_t kUsed = 0x01000000;

  // Slot of the colour, inserting it when absent; kSlots when the table already holds 256 others.
  std::size_t findOrInsert(std::uint32_t colour) {
    const std::uint32_t key = colour | kUsed;
    // The 32-bit product is cut to its top 10 bits, a slot from 0 to 1023; kSlots and this shift
    // must change together.
    std::size_t slot = (colour * 2654435761u) >> 22;
    // Linear probing with wrap-around. The search ends because at most 256 of the 1024 slots are
    // ever filled.
    while (keys_[slot] != 0) {
      if (keys_[slot] == key) return slot;
      slot = (slot + 1) & (kSlots - 1);
    }
    // Tested after the probe, so a colour already present is still found in a full table.
    if (size_ == kMaxPaletteColours) return kSlots;
    keys_[slot] = key;
    ++size_;
    return slot;
  }

  std::array<std::uint32_t, kSlots> keys_{};
  std::array<std::uint64_t, kSlots> values_{};  // pixel counts, later palette indexes
  std::size_t size_ = 0;
};

std::uint32_t PixelColour(const std::uint8_t* bgr) {
  return (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
}

// Counts colours into `table`; false as soon as a 257th colour appears.
bool CountColours(const Bitmap& rgb24, ColourTable& table) {
  // No 24-bit colour equals this value, so the first pixel is sure to go through the table.
  std::uint32_t last_colour = 0xFFFFFFFF;
  std::size_t last_slot = 0;
  for (int y = 0; y < rgb24.height(); ++y) {
    const std::uint8_t* p = rgb24.row(y);
    for (int x = 0; x < rgb24.width(); ++x, p += 3) {
      const std::uint32_t colour = PixelColour(p);
      if (colour != last_colour) {
        last_slot = table.findOrInsert(colour);
        if (last_slot == ColourTable::kSlots) return false;
        last_colour = colour;
      }
      ++table.values_[last_slot];
    }
  }
  return true;
}

// Deflates a stream fed piece by piece with the fixed settings of the writer.
class Deflater {
 public:
  Deflater() {
    // A window value of 15 makes zlib add its own header and checksum, which PNG expects. The
    // allocator fields must be null at this point; stream_{} sees to that.
    if (deflateInit2(&stream_, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
      throw Error(ErrorCode::Codec, "PNG error: deflate cannot start");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void feed(const std::uint8_t* data, std::size_t size) { run(data, size, Z_NO_FLUSH); }
  std::vector<std::uint8_t> finish() {
    run(nullptr, 0, Z_FINISH);
    return std::move(out_);
  }

 private:
  void run(const std::uint8_t* data, std::size_t size, int flush) {
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(size);
    std::array<std::uint8_t, 65536> buffer;
    int rc = Z_OK;
    // A completely filled buffer may mean that more output is waiting, so deflate is called again.
    // Z_BUF_ERROR, returned when such a repeated call finds nothing left to do, is no failure
    // here: the buffer stays empty and the loop ends.
    do {
      stream_.next_out = buffer.data();
      stream_.avail_out = static_cast<uInt>(buffer.size());
      rc = deflate(&stream_, flush);
      if (rc == Z_STREAM_ERROR) throw Error(ErrorCode::Codec, "PNG error: deflate failed");
      out_.insert(out_.end(), buffer.data(), buffer.data() + (buffer.size() - stream_.avail_out));
    } while (stream_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
  }

  z_stream stream_{};
  std::vector<std::uint8_t> out_;
};

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  PutU32(out, static_cast<std::uint32_t>(size));
  // Kept as an index because the inserts can reallocate `out`. The CRC starts at the type and
  // leaves out the length.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0L, out.data() + type_at, static_cast<uInt>(size + 4));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

std::vector<std::uint8_t> CompressRgbRows(const Bitmap& rgb24) {
  Deflater deflater;
  std::vector<std::uint8_t> line(1 + static_cast<std::size_t>(rgb24.width()) * 3);
  for (int y = 0; y < rgb24.height(); ++y) {
    const std::uint8_t* s = rgb24.row(y);
    std::uint8_t* d = line.data() + 1;  // line[0] stays 0: filter type None
    for (int x = 0; x < rgb24.width(); ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
    deflater.feed(line.data(), line.size());
  }
  return deflater.finish();
}

// Packs the 8-bit index plane at `depth` bits per pixel, row by row, straight into deflate.
std::vector<std::uint8_t> CompressIndexRows(const std::vector<std::uint8_t>& indexes, int width, int height,
                                            int depth) {
  Deflater deflater;
  const std::size_t packed = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8;
  std::vector<std::uint8_t> line(1 + packed);
  const int per_byte = 8 / depth;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    if (depth == 8) {
      std::memcpy(line.data() + 1, s, packed);
    } else {
      // The pixels are ORed in below, so bits of the previous row have to go first; the filter
      // byte in front is left at 0.
      std::fill(line.begin() + 1, line.end(), std::uint8_t{0});
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel takes the highest bits. At depth 2, x = 5 goes to byte 1 with shift 8
        // - 2 * 2 = 4. An index must be below 1 << depth or it would spill into its neighbour.
        const int shift = 8 - depth * (x % per_byte + 1);
        line[1 + static_cast<std::size_t>(x / per_byte)] |= static_cast<std::uint8_t>(s[x] << shift);
      }
    }
    deflater.feed(line.data(), line.size());
  }
  return deflater.finish();
}

// `image` gives only its size; the pixels come ready deflated in `idat`. A reader needs the
// palette before the image data, so the order of the PutChunk calls matters.
std::vector<std::uint8_t> AssemblePng(const Bitmap& image, int depth, int colour_type,
                                      const std::vector<std::uint32_t>& palette,
                                      const std::vector<std::uint8_t>& idat) {
  std::vector<std::uint8_t> out(kPngSignature, kPngSignature + 8);
  std::vector<std::uint8_t> ihdr;
  PutU32(ihdr, static_cast<std::uint32_t>(image.width()));
  PutU32(ihdr, static_cast<std::uint32_t>(image.height()));
  ihdr.insert(ihdr.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colour_type), 0, 0, 0});
  PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
  const std::uint8_t intent = 0;  // perceptual
  PutChunk(out, "sRGB", &intent, 1);
  if (colour_type == 3) {
    std::vector<std::uint8_t> plte;
    for (std::uint32_t c : palette)
      plte.insert(plte.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                               static_cast<std::uint8_t>(c)});
    PutChunk(out, "PLTE", plte.data(), plte.size());
  }
  // The split ignores row ends, since readers join the IDAT chunks into one stream: 150000 bytes
  // become 65536, 65536 and 18928.
  for (std::size_t at = 0; at < idat.size(); at += kMaxIdatChunk)
    PutChunk(out, "IDAT", idat.data() + at, std::min(kMaxIdatChunk, idat.size() - at));
  if (idat.empty()) PutChunk(out, "IDAT", nullptr, 0);
  PutChunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace

std::vector<int> PngCandidateDepths(std::size_t colour_count) {
  if (colour_count <= 2) return {1, 2, 4, 8};
  if (colour_count <= 4) return {2, 4, 8};
  if (colour_count <= 16) return {4, 8};
  return {8};
}

std::size_t SelectPngCandidate(std::span<const std::size_t> compressed_sizes) {
  if (compressed_sizes.empty()) throw Error(ErrorCode::InvalidArgument, "No PNG candidate to choose from");
  // The first size strictly below all later ones is the overall minimum, and on a tie its last
  // occurrence. For 90, 80, 80, 100 the first 80 is refused because of the second, so the result
  // is 2.
  for (std::size_t i = 0; i + 1 < compressed_sizes.size(); ++i) {
    const std::size_t smallest_larger = *std::min_element(compressed_sizes.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                          compressed_sizes.end());
    if (compressed_sizes[i] < smallest_larger) return i;
  }
  return compressed_sizes.size() - 1;
}

PngPalette CountPngPalette(const Bitmap& rgb24) {
  if (rgb24.format() != PixelFormat::k24) throw Error(ErrorCode::InvalidArgument, "PNG palette needs a 24-bit bitmap");
  ColourTable table;
  PngPalette result;
  if (!CountColours(rgb24, table)) return result;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> counted;  // count, colour
  for (std::size_t slot = 0; slot < ColourTable::kSlots; ++slot)
    if (table.keys_[slot] != 0) counted.emplace_back(table.values_[slot], table.keys_[slot] & 0xFFFFFF);
  // Slot order follows the hash; sorting by count and then by colour makes the palette depend on
  // the picture alone. The colours are distinct, so no two entries compare equal.
  std::sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  result.fits = true;
  for (const auto& entry : counted) result.colours.push_back(entry.second);
  return result;
}

std::vector<std::uint8_t> EncodePng(const Bitmap& bitmap) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "PNG error: the picture has no pixels");
  // A 24-bit bitmap is used in place; otherwise `converted` owns the pixels that `rgb24` refers to
  // until the function returns.
  const Bitmap converted = bitmap.format() == PixelFormat::k24 ? Bitmap() : bitmap.toRgb24();
  const Bitmap& rgb24 = bitmap.format() == PixelFormat::k24 ? bitmap : converted;

  const PngPalette palette = CountPngPalette(rgb24);
  if (!palette.fits) return AssemblePng(rgb24, 8, 2, {}, CompressRgbRows(rgb24));

  // Here values_ holds palette indexes instead of counts. The palette contains every colour of the
  // picture, so the lookups per pixel below insert nothing and never return kSlots.
  ColourTable lookup;
  for (std::size_t i = 0; i < palette.colours.size(); ++i)
    lookup.values_[lookup.findOrInsert(palette.colours[i])] = i;
  const int width = rgb24.width();
  const int height = rgb24.height();
  std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint8_t* d = indexes.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = rgb24.row(y);
    for (int x = 0; x < width; ++x, p += 3)
      *d++ = static_cast<std::uint8_t>(lookup.values_[lookup.findOrInsert(PixelColour(p))]);
  }

  const std::vector<int> depths = PngCandidateDepths(palette.colours.size());
  std::vector<std::vector<std::uint8_t>> compressed;
  std::vector<std::size_t> sizes;
  for (int depth : depths) {
    compressed.push_back(CompressIndexRows(indexes, width, height, depth));
    sizes.push_back(compressed.back().size());
  }
  const std::size_t chosen = SelectPngCandidate(sizes);
  return AssemblePng(rgb24, depths[chosen], 3, palette.colours, compressed[chosen]);
}

}  // namespace vistrel
