// Vistrel - picture viewer and organiser.
#include "formats/tiff.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "formats/messages.h"
#include "formats/photo/photo_finish.h"
#include "util/error.h"
#include "util/file_io.h"
#include "util/little_endian.h"

namespace vistrel {

namespace {

// A file larger than this is not read into memory at once; the strip-wise strategy takes it.
constexpr std::uint64_t kMaxInMemoryFileSize = std::uint64_t{1} << 30;

// Reads little-endian TIFF files into 24-bit bitmaps and writes uncompressed ones. Reading goes
// from the directory to a layout with row size, strip count and palette, and then strip by strip:
// raw bytes are bit-reversed if needed, decompressed, un-differenced and placed row by row. Two
// loaders share these steps, one with the whole file in memory and one reading a strip at a time,
// the second being the fallback of the first. Rows that cannot be obtained produce a notice, while
// a bad directory throws. Later steps index without checks of their own, relying on what the
// directory reader has verified.
enum Tag : std::uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kPlanarConfiguration = 284,
  kPredictor = 317,
  kColorMap = 320,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
  kTileByteCounts = 325,
  kSampleFormat = 339,
  kIccProfile = 34675,
};

// Values of the Compression tag that can be decoded; MakeLayout and OwnTiffReaderTakes both test
// for them.
constexpr std::uint16_t kNoCompression = 1;
constexpr std::uint16_t kLzwCompression = 5;

[[noreturn]] void Corrupt(const std::string& what) { throw Error(ErrorCode::Corrupt, "Damaged TIFF file: " + what); }
[[noreturn]] void NotSupported(const std::string& what) {
  throw Error(ErrorCode::Unsupported, "TIFF images " + what + " are not supported");
}

const char* PhotometricName(std::uint16_t photometric) {
  switch (photometric) {
    case 4: return "transparency mask";
    case 5: return "separated, CMYK";
    case 6: return "YCbCr";
    case 8: return "CIE L*a*b*";
    case 9: return "ICC L*a*b*";
    case 10: return "ITU L*a*b*";
    case 32803: return "colour filter array";
    case 32844: return "LogL";
    case 32845: return "LogLuv";
    case 34892: return "linear raw";
    default: return "unknown";
  }
}

// The reader places single samples of 1, 4 or 8 bits through a palette (white or black is zero,
// or a colour map) and 8-bit RGB samples with an optional fourth one; anything else would come
// out as noise or false colours, so it is refused by name.
void CheckRepresentable(const TiffDirectory& d, bool tiled) {
  if (tiled) NotSupported("stored in tiles");
  // 0 is white-is-zero, 1 black-is-zero, 2 RGB and 3 a colour map; MakeLayout and PlaceRow know no
  // others.
  if (d.photometric > 3)
    NotSupported("with photometric interpretation " + std::to_string(d.photometric) + " (" +
                  PhotometricName(d.photometric) + ")");
  if (d.sample_format == 3) NotSupported("with floating-point samples");
  if (d.bits_per_sample != 1 && d.bits_per_sample != 4 && d.bits_per_sample != 8)
    NotSupported("with " + std::to_string(d.bits_per_sample) + " bits per sample");
  if (d.photometric == 2 && (d.bits_per_sample != 8 || (d.samples_per_pixel != 3 && d.samples_per_pixel != 4)))
    NotSupported("in RGB with " + std::to_string(d.samples_per_pixel) + " samples of " +
                 std::to_string(d.bits_per_sample) + " bits");
  if (d.photometric != 2 && d.samples_per_pixel != 1)
    NotSupported("in grey levels or a colour map with " + std::to_string(d.samples_per_pixel) + " samples per pixel");
}


// Fills `into` completely or throws. A range outside the file counts as damage, a short read
// inside it as an I/O error.
void ReadExactly(TiffSource& source, std::uint64_t offset, std::span<std::uint8_t> into, const char* what) {
  // Written with a subtraction so that a huge offset cannot overflow a sum: in a file of 100
  // bytes, 20 bytes at offset 90 fail because only 10 are left.
  if (offset > source.size() || into.size() > source.size() - offset) Corrupt(std::string(what) + " lies outside the file");
  if (source.read(offset, into) != into.size()) throw Error(ErrorCode::Io, "Cannot read the TIFF file");
}

// A view over bytes the caller keeps alive. A read across the end is cut short, as with a file.
class MemorySource : public TiffSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> data) : data_(data) {}
  std::uint64_t size() const override { return data_.size(); }
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset >= data_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(into.size(), data_.size() - offset);
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
    return n;
  }

 private:
  std::span<const std::uint8_t> data_;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) throw Error(ErrorCode::Io, "Cannot open " + path + ": " + std::strerror(errno));
  return f;
}

// The size of an open regular file; false when it cannot be determined (a pipe, a device).
bool FileSize(std::FILE* f, std::uint64_t& size) {
  struct stat st {};
  if (::fstat(::fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  return true;
}

// Borrows the open file, which must outlive it, and keeps the size it was given. Every read seeks
// first, so calls may come in any order.
class FileSource : public TiffSource {
 public:
  FileSource(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t size() const override { return size_; }
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) ||
        ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
      throw Error(ErrorCode::Io, "Cannot read the TIFF file");
    const std::size_t n = std::fread(into.data(), 1, into.size(), file_);
    if (n < into.size() && std::ferror(file_)) throw Error(ErrorCode::Io, "Cannot read the TIFF file");
    return n;
  }

 private:
  std::FILE* file_;
  std::uint64_t size_;
};

// ---- Directory ------------------------------------------------------------------------------

struct RawEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  // The values themselves when they fit in four bytes, otherwise their offset in the file.
  std::array<std::uint8_t, 4> value;
};

unsigned TypeSize(std::uint16_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;  // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                  // SHORT, SSHORT
    case 4: case 9: return 4;                  // LONG, SLONG
    default: return 0;                         // rationals and others: never needed here
  }
}

// All values of an integer entry, read from the entry itself or from its offset. The total size
// is checked against the file before the values are allocated.
std::vector<std::uint32_t> EntryValues(TiffSource& source, const RawEntry& e) {
  const unsigned size = TypeSize(e.type);
  if (size == 0) Corrupt("tag " + std::to_string(e.tag) + " has an unusable type");
  // 64 bits, because a count near 2^32 times 4 would overflow 32.
  const std::uint64_t total = std::uint64_t{e.count} * size;
  std::vector<std::uint8_t> bytes;
  // Two SHORTs (4 bytes) sit in the entry; three (6 bytes) are found through the offset.
  if (total <= 4) {
    bytes.assign(e.value.begin(), e.value.begin() + static_cast<std::ptrdiff_t>(total));
  } else {
    if (total > source.size()) Corrupt("tag " + std::to_string(e.tag) + " holds more values than the file");
    bytes.resize(static_cast<std::size_t>(total));
    ReadExactly(source, Le32(e.value.data()), bytes, "a tag's values");
  }
  std::vector<std::uint32_t> values(e.count);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::uint8_t* p = bytes.data() + i * size;
    values[i] = size == 1 ? *p : size == 2 ? Le16(p) : Le32(p);
  }
  return values;
}

std::uint32_t FirstValue(TiffSource& source, const RawEntry& e) {
  if (e.count == 0) Corrupt("tag " + std::to_string(e.tag) + " has no value");
  RawEntry first = e;
  first.count = 1;
  // A single value sits in the entry when it fits; otherwise read only the first one.
  if (TypeSize(e.type) * std::uint64_t{e.count} > 4) {
    // BitsPerSample of an RGB file is three SHORTs, 6 bytes, so the entry holds an offset. The
    // first 2 bytes are fetched and put in the copy, which then looks like an entry with one value
    // in place.
    std::array<std::uint8_t, 4> buf{};
    const unsigned size = TypeSize(e.type);
    ReadExactly(source, Le32(e.value.data()), std::span(buf.data(), size), "a tag's value");
    first.value = buf;
  }
  // An unusable type has size 0 and so skips the branch above; EntryValues then rejects it.
  return EntryValues(source, first).front();
}

// Files may store these tags as LONG, so a value is refused for its size, not its type.
std::uint16_t Short(std::uint32_t v, const char* what) {
  if (v > 0xFFFF) Corrupt(std::string(what) + " is out of range");
  return static_cast<std::uint16_t>(v);
}

}  // namespace

// Reads the first directory and throws unless the picture can be laid out from it. The checks
// after the loop need several tags together, so they wait until all entries are in.
TiffDirectory ReadTiffDirectory(TiffSource& source) {
  std::array<std::uint8_t, 8> header{};
  if (source.size() < header.size()) throw Error(ErrorCode::Truncated, "Not a TIFF file");
  ReadExactly(source, 0, header, "the header");
  if (header[0] == 'M' && header[1] == 'M') throw Error(ErrorCode::Unsupported, "Big-endian TIFF files are not supported");
  if (header[0] != 'I' || header[1] != 'I' || Le16(header.data() + 2) != 42) throw Error(ErrorCode::UnknownFormat, "Not a TIFF file");

  const std::uint32_t ifd = Le32(header.data() + 4);
  std::array<std::uint8_t, 2> count_bytes{};
  ReadExactly(source, ifd, count_bytes, "the image directory");
  const std::uint16_t count = Le16(count_bytes.data());
  std::vector<std::uint8_t> table(std::size_t{count} * 12);
  ReadExactly(source, std::uint64_t{ifd} + 2, table, "the image directory");

  TiffDirectory d;
  bool have_width = false, have_height = false, have_rows_per_strip = false, have_offsets = false, tiled = false;
  // Entries may come in any order, and of a repeated tag the last one counts.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = table.data() + i * 12;
    RawEntry e{Le16(p), Le16(p + 2), Le32(p + 4), {p[8], p[9], p[10], p[11]}};
    switch (e.tag) {
      case kImageWidth: d.width = FirstValue(source, e); have_width = true; break;
      case kImageLength: d.height = FirstValue(source, e); have_height = true; break;
      case kBitsPerSample: d.bits_per_sample = Short(FirstValue(source, e), "BitsPerSample"); break;
      case kCompression: d.compression = Short(FirstValue(source, e), "Compression"); break;
      case kPhotometric: d.photometric = Short(FirstValue(source, e), "PhotometricInterpretation"); break;
      case kFillOrder: d.fill_order = Short(FirstValue(source, e), "FillOrder"); break;
      case kOrientation: d.orientation = Short(FirstValue(source, e), "Orientation"); break;
      case kSamplesPerPixel: d.samples_per_pixel = Short(FirstValue(source, e), "SamplesPerPixel"); break;
      case kRowsPerStrip: d.rows_per_strip = FirstValue(source, e); have_rows_per_strip = true; break;
      case kPlanarConfiguration: d.planar_configuration = Short(FirstValue(source, e), "PlanarConfiguration"); break;
      case kPredictor: d.predictor = Short(FirstValue(source, e), "Predictor"); break;
      case kStripOffsets: d.strip_offsets = EntryValues(source, e); have_offsets = true; break;
      case kStripByteCounts: d.strip_byte_counts = EntryValues(source, e); break;
      case kColorMap: {
        const std::vector<std::uint32_t> v = EntryValues(source, e);
        d.color_map.resize(v.size());
        for (std::size_t k = 0; k < v.size(); ++k) d.color_map[k] = static_cast<std::uint16_t>(v[k]);
        break;
      }
      case kSampleFormat: d.sample_format = Short(FirstValue(source, e), "SampleFormat"); break;
      case kIccProfile:
        // Bytes (UNDEFINED or BYTE); a profile that does not fit the file is left out, not fatal.
        if ((e.type == 7 || e.type == 1) && e.count > 4 && e.count <= source.size() &&
            Le32(e.value.data()) <= source.size() - e.count) {
          d.icc.resize(e.count);
          ReadExactly(source, Le32(e.value.data()), d.icc, "the colour profile");
        }
        break;
      // Only noted here; CheckRepresentable refuses the file afterwards.
      case kTileWidth: case kTileLength: case kTileOffsets: case kTileByteCounts: tiled = true; break;
      default: break;
    }
  }

  if (!have_width || !have_height) Corrupt("the image size is missing");
  if (d.width == 0 || d.height == 0 || d.width > static_cast<std::uint32_t>(std::numeric_limits<int>::max()) ||
      d.height > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
    throw Error(ErrorCode::Corrupt, msg::kInvalidImageSize);
  CheckedPixelBufferSize(static_cast<int>(d.width), static_cast<int>(d.height), 24);
  CheckRepresentable(d, tiled);

  switch (d.depth()) {
    case 1: case 4: case 8: case 24: case 32: break;
    default: throw Error(ErrorCode::Unsupported, "TIFF images of " + std::to_string(d.depth()) + " bits per pixel are not supported");
  }
  if (d.photometric == 3) {
    if (d.depth() > 8) Corrupt("a colour map needs 8 bits per pixel or fewer");
    // The map holds three runs of 1 << depth values: 48 at 4 bits, 768 at 8. MakeLayout indexes it
    // without a further check.
    if (d.color_map.size() < 3u * (1u << d.depth())) Corrupt("the colour map is missing or too short");
  }
  if (!have_offsets || d.strip_offsets.empty()) Corrupt("the strip offsets are missing");
  if (!d.strip_byte_counts.empty() && d.strip_byte_counts.size() != d.strip_offsets.size())
    Corrupt("strip offsets and byte counts disagree");
  // StripLength subtracts these offsets from the file size and would wrap without this. An offset
  // equal to the size passes and yields an empty strip.
  for (const std::uint32_t offset : d.strip_offsets)
    if (offset > source.size()) Corrupt("a strip lies outside the file");
  // A missing or oversized value means one strip for the whole picture. The cut also keeps the
  // strip arithmetic small.
  if (!have_rows_per_strip || d.rows_per_strip > d.height) d.rows_per_strip = d.height;
  if (d.rows_per_strip == 0) Corrupt("RowsPerStrip is 0");
  return d;
}

namespace {

// ---- LZW -------------------------------------------------------------------------------------

constexpr unsigned kLzwClear = 256;
constexpr unsigned kLzwEnd = 257;
// Codes 0 to 255 are single bytes and the next two are control codes, so strings start here.
constexpr unsigned kLzwFirstFree = 258;
constexpr unsigned kLzwMaxCodes = 4096;

// TIFF LZW (most significant bit first, code width growing one code early). Decodes into `out`
// until the end code, the end of the input, a damaged code or a full output; returns the number
// of bytes written. The code table has a fixed 4096 entries.
//
// Every string of the table already stands somewhere in the output: a new entry is the previous
// string followed by the first byte of the current one, and those bytes were just written one
// after the other. So an entry is only an offset and a length into `out`, and emitting a code is
// a copy instead of a walk along a chain of prefixes.
std::size_t DecodeLzw(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  struct Entry {
    std::size_t offset;
    std::size_t length;
  };
  // Left uninitialised: entries are read from 258 to just below `next`, and those have been
  // written by then.
  std::array<Entry, kLzwMaxCodes> table;

  std::size_t in_pos = 0, out_pos = 0;
  // Used bits are not cleared but drop out at the top. At most 19 are pending, 11 left over plus a
  // new byte, so 32 bits suffice.
  std::uint32_t bits = 0;
  unsigned bit_count = 0, width = 9, next = kLzwFirstFree;
  bool have_prev = false;
  Entry prev{0, 0};  // where the previous code's string was written

  // Writes the string of `code` at out_pos, dropping what does not fit; returns where it went.
  auto emit = [&](unsigned code) {
    // The full length is recorded even if the copy is cut, but then the output is full and the
    // main loop ends.
    const Entry written{out_pos, code < 256 ? 1 : table[code].length};
    const std::size_t n = std::min(written.length, out.size() - out_pos);
    std::uint8_t* dst = out.data() + out_pos;
    if (code < 256) {
      if (n) *dst = static_cast<std::uint8_t>(code);
    } else {
      const std::uint8_t* src = out.data() + table[code].offset;
      // Short strings are the most frequent; a plain loop beats a call to memcpy for them. It also
      // suits the one overlapping case, a string that ends with its own first byte.
      if (n > 16 && src + n <= dst) {
        std::memcpy(dst, src, n);
      } else {
        for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
      }
    }
    out_pos += n;
    return written;
  };

  while (out_pos < out.size()) {
    while (bit_count < width) {
      if (in_pos >= in.size()) return out_pos;
      bits = (bits << 8) | in[in_pos++];
      bit_count += 8;
    }
    // Takes the oldest `width` of the pending bits. Bytes 80 0B (hex) give 16 bits; shifted by 7
    // they are 256, the clear code, and 7 bits remain for the next one.
    const unsigned code = (bits >> (bit_count - width)) & ((1u << width) - 1);
    bit_count -= width;

    if (code == kLzwEnd) break;
    // The entries need no wiping, since resetting `next` puts them out of reach.
    if (code == kLzwClear) {
      width = 9;
      next = kLzwFirstFree;
      have_prev = false;
      continue;
    }
    if (!have_prev) {
      if (code > 255) break;  // a string code before any string is known
      prev = emit(code);
      have_prev = true;
      continue;
    }
    // A code equal to `next` is legal: it names the string that is about to be defined.
    if (code > next || (code == next && next >= kLzwMaxCodes)) break;  // damaged: a code not yet defined
    // The entry must exist before emit runs. The previous string ends exactly at out_pos, so its
    // length plus one takes in the first byte emit is about to write. After byte A at offset 0,
    // code 258 becomes offset 0, length 2; copying forwards gives A, A, and the output is AAA. A
    // full table of 4096 stays as it is until a clear code.
    if (next < kLzwMaxCodes) table[next++] = {prev.offset, prev.length + 1};
    prev = emit(code);
    // The width grows one code early: it becomes 10 bits once `next` is 511, not 512. It stops at
    // 12, the width of the largest code, 4095.
    if (next >= (1u << width) - 1 && width < 12) ++width;
  }
  return out_pos;
}

// ---- Rows ------------------------------------------------------------------------------------

struct Layout {
  int width = 0;
  int height = 0;
  int depth = 0;
  // Size of a row in the file, rounded up to whole bytes, not of a bitmap row.
  std::size_t row_bytes = 0;
  std::uint32_t rows_per_strip = 0;
  std::size_t strips = 0;  // strips that hold rows of the image
  bool decodable = false;
  std::array<std::array<std::uint8_t, 3>, 256> palette{};  // blue, green, red
};

Layout MakeLayout(const TiffDirectory& d) {
  Layout l;
  l.width = static_cast<int>(d.width);
  l.height = static_cast<int>(d.height);
  l.depth = static_cast<int>(d.depth());  // checked to be 1 to 32 when the directory was read
  l.row_bytes = (static_cast<std::size_t>(d.width) * static_cast<std::size_t>(l.depth) + 7) / 8;
  l.rows_per_strip = d.rows_per_strip;
  // Rounded up: 100 rows at 32 per strip need 4 strips. Surplus offsets are ignored, and with too
  // few the lower rows stay undecoded.
  const std::size_t needed = (std::size_t{d.height} + d.rows_per_strip - 1) / d.rows_per_strip;
  l.strips = std::min(needed, d.strip_offsets.size());
  // Other compressions and separate colour planes give no rows.
  l.decodable = (d.compression == kNoCompression || d.compression == kLzwCompression) &&
                (d.planar_configuration == 1 || d.samples_per_pixel == 1);
  if (l.depth <= 8) {
    const unsigned entries = 1u << l.depth;
    for (unsigned i = 0; i < entries; ++i) {
      if (d.photometric == 3) {
        // The file keeps all reds, then all greens, then all blues, as 16-bit values whose high
        // byte is used; at 8 bits the blue of entry i is value 512 + i.
        l.palette[i] = {static_cast<std::uint8_t>(d.color_map[2 * entries + i] >> 8),
                        static_cast<std::uint8_t>(d.color_map[entries + i] >> 8),
                        static_cast<std::uint8_t>(d.color_map[i] >> 8)};
      } else {
        // Spreads the levels over 0 to 255: at 4 bits, 5 becomes 5 * 255 / 15 = 85.
        auto grey = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        if (d.photometric == 0) grey = static_cast<std::uint8_t>(255 - grey);
        l.palette[i] = {grey, grey, grey};
      }
    }
  }
  return l;
}

// The last strip may be shorter: of 100 rows at 32 per strip, strip 3 starts at row 96 and has 4.
// `strip` must be below l.strips or the subtraction wraps.
std::uint32_t RowsInStrip(const Layout& l, std::size_t strip) {
  const std::uint64_t first = std::uint64_t{strip} * l.rows_per_strip;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(l.rows_per_strip, static_cast<std::uint64_t>(l.height) - first));
}

void PlaceRow(const Layout& l, const std::uint8_t* src, Bitmap& out, int y) {
  std::uint8_t* dst = out.row(y);
  const auto put = [&](int x, const std::array<std::uint8_t, 3>& c) { std::copy(c.begin(), c.end(), dst + 3 * x); };
  // In packed rows the leftmost pixel lies in the high bits: x = 0 is bit 7 at depth 1 and the
  // upper nibble at depth 4.
  switch (l.depth) {
    case 1:
      for (int x = 0; x < l.width; ++x) put(x, l.palette[(src[x >> 3] >> (7 - (x & 7))) & 1]);
      break;
    case 4:
      for (int x = 0; x < l.width; ++x) put(x, l.palette[(x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)]);
      break;
    case 8:
      for (int x = 0; x < l.width; ++x) put(x, l.palette[src[x]]);
      break;
    default: {
      // 3 or 4 bytes; a fourth sample is stepped over. The order changes from red, green, blue to
      // the bitmap's blue, green, red.
      const int step = l.depth / 8;
      for (int x = 0; x < l.width; ++x, src += step) {
        dst[3 * x] = src[2];
        dst[3 * x + 1] = src[1];
        dst[3 * x + 2] = src[0];
      }
      break;
    }
  }
}

// Horizontal differencing is undone per byte for 8-bit rows and per sample for 24- and 32-bit.
void UndoPredictor(const Layout& l, std::uint8_t* rows, std::size_t count) {
  if (l.depth != 8 && l.depth != 24 && l.depth != 32) return;
  const std::size_t step = static_cast<std::size_t>(l.depth) / 8;
  for (std::size_t r = 0; r < count; ++r) {
    std::uint8_t* row = rows + r * l.row_bytes;
    // Left to right, so the value added is already restored; sums wrap at 256. At depth 8, stored
    // 10, 5, 255 become 10, 15, 14.
    for (std::size_t i = step; i < l.row_bytes; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - step]);
  }
}

std::array<std::uint8_t, 256> MakeBitReversal() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned r = 0;
    for (unsigned b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
    t[i] = static_cast<std::uint8_t>(r);
  }
  return t;
}

// Fill order 2 stores the bits of each byte least significant first.
void ReverseBits(std::span<std::uint8_t> bytes) {
  static const std::array<std::uint8_t, 256> table = MakeBitReversal();
  for (std::uint8_t& b : bytes) b = table[b];
}

// The bytes of a strip that the file really holds: its byte count (or the rest of the file when
// no counts are given), cut at the end of the file.
std::size_t StripLength(const TiffDirectory& d, std::size_t strip, std::uint64_t file_size) {
  const std::uint64_t offset = d.strip_offsets[strip];
  const std::uint64_t rest = file_size - offset;  // offsets were checked against the size
  const std::uint64_t count = d.strip_byte_counts.empty() ? rest : d.strip_byte_counts[strip];
  return static_cast<std::size_t>(std::min(count, rest));
}

// Decodes one strip's raw bytes into `rows` (RowsInStrip x row_bytes); returns the whole rows got.
std::uint32_t DecodeStrip(const TiffDirectory& d, const Layout& l, std::span<const std::uint8_t> raw,
                          std::span<std::uint8_t> rows) {
  // `raw` views bytes that must not change, so the reversal works on a copy, which has to live as
  // long as `raw` points to it.
  std::vector<std::uint8_t> reversed;
  if (d.fill_order == 2) {
    reversed.assign(raw.begin(), raw.end());
    ReverseBits(reversed);
    raw = reversed;
  }
  std::size_t got = 0;
  if (d.compression == kLzwCompression) {
    got = DecodeLzw(raw, rows);
  } else {
    got = std::min(raw.size(), rows.size());
    std::copy_n(raw.begin(), got, rows.begin());
  }
  // A row that is only partly there is dropped; the caller counts whole rows to see whether any
  // are missing.
  const std::size_t whole = got / l.row_bytes;
  // The predictor is honoured together with LZW alone. It needs decompressed rows and has to be
  // undone before they are placed.
  if (d.compression == kLzwCompression && d.predictor == 2) UndoPredictor(l, rows.data(), whole);
  return static_cast<std::uint32_t>(whole);
}

TiffLoadResult StartResult(const Layout& l) {
  TiffLoadResult r;
  r.bitmap.reset(l.width, l.height, PixelFormat::k24);
  return r;
}

// Missing rows lead to a notice, not an exception; this covers files whose compression is not
// decoded, where no row is placed. Orientation and profile go to FinishPhoto last, once the rows
// are in.
void FinishResult(TiffLoadResult& r, std::uint64_t rows_placed, int height, const TiffDirectory& d,
                  const DecodeOptions& options) {
  if (rows_placed < static_cast<std::uint64_t>(height)) r.notices.push_back({kTiffReadFailedTitle, kTiffReadFailedText});
  PhotoInfo info;
  info.orientation = d.orientation;
  info.icc = d.icc;
  r.bitmap = FinishPhoto(std::move(r.bitmap), info, options);
}

// Stands in for files whose size cannot be determined, such as pipes: one pixel and no notice.
TiffLoadResult EmptyResult() {
  TiffLoadResult r;
  r.bitmap.reset(1, 1, PixelFormat::k24);
  return r;
}

}  // namespace

// `data` may be shorter than `file_size`, the length the file claimed; that adds a notice and
// decoding goes on with what is there.
TiffLoadResult DecodeTiffInMemory(std::span<const std::uint8_t> data, std::uint64_t file_size,
                                  const DecodeOptions& options) {
  std::vector<TiffNotice> early;
  if (data.size() < file_size) early.push_back({kTiffNotQuiteReadTitle, kTiffNotQuiteReadText});
  MemorySource source(data);
  const TiffDirectory d = ReadTiffDirectory(source);
  const Layout l = MakeLayout(d);
  TiffLoadResult r = StartResult(l);
  r.notices = std::move(early);

  std::uint64_t placed = 0;
  if (l.decodable) {
    // Strips are decoded straight from the file's bytes into one strip-sized buffer, whose whole
    // rows are placed at once: the buffer stays in cache and no image-sized copy is made.
    std::vector<std::uint8_t> rows;
    for (std::size_t s = 0; s < l.strips; ++s) {
      // Bytes left from the previous strip may remain in the buffer, but DecodeStrip's count
      // limits the placing to rows it has filled.
      rows.resize(RowsInStrip(l, s) * l.row_bytes);
      const std::span<const std::uint8_t> raw = data.subspan(d.strip_offsets[s], StripLength(d, s, data.size()));
      const std::uint32_t got = DecodeStrip(d, l, raw, rows);
      const std::size_t first = s * std::size_t{l.rows_per_strip};
      for (std::uint32_t k = 0; k < got; ++k) PlaceRow(l, rows.data() + k * l.row_bytes, r.bitmap, static_cast<int>(first + k));
      placed += got;
    }
  }
  FinishResult(r, placed, l.height, d, options);
  return r;
}

// Follows the same steps as DecodeTiffInMemory but holds one strip's raw bytes at a time. The two
// loops should be changed together.
TiffLoadResult DecodeTiffStripWise(TiffSource& source, const DecodeOptions& options) {
  const TiffDirectory d = ReadTiffDirectory(source);
  const Layout l = MakeLayout(d);
  TiffLoadResult r = StartResult(l);

  std::uint64_t placed = 0;
  if (l.decodable) {
    std::vector<std::uint8_t> raw, rows;
    for (std::size_t s = 0; s < l.strips; ++s) {
      raw.resize(StripLength(d, s, source.size()));
      raw.resize(source.read(d.strip_offsets[s], raw));
      rows.assign(RowsInStrip(l, s) * l.row_bytes, 0);
      const std::uint32_t got = DecodeStrip(d, l, raw, rows);
      const std::size_t first = s * std::size_t{l.rows_per_strip};
      for (std::uint32_t k = 0; k < got; ++k) PlaceRow(l, rows.data() + k * l.row_bytes, r.bitmap, static_cast<int>(first + k));
      placed += got;
    }
  }
  FinishResult(r, placed, l.height, d, options);
  return r;
}

TiffLoadResult LoadTiffInMemory(const std::string& path, const DecodeOptions& options) {
  const FilePtr f = OpenForReading(path);
  std::uint64_t size = 0;
  if (!FileSize(f.get(), size)) return EmptyResult();
  if (size > kMaxInMemoryFileSize) throw Error(ErrorCode::TooLarge, "The TIFF file is too large to read at once");
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  const std::size_t n = std::fread(data.data(), 1, data.size(), f.get());
  if (n < data.size() && std::ferror(f.get())) throw Error(ErrorCode::Io, "Cannot read " + path);
  data.resize(n);
  // The size found at the start is passed along, so a file that ended early during reading gets
  // its notice.
  return DecodeTiffInMemory(data, size, options);
}

TiffLoadResult LoadTiffStripWise(const std::string& path, const DecodeOptions& options) {
  const FilePtr f = OpenForReading(path);
  std::uint64_t size = 0;
  if (!FileSize(f.get(), size)) return EmptyResult();
  FileSource source(f.get(), size);
  return DecodeTiffStripWise(source, options);
}

// Any Error from the first way leads to the second, not just the size limit. A damaged file is
// therefore parsed twice, and the caller sees the second error. Other exceptions, such as
// std::bad_alloc, pass through.
TiffLoadResult LoadTiff(const std::string& path, const DecodeOptions& options) {
  try {
    return LoadTiffInMemory(path, options);
  } catch (const Error&) {
    return LoadTiffStripWise(path, options);
  }
}

// ---- Writer ----------------------------------------------------------------------------------

namespace {

// Header, entry count, 14 entries of 12 bytes and the link to a next directory. Another entry
// changes this value and the 14 written in EncodeTiff.
constexpr std::uint32_t kDataOffset = 182;  // 8 + 2 + 14 * 12 + 4
// A target, not a limit: a longer row gets a strip of its own.
constexpr std::size_t kMaxStripBytes = 32768;

enum : std::uint16_t { kShort = 3, kLong = 4 };

// Adds 12 bytes in either case. A SHORT takes the first two bytes of the value field and zeros
// fill the rest.
void PutEntry(std::vector<std::uint8_t>& out, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
  Put16(out, tag);
  Put16(out, type);
  Put32(out, count);
  if (type == kShort) {
    Put16(out, value);
    Put16(out, 0);
  } else {
    Put32(out, value);
  }
}

unsigned Luma(std::uint32_t rgb) {
  const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // The weights add up to 1000 and 500 rounds, so white stays 255 and pure red gives 76.
  return (r * 299 + g * 587 + b * 114 + 500) / 1000;
}

}  // namespace

std::vector<std::uint8_t> EncodeTiff(const Bitmap& bitmap) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "An empty bitmap cannot be saved as TIFF");
  const int width = bitmap.width(), height = bitmap.height();
  unsigned bits = 8, samples = 3, photometric = 2;
  switch (bitmap.format()) {
    case PixelFormat::k1: bits = 1; samples = 1; photometric = 0; break;
    case PixelFormat::k4: bits = 4; samples = 1; photometric = 1; break;
    case PixelFormat::k8: bits = 8; samples = 1; photometric = 1; break;
    default: break;  // 15, 16, 24 and 32 bits: 8-bit RGB samples
  }
  const std::size_t row_bytes = (static_cast<std::size_t>(width) * bits * samples + 7) / 8;
  // A 1000-pixel RGB row has 3000 bytes, so a strip gets 10 rows; 95 rows then make 10 strips.
  const std::size_t rows_per_strip = std::max<std::size_t>(1, kMaxStripBytes / row_bytes);
  const std::size_t strips = (static_cast<std::size_t>(height) + rows_per_strip - 1) / rows_per_strip;
  // With several strips an offset and a count of 4 bytes each come first: 10 strips move the
  // pixels to 182 + 80 = 262. For a single strip both fit in their entries.
  const std::uint64_t data_start = kDataOffset + (strips > 1 ? 8 * std::uint64_t{strips} : 0);
  const std::uint64_t total = data_start + row_bytes * static_cast<std::uint64_t>(height);
  // Offsets in the file have 32 bits, and the narrowing to 32 bits below relies on this test.
  if (total > std::numeric_limits<std::uint32_t>::max()) throw Error(ErrorCode::TooLarge, "The picture is too large for a TIFF file");

  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  out.push_back('I');
  out.push_back('I');
  Put16(out, 42);
  Put32(out, 8);
  Put16(out, 14);
  auto strip_bytes = [&](std::size_t s) {
    const std::size_t rows = std::min(rows_per_strip, static_cast<std::size_t>(height) - s * rows_per_strip);
    return static_cast<std::uint32_t>(rows * row_bytes);
  };
  const auto n = static_cast<std::uint32_t>(strips);
  // Tags have to stand in ascending order, as TIFF demands.
  PutEntry(out, 254, kLong, 1, 0);
  PutEntry(out, 256, kLong, 1, static_cast<std::uint32_t>(width));
  PutEntry(out, 257, kLong, 1, static_cast<std::uint32_t>(height));
  PutEntry(out, 258, kShort, 1, bits);
  PutEntry(out, 259, kShort, 1, 1);
  PutEntry(out, 262, kShort, 1, photometric);
  PutEntry(out, 266, kShort, 1, 1);
  PutEntry(out, 273, kLong, n, kDataOffset);  // the data itself, or the offset array
  PutEntry(out, 274, kShort, 1, 1);
  PutEntry(out, 277, kShort, 1, samples);
  PutEntry(out, 278, kLong, 1, static_cast<std::uint32_t>(rows_per_strip));
  // The counts follow the n offsets of 4 bytes, at 222 for 10 strips; a single count is stored
  // directly.
  PutEntry(out, 279, kLong, n, strips > 1 ? kDataOffset + 4 * n : strip_bytes(0));
  PutEntry(out, 284, kShort, 1, 1);
  PutEntry(out, 317, kShort, 1, 1);
  Put32(out, 0);
  if (strips > 1) {
    for (std::size_t s = 0; s < strips; ++s) Put32(out, data_start + s * rows_per_strip * row_bytes);
    for (std::size_t s = 0; s < strips; ++s) Put32(out, strip_bytes(s));
  }

  std::vector<std::uint8_t> line(row_bytes);
  for (int y = 0; y < height; ++y) {
    // The 1-bit and 4-bit cases OR their pixels in, so the previous row must be cleared.
    std::fill(line.begin(), line.end(), std::uint8_t{0});
    const std::uint8_t* src = bitmap.row(y);
    for (int x = 0; x < width; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      switch (bitmap.format()) {
        case PixelFormat::k1:  // white is zero: a set bit is a dark pixel
          if (Luma(bitmap.pixelRgb(x, y)) < 128) line[ux / 8] |= static_cast<std::uint8_t>(0x80u >> (ux % 8));
          break;
        case PixelFormat::k4:
          // Scales 0 to 255 down to 0 to 15 with rounding, so 128 gives (1920 + 127) / 255 = 8;
          // even x takes the upper nibble.
          line[ux / 2] |= static_cast<std::uint8_t>(((Luma(bitmap.pixelRgb(x, y)) * 15 + 127) / 255) << ((ux & 1) ? 0 : 4));
          break;
        case PixelFormat::k8:
          line[ux] = static_cast<std::uint8_t>(Luma(bitmap.pixelRgb(x, y)));
          break;
        case PixelFormat::k24:
          line[3 * ux] = src[3 * ux + 2];
          line[3 * ux + 1] = src[3 * ux + 1];
          line[3 * ux + 2] = src[3 * ux];
          break;
        default: {
          const std::uint32_t c = bitmap.pixelRgb(x, y);
          line[3 * ux] = static_cast<std::uint8_t>(c >> 16);
          line[3 * ux + 1] = static_cast<std::uint8_t>(c >> 8);
          line[3 * ux + 2] = static_cast<std::uint8_t>(c);
          break;
        }
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// The file is encoded in full before writing starts, so a refused bitmap leaves `path` untouched.
void WriteTiffFile(const std::string& path, const Bitmap& bitmap) { WriteFileAtomically(path, EncodeTiff(bitmap)); }

// Looks at the directory alone and decodes no pixels. Damaged files still count as taken; of the
// errors, just Unsupported gives false. The test on compression and planes must agree with the one
// behind Layout::decodable.
bool OwnTiffReaderTakes(std::span<const std::uint8_t> data) {
  MemorySource source(data);
  try {
    const TiffDirectory d = ReadTiffDirectory(source);
    const bool decodes = d.compression == kNoCompression || d.compression == kLzwCompression;
    return decodes && (d.planar_configuration == 1 || d.samples_per_pixel == 1);
  } catch (const Error& e) {
    return e.code() != ErrorCode::Unsupported;
  }
}

}  // namespace vistrel
