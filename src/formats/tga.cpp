// Vistrel - picture viewer and organiser.
#include "formats/tga.h"

#include <algorithm>
#include <string>

#include "formats/messages.h"
#include "util/error.h"
#include "util/little_endian.h"

namespace vistrel {

namespace {

// Converts between Targa files and 24-bit bitmaps. Reading first parses the header, which settles
// where the colour map and the pixels lie and rejects files too short for the picture they
// announce. The pixels are then taken in file order, turned into colours by a decoder that knows
// the image type, and stored through one running counter that takes care of row and column
// direction. Plain and run-length data share that path. Later steps rely on the bounds the header
// parser establishes, so it has to run first.
constexpr std::size_t kHeaderSize = 18;


[[noreturn]] void Fail(ErrorCode code, const std::string& what) { throw Error(code, "Invalid Targa file: " + what); }

struct TgaHeader {
  int image_type = 0;
  bool run_length = false;
  int map_first = 0;
  int map_length = 0;
  int map_entry_bits = 0;
  std::size_t map_offset = 0;
  int width = 0;
  int height = 0;
  int pixel_bits = 0;
  bool top_first = false;
  bool right_to_left = false;
  std::size_t pixel_offset = 0;
};

// Rounds up to whole bytes, so 15-bit pixels take 2.
std::size_t BytesFor(int bits) { return (static_cast<std::size_t>(bits) + 7) / 8; }

TgaHeader ParseHeader(std::span<const std::uint8_t> data) {
  if (data.size() < kHeaderSize) Fail(ErrorCode::Truncated, "the header is incomplete");
  TgaHeader h;
  const std::size_t id_length = data[0];
  const int map_type = data[1];
  h.image_type = data[2];
  h.map_first = Le16(&data[3]);
  h.map_length = Le16(&data[5]);
  h.map_entry_bits = data[7];
  h.width = Le16(&data[12]);
  h.height = Le16(&data[14]);
  h.pixel_bits = data[16];
  const std::uint8_t descriptor = data[17];
  h.top_first = (descriptor & 0x20) != 0;
  h.right_to_left = (descriptor & 0x10) != 0;

  // Types 9, 10 and 11 are 1, 2 and 3 plus 8, so clearing that bit leaves one check per base type.
  const int base_type = h.image_type & ~8;
  h.run_length = (h.image_type & 8) != 0;
  if (h.image_type != 1 && h.image_type != 2 && h.image_type != 3 && h.image_type != 9 && h.image_type != 10 &&
      h.image_type != 11)
    Fail(ErrorCode::Unsupported, "image type " + std::to_string(h.image_type) + " is not supported");
  if (map_type > 1) Fail(ErrorCode::Corrupt, "unknown colour map type");
  if (h.width == 0 || h.height == 0) throw Error(ErrorCode::Corrupt, msg::kInvalidImageSize);

  switch (base_type) {
    case 1:
      if (map_type != 1 || h.map_length == 0) Fail(ErrorCode::Corrupt, "a colour-mapped image has no colour map");
      if (h.pixel_bits != 8 && h.pixel_bits != 16) Fail(ErrorCode::Unsupported, "index depth " + std::to_string(h.pixel_bits));
      break;
    case 2:
      if (h.pixel_bits != 15 && h.pixel_bits != 16 && h.pixel_bits != 24 && h.pixel_bits != 32)
        Fail(ErrorCode::Unsupported, "colour depth " + std::to_string(h.pixel_bits));
      break;
    case 3:
      if (h.pixel_bits != 8 && h.pixel_bits != 16) Fail(ErrorCode::Unsupported, "grey depth " + std::to_string(h.pixel_bits));
      break;
  }
  std::size_t map_bytes = 0;
  // A true-colour or grey file may carry a map too; its bytes have to be counted so that the
  // pixels are found behind it.
  if (map_type == 1) {
    if (h.map_entry_bits != 15 && h.map_entry_bits != 16 && h.map_entry_bits != 24 && h.map_entry_bits != 32)
      Fail(ErrorCode::Unsupported, "colour map entry size " + std::to_string(h.map_entry_bits));
    map_bytes = static_cast<std::size_t>(h.map_length) * BytesFor(h.map_entry_bits);
  }
  // Header, identifier, map and pixels follow one another: an identifier of 10 bytes and 256
  // entries of 24 bits put the map at 28 and the pixels at 796.
  h.map_offset = kHeaderSize + id_length;
  h.pixel_offset = h.map_offset + map_bytes;
  // Must precede the subtraction below, which would wrap if the offset were past the end.
  if (h.pixel_offset > data.size()) Fail(ErrorCode::Truncated, "the colour map is incomplete");
  CheckedPixelBufferSize(h.width, h.height, 24);
  const std::size_t pixels = static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height);
  // A run-length packet of one count byte and one pixel covers at most 128 pixels, so the data
  // bounds the picture before anything is allocated.
  const std::size_t needed =
      h.run_length ? (pixels + 127) / 128 * (1 + BytesFor(h.pixel_bits)) : pixels * BytesFor(h.pixel_bits);
  // For uncompressed data this is the one bounds check, and ReadTga's loop depends on it. 640 by
  // 480 pixels of 24 bits need 921600 bytes plain, or at least 2400 packets of 4 bytes in
  // run-length form.
  if (data.size() - h.pixel_offset < needed) Fail(ErrorCode::Truncated, "the pixel data ends early");
  return h;
}

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// Exact scaling of a 5-bit channel to 8 bits, rounded.
std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v * 255 + 15) / 31); }

// A colour stored in the true-colour layout: 15/16 bits are x-5-5-5 little endian, 24/32 bits
// are blue, green, red (and alpha, dropped).
Rgb TrueColor(const std::uint8_t* p, int bits) {
  if (bits <= 16) {
    // The top bit is ignored. Bytes 00 7C read as 0x7C00, which is red 31, and that expands to
    // 255.
    const unsigned v = Le16(p);
    return {Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31)};
  }
  return {p[2], p[1], p[0]};
}

// Holds the header by reference and the bytes as a view, so both must outlive it.
class PixelDecoder {
 public:
  PixelDecoder(std::span<const std::uint8_t> data, const TgaHeader& h) : data_(data), h_(h) {}

  Rgb operator()(const std::uint8_t* p) const {
    switch (h_.image_type & ~8) {
      case 1: {
        // The file stores the map from entry map_first on: with map_first 16, index 20 is the
        // fifth stored entry.
        const int index = (h_.pixel_bits == 8 ? p[0] : Le16(p)) - h_.map_first;
        if (index < 0 || index >= h_.map_length) return {};  // outside the map: black
        return TrueColor(&data_[h_.map_offset + static_cast<std::size_t>(index) * BytesFor(h_.map_entry_bits)],
                         h_.map_entry_bits);
      }
      case 3: return {p[0], p[0], p[0]};  // 16-bit grey carries alpha in its second byte
      default: return TrueColor(p, h_.pixel_bits);
    }
  }

 private:
  std::span<const std::uint8_t> data_;
  const TgaHeader& h_;
};

}  // namespace

Bitmap ReadTga(std::span<const std::uint8_t> data) {
  const TgaHeader h = ParseHeader(data);
  Bitmap out(h.width, h.height, PixelFormat::k24);
  const PixelDecoder decode(data, h);
  const std::size_t bpp = BytesFor(h.pixel_bits);
  const std::size_t total = static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height);
  std::size_t pos = h.pixel_offset;
  std::size_t n = 0;
  // Places pixel n of the file. In a 4 by 3 picture n = 9 is stored row 2, column 1; with rows
  // stored bottom first that is y = 0, and right to left makes it x = 2.
  auto store = [&](const Rgb& c) {
    const int stored_row = static_cast<int>(n / static_cast<std::size_t>(h.width));
    const int stored_col = static_cast<int>(n % static_cast<std::size_t>(h.width));
    const int y = h.top_first ? stored_row : h.height - 1 - stored_row;
    const int x = h.right_to_left ? h.width - 1 - stored_col : stored_col;
    std::uint8_t* d = out.row(y) + 3 * static_cast<std::size_t>(x);
    d[0] = c.b;
    d[1] = c.g;
    d[2] = c.r;
    ++n;
  };
  if (!h.run_length) {
    for (; n < total; pos += bpp) store(decode(&data[pos]));
    return out;
  }
  // Packets may run across row ends; a packet reaching past the image is cut at its end.
  while (n < total) {
    if (pos >= data.size()) Fail(ErrorCode::Truncated, "the run-length data ends early");
    const std::uint8_t packet = data[pos++];
    // The low seven bits hold the count minus one, so 0x83 repeats one pixel 4 times and 0x03
    // announces 4 separate ones.
    const std::size_t count = std::min<std::size_t>((packet & 0x7Fu) + 1u, total - n);
    if (packet & 0x80) {
      // `pos` is at most data.size() here, so the subtraction cannot wrap.
      if (data.size() - pos < bpp) Fail(ErrorCode::Truncated, "the run-length data ends early");
      const Rgb c = decode(&data[pos]);
      pos += bpp;
      for (std::size_t i = 0; i < count; ++i) store(c);
    } else {
      if (data.size() - pos < count * bpp) Fail(ErrorCode::Truncated, "the run-length data ends early");
      for (std::size_t i = 0; i < count; ++i, pos += bpp) store(decode(&data[pos]));
    }
  }
  return out;
}

std::vector<std::uint8_t> WriteTga(const Bitmap& bitmap) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "An empty picture cannot be saved as Targa");
  if (bitmap.width() > 0xFFFF || bitmap.height() > 0xFFFF)
    throw Error(ErrorCode::TooLarge, "Targa files hold at most 65535 by 65535 pixels");
  const Bitmap rgb = bitmap.format() == PixelFormat::k24 ? Bitmap() : bitmap.toRgb24();
  const Bitmap& src = bitmap.format() == PixelFormat::k24 ? bitmap : rgb;
  const std::size_t row_bytes = static_cast<std::size_t>(src.width()) * 3;
  std::vector<std::uint8_t> out(kHeaderSize, 0);
  out.reserve(kHeaderSize + row_bytes * static_cast<std::size_t>(src.height()));
  out[2] = 2;
  // Low byte first: 640 (0x0280) is written as 80 02.
  out[12] = static_cast<std::uint8_t>(src.width());
  out[13] = static_cast<std::uint8_t>(src.width() >> 8);
  out[14] = static_cast<std::uint8_t>(src.height());
  out[15] = static_cast<std::uint8_t>(src.height() >> 8);
  out[16] = 24;
  out[17] = 0;
  // Descriptor 0 means the bottom row comes first. Bitmap rows already hold blue, green, red as
  // Targa wants, so they are copied unchanged and without padding.
  for (int y = src.height() - 1; y >= 0; --y) out.insert(out.end(), src.row(y), src.row(y) + row_bytes);
  return out;
}

}  // namespace vistrel
