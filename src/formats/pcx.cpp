// Vistrel - picture viewer and organiser.
#include "formats/pcx.h"

#include <algorithm>

#include "formats/messages.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// Converts between PCX bytes and bitmaps in both directions. For reading, the header is parsed
// first, KindOf reduces it to one pixel layout, and that kind fixes the bitmap's format and
// palette; DecodeRow and PutRow then alternate over one shared row buffer. For writing, EncodePcx
// lays the planes of a row side by side in a line buffer and EncodeRun compresses each plane
// separately. PCX stores red first while bitmap palettes and 24-bit rows start with blue, so both
// directions swap the order.
std::uint16_t Le16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}

// Overwrites two bytes that must already exist in `out`; bits above the lowest 16 are dropped.
void PutLe16(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Palette bytes are kept with 6 bits per component. Version 2 files store the four levels of
// a 2-bit colour as 0..3; they are widened to full levels first.
std::uint8_t ToSixBits(std::uint8_t value, std::uint8_t version) {
  unsigned v = value;
  // The levels 0, 1, 2, 3 become 0, 85, 170, 255, and after the shift 0, 21, 42, 63.
  if (version == 2 && v < 4) v *= 85;
  return static_cast<std::uint8_t>(v >> 2);
}

// Version 3 files carry no usable header palette; this fixed one replaces it (6-bit components).
constexpr std::uint8_t kVersion3Palette[16][3] = {
    {0, 0, 0},    {0, 0, 32},   {0, 32, 0},   {0, 32, 32},  {32, 0, 0},   {32, 0, 32},
    {32, 32, 0},  {42, 42, 42}, {21, 21, 21}, {0, 0, 63},   {0, 63, 0},   {0, 63, 63},
    {63, 0, 0},   {63, 0, 63},  {63, 63, 0},  {63, 63, 63}};

enum class PcxKind { Monochrome, Planar16, Indexed256, Rgb, NotDecoded };

// Depths that ParsePcxHeader accepts can still end as NotDecoded, for example 4 bits with 1 plane
// or 8 bits with 4 planes.
PcxKind KindOf(const PcxHeader& h) {
  if (h.bits_per_pixel == 1 && h.planes == 1) return PcxKind::Monochrome;
  if (h.bits_per_pixel == 1 && h.planes >= 2 && h.planes <= 4) return PcxKind::Planar16;
  if (h.bits_per_pixel == 8 && h.planes == 1) return PcxKind::Indexed256;
  if (h.bits_per_pixel == 8 && h.planes == 3) return PcxKind::Rgb;
  return PcxKind::NotDecoded;
}

// Run-length decoding of one row into `row` (bytes [0, length)). A run that reaches past the
// end of the row is consumed whole and its excess dropped: runs are not carried into the next
// row. Returns false when the data ends before the row is complete.
bool DecodeRow(std::span<const std::uint8_t> data, std::size_t& pos, std::vector<std::uint8_t>& row,
               std::size_t length) {
  std::size_t filled = 0;
  while (filled < length) {
    if (pos >= data.size()) return false;
    const std::uint8_t b = data[pos++];
    // Two set top bits mark a run whose length is in the low six bits, so a literal byte of 0xC0
    // or more has to be written as a run of one.
    if ((b & 0xC0) == 0xC0) {
      if (pos >= data.size()) return false;
      const std::uint8_t value = data[pos++];
      // The fill is clipped but `filled` advances by the full count. With length 10 and 8 bytes
      // filled, a run of 5 writes 2 bytes, leaves `filled` at 13 and ends the row. The caller must
      // supply a row of at least `length` bytes, as its size is not tested here.
      const std::size_t count = std::min<std::size_t>(b & 0x3F, length - filled);
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(filled), count, value);
      filled += b & 0x3F;
    } else {
      row[filled++] = b;
    }
  }
  return true;
}

// Unpacks one decoded row into bitmap row y. The planes lie one after another in `buf`, each
// bytes_per_line long, so plane p starts at p * bpl.
void PutRow(PcxKind kind, const PcxHeader& h, const std::vector<std::uint8_t>& buf, Bitmap& out, int y) {
  const int width = out.width();
  const std::size_t bpl = h.bytes_per_line;
  std::uint8_t* dst = out.row(y);
  auto at = [&buf](std::size_t i) -> std::uint8_t { return i < buf.size() ? buf[i] : 0; };
  switch (kind) {
    case PcxKind::Monochrome:
      // The smaller of the two row sizes is copied: padding in the file is left out, and a short
      // file row leaves the remaining pixels as they were.
      std::copy_n(buf.begin(), std::min<std::size_t>(bpl, (static_cast<std::size_t>(width) + 7) / 8), dst);
      break;
    case PcxKind::Planar16:
      for (int x = 0; x < width; ++x) {
        unsigned index = 0;
        for (unsigned p = 0; p < h.planes; ++p) {
          // Position in bits from the start of the buffer, highest bit first. With bpl 2, plane 1
          // and x 3 it is 19, which is byte 2 shifted right by 4; plane p supplies bit p of the
          // index.
          const std::size_t bit = p * bpl * 8 + static_cast<std::size_t>(x);
          index |= ((at(bit / 8) >> (7 - bit % 8)) & 1u) << p;
        }
        dst[x] = static_cast<std::uint8_t>(index);
      }
      break;
    case PcxKind::Indexed256:
      std::copy_n(buf.begin(), std::min<std::size_t>(bpl, static_cast<std::size_t>(width)), dst);
      break;
    case PcxKind::Rgb:
      for (int x = 0; x < width; ++x) {
        const auto ux = static_cast<std::size_t>(x);
        dst[3 * ux] = at(2 * bpl + ux);
        dst[3 * ux + 1] = at(bpl + ux);
        dst[3 * ux + 2] = at(ux);
      }
      break;
    case PcxKind::NotDecoded:
      break;
  }
}

}  // namespace

PcxHeader ParsePcxHeader(std::span<const std::uint8_t> d) {
  // This test comes first because the fixed offsets below are read without further bounds checks.
  if (d.size() < kPcxHeaderSize) throw Error(ErrorCode::Truncated, kPcxNotPcxFile);
  PcxHeader h;
  h.manufacturer = d[0];
  h.version = d[1];
  h.encoding = d[2];
  h.bits_per_pixel = d[3];
  h.x_min = Le16(d, 4);
  h.y_min = Le16(d, 6);
  h.x_max = Le16(d, 8);
  h.y_max = Le16(d, 10);
  h.h_resolution = Le16(d, 12);
  h.v_resolution = Le16(d, 14);
  std::copy_n(d.begin() + 16, 48, h.palette.begin());
  h.planes = d[65];
  h.bytes_per_line = Le16(d, 66);
  h.palette_info = Le16(d, 68);
  if (h.manufacturer != 10) throw Error(ErrorCode::UnknownFormat, kPcxNotPcxFile);
  switch (h.bits_per_pixel) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: throw Error(ErrorCode::Unsupported, kPcxNotValidFile);
  }
  return h;
}

Bitmap DecodePcx(std::span<const std::uint8_t> data) {
  const PcxHeader h = ParsePcxHeader(data);
  const int width = h.width();
  const int height = h.height();
  // The 16-bit sizes wrap, so x_min 0 with x_max 65535 gives width 0 and is refused here, as is a
  // maximum one below the minimum.
  if (width == 0 || height == 0) throw Error(ErrorCode::Corrupt, msg::kInvalidImageSize);
  CheckedPixelBufferSize(width, height, 24);

  const PcxKind kind = KindOf(h);
  std::uint8_t header_palette[16][3];
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c)
      header_palette[i][c] = h.version == 3 ? kVersion3Palette[i][c] : ToSixBits(h.palette[3 * i + c], h.version);

  // One decoded row covers all planes, so a run may cross from one plane into the next but not
  // into the next row.
  const std::size_t row_length = std::size_t{h.bytes_per_line} * h.planes;
  const std::size_t row_buffer = static_cast<std::size_t>(width) * 4 + 20;
  // This bound is what keeps DecodeRow inside the buffer. A width of 100 allows 420 bytes: three
  // planes of 100 bytes fit, three of 150 do not. Kinds that are not decoded never use the buffer.
  if (kind != PcxKind::NotDecoded && row_length > row_buffer)
    throw Error(ErrorCode::Unsupported, "PCX rows longer than the image width allows are not supported");

  Bitmap out;
  switch (kind) {
    case PcxKind::Monochrome:
      out.reset(width, height, PixelFormat::k1);
      out.palette() = {{0, 0, 0, 0}, {255, 255, 255, 0}};
      break;
    case PcxKind::Planar16:
      out.reset(width, height, PixelFormat::k8);
      out.palette().clear();
      // Six-bit components widen as 4c + 3, so 63 becomes 255 and 0 becomes 3.
      for (const auto& c : header_palette)
        out.palette().push_back({static_cast<std::uint8_t>(4 * c[2] + 3), static_cast<std::uint8_t>(4 * c[1] + 3),
                                 static_cast<std::uint8_t>(4 * c[0] + 3), 0});
      break;
    case PcxKind::Indexed256: {
      // The palette is the last 768 bytes, after a marker byte that is not checked.
      if (data.size() < kPcxHeaderSize + 769) throw Error(ErrorCode::Truncated, "The PCX file ends before its palette");
      // Counting back from the end finds the palette without knowing how long the compressed rows
      // are.
      const std::size_t at = data.size() - 768;
      out.reset(width, height, PixelFormat::k8);
      out.palette().clear();
      for (std::size_t i = 0; i < 256; ++i) {
        // Nothing is added after scaling, unlike the header palette: 63 becomes 252 and 0 stays 0.
        auto comp = [&](std::size_t c) { return static_cast<std::uint8_t>(4 * ToSixBits(data[at + 3 * i + c], h.version)); };
        out.palette().push_back({comp(2), comp(1), comp(0), 0});
      }
      break;
    }
    case PcxKind::Rgb:
    case PcxKind::NotDecoded:
      out.reset(width, height, PixelFormat::k24);
      break;
  }
  if (kind == PcxKind::NotDecoded) return out;

  // Reused for every row; bytes beyond row_length are never written and stay 0.
  std::vector<std::uint8_t> buf(row_buffer, 0);
  std::size_t pos = kPcxHeaderSize;
  for (int y = 0; y < height; ++y) {
    // A row that was only partly decoded is not put into the bitmap either.
    if (!DecodeRow(data, pos, buf, row_length)) break;  // truncated: later rows keep their fill
    PutRow(kind, h, buf, out, y);
  }
  return out;
}

// The assignment runs only after reading and decoding have both succeeded, which is what preserves
// the old bitmap on failure.
void ReadPcxFile(const std::string& path, Bitmap& bitmap) { bitmap = DecodePcx(ReadFileBytes(path)); }

PcxImageType PcxImageTypeFor(PixelFormat format) {
  switch (format) {
    case PixelFormat::k1: return PcxImageType::Monochrome;
    case PixelFormat::k4: return PcxImageType::Colors16;
    case PixelFormat::k8: return PcxImageType::Colors256;
    default: return PcxImageType::TrueColor;
  }
}

namespace {

// A palette component as the writer stores it: reduced to 6 bits, then scaled back to 0..255.
std::uint8_t StoredComponent(std::uint8_t c) { return static_cast<std::uint8_t>((c >> 2) * 255 / 63); }

// Missing entries are filled with a default colour, so exactly 3 * entries bytes are appended. The
// fixed palette positions in the file depend on that.
void AppendPalette(std::vector<std::uint8_t>& out, const std::vector<PaletteColor>& palette, std::size_t entries) {
  for (std::size_t i = 0; i < entries; ++i) {
    const PaletteColor c = i < palette.size() ? palette[i] : PaletteColor{};
    out.push_back(StoredComponent(c.red));
    out.push_back(StoredComponent(c.green));
    out.push_back(StoredComponent(c.blue));
  }
}

// PCX run-length encoding of one plane's bytes; runs stop at 63 and at the end of the plane.
void EncodeRun(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t v = bytes[i];
    std::size_t run = 1;
    while (i + run < length && run < 63 && bytes[i + run] == v) ++run;
    // A lone byte below 0xC0 is written bare; anything else gets a count byte. Three bytes of 0x10
    // become C3 10, and a single 0xC5 becomes C1 C5.
    if (run > 1 || (v & 0xC0) == 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    out.push_back(v);
    i += run;
  }
}

// The weights add up to 1000, so the threshold is scaled instead of dividing: grey 128 gives
// exactly 128000 and is light, grey 127 is dark.
bool IsLight(std::uint32_t rgb) {
  const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return r * 299 + g * 587 + b * 114 >= 128 * 1000;
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const Bitmap& bitmap, PcxImageType type) {
  const int width = bitmap.width();
  const int height = bitmap.height();
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "An empty bitmap cannot be saved as PCX");
  // The width and height themselves are stored in 16-bit fields below, not just the maximum
  // coordinates.
  if (width > 65535 || height > 65535) throw Error(ErrorCode::TooLarge, "The picture is too large for a PCX file");
  unsigned bits = 8, planes = 3;
  std::size_t bpl = static_cast<std::size_t>(width);
  switch (type) {
    case PcxImageType::Monochrome: bits = 1; planes = 1; bpl = (bpl + 7) / 8; break;
    case PcxImageType::Colors16: bits = 1; planes = 4; bpl = (bpl + 7) / 8; break;
    case PcxImageType::Colors256: bits = 8; planes = 1; break;
    case PcxImageType::TrueColor: bits = 8; planes = 3; break;
    default: throw Error(ErrorCode::InvalidArgument, "Unknown PCX image type");
  }
  // The two indexed types read the packed row bytes directly, so the bitmap's format must match.
  // The other two can go through pixelRgb and accept other formats.
  if (type == PcxImageType::Colors16 && bitmap.format() != PixelFormat::k4)
    throw Error(ErrorCode::InvalidArgument, "A 16-colour PCX needs a 4-bit bitmap");
  if (type == PcxImageType::Colors256 && bitmap.format() != PixelFormat::k8)
    throw Error(ErrorCode::InvalidArgument, "A 256-colour PCX needs an 8-bit bitmap");

  std::vector<std::uint8_t> out(kPcxHeaderSize, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = static_cast<std::uint8_t>(bits);
  // The minimum corner stays 0 from the initial fill, so a width of 640 is stored as 639 and
  // PcxHeader::width() returns 640 again.
  PutLe16(out, 8, static_cast<unsigned>(width - 1));
  PutLe16(out, 10, static_cast<unsigned>(height - 1));
  PutLe16(out, 12, static_cast<unsigned>(width));
  PutLe16(out, 14, static_cast<unsigned>(height));
  {
    std::vector<std::uint8_t> pal;
    AppendPalette(pal, bitmap.palette(), 16);
    std::copy(pal.begin(), pal.end(), out.begin() + 16);
  }
  out[65] = static_cast<std::uint8_t>(planes);
  PutLe16(out, 66, static_cast<unsigned>(bpl));
  PutLe16(out, 68, 1);

  std::vector<std::uint8_t> line(bpl * planes);
  for (int y = 0; y < height; ++y) {
    // The 1-bit layouts only OR bits in, so without clearing, set bits of the previous row would
    // remain.
    std::fill(line.begin(), line.end(), std::uint8_t{0});
    const std::uint8_t* src = bitmap.row(y);
    for (int x = 0; x < width; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      switch (type) {
        case PcxImageType::Monochrome:
          if (IsLight(bitmap.pixelRgb(x, y))) line[ux / 8] |= static_cast<std::uint8_t>(0x80u >> (ux % 8));
          break;
        case PcxImageType::Colors16: {
          // The high nibble holds the even, left-hand pixel.
          const unsigned index = (ux & 1) ? (src[ux / 2] & 0x0Fu) : (src[ux / 2] >> 4);
          // Each index bit goes to its own plane: index 5 sets the pixel's bit in planes 0 and 2.
          for (unsigned p = 0; p < 4; ++p)
            if ((index >> p) & 1u) line[p * bpl + ux / 8] |= static_cast<std::uint8_t>(0x80u >> (ux % 8));
          break;
        }
        case PcxImageType::Colors256:
          line[ux] = src[ux];
          break;
        case PcxImageType::TrueColor: {
          const std::uint32_t c = bitmap.format() == PixelFormat::k24
                                      ? (std::uint32_t{src[3 * ux + 2]} << 16) | (std::uint32_t{src[3 * ux + 1]} << 8) | src[3 * ux]
                                      : bitmap.pixelRgb(x, y);
          line[ux] = static_cast<std::uint8_t>(c >> 16);
          line[bpl + ux] = static_cast<std::uint8_t>(c >> 8);
          line[2 * bpl + ux] = static_cast<std::uint8_t>(c);
          break;
        }
      }
    }
    // Encoding plane by plane ends runs at each row's end, which DecodeRow needs because it drops
    // any excess.
    for (unsigned p = 0; p < planes; ++p) EncodeRun(out, line.data() + p * bpl, bpl);
  }
  // The marker and 256 entries follow every type, giving the 769 bytes DecodePcx expects after the
  // rows of an indexed file.
  out.push_back(12);
  AppendPalette(out, bitmap.palette(), 256);
  return out;
}

void WritePcxFile(const std::string& path, const Bitmap& bitmap, PcxImageType type) {
  // Encoding finishes before the writer is called, so a refused bitmap never reaches the file.
  WriteFileAtomically(path, EncodePcx(bitmap, type));
}

}  // namespace vistrel
