// Vistrel - picture viewer and organiser.
#include "formats/metafile/metafile_writer.h"

#include <cmath>
#include <limits>

#include "formats/metafile/wmf_file.h"
#include "util/error.h"

namespace vistrel {

namespace {

// Builds WMF and EMF files in memory by appending little-endian fields in file order. Both writers
// refuse an empty picture, convert it to a 24-bit bitmap header plus rows, and work out the record
// sizes before writing, since early fields already state them. The order of the append calls is
// the file layout, so adding or moving a field also means changing the size constants and offsets.
class ByteWriter {
 public:
  void u16(std::uint32_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
  void bytes(const std::vector<std::uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
  std::size_t size() const { return out_.size(); }
  std::vector<std::uint8_t>& data() { return out_; }
  void patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  }

 private:
  // Emits the low n bytes, lowest first, and drops the rest: 0x12345 through u16 becomes 45 23.
  // Callers must check ranges beforehand.
  void put(std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  std::vector<std::uint8_t> out_;
};

constexpr std::uint32_t kSrcCopy = 0x00CC0020;

// BITMAPINFOHEADER (40 bytes) and bottom-up 24-bit rows of the bitmap.
struct Dib {
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> bits;
};

Dib MakeDib24(const Bitmap& source) {
  const Bitmap bitmap = source.format() == PixelFormat::k24 ? source : source.toRgb24();
  Dib dib;
  ByteWriter h;
  h.u32(40);
  h.i32(bitmap.width());
  h.i32(bitmap.height());
  h.u16(1);
  h.u16(24);
  h.u32(0);  // BI_RGB
  h.u32(static_cast<std::uint32_t>(bitmap.byteCount()));
  h.i32(3780);  // 96 dpi in pixels per metre
  h.i32(3780);
  h.u32(0);
  h.u32(0);
  // The buffer is moved out, so h must not be used after this.
  dib.header = std::move(h.data());
  // Same row layout as the bitmap (BGR, padded to 4 bytes), only bottom row first.
  dib.bits.reserve(bitmap.byteCount());
  // The positive height in the header declares bottom-up rows. Whole strides are copied, padding
  // included, so the bits must match the 4-byte row alignment the format expects.
  for (int y = bitmap.height() - 1; y >= 0; --y)
    dib.bits.insert(dib.bits.end(), bitmap.row(y), bitmap.row(y) + bitmap.stride());
  return dib;
}

// Runs first in both writers; a zero width would otherwise give the EMF an inclusive right edge of
// -1.
void CheckWritable(const Bitmap& bitmap) {
  if (bitmap.empty()) throw Error(ErrorCode::InvalidArgument, "An empty picture cannot be saved as a metafile");
}

}  // namespace

std::vector<std::uint8_t> WriteWmfImage(const Bitmap& bitmap) {
  CheckWritable(bitmap);
  // Width and height go through u16 in the bounding box, the window extent and both stretch
  // rectangles, so this one check covers all of them.
  if (bitmap.width() > 32767 || bitmap.height() > 32767)
    throw Error(ErrorCode::TooLarge, "The picture is too large for a Windows metafile");
  const Dib dib = MakeDib24(bitmap);
  const auto w = static_cast<std::uint32_t>(bitmap.width());
  const auto h = static_cast<std::uint32_t>(bitmap.height());

  ByteWriter out;
  out.u32(kPlaceableWmfKey);
  out.u16(0);  // handle
  out.u16(0);  // left, top, right, bottom
  out.u16(0);
  out.u16(w);
  out.u16(h);
  out.u16(96);
  out.u32(0);
  // The argument is evaluated before the append, so the checksum covers just the 20 bytes written
  // so far. It has to stay directly after them.
  out.u16(PlaceableChecksum(out.data()));

  const std::size_t dib_bytes = dib.header.size() + dib.bits.size();
  // Counted in 16-bit words: 6 bytes of size and function, 4 of raster operation, nine 16-bit
  // parameters, then the bitmap. A 2x2 picture has 8-byte rows, so this is (28 + 40 + 16) / 2 =
  // 42.
  const std::size_t stretch_words = (6 + 4 + 2 * 9 + dib_bytes) / 2;
  if (stretch_words > std::numeric_limits<std::uint32_t>::max() / 2)
    throw Error(ErrorCode::TooLarge, "The picture is too large for a Windows metafile");
  // Header, two window records, stretch record and end record; the 22-byte placeable header is not
  // counted. The 2x2 picture gives 64 words.
  const std::size_t total_words = 9 + 5 + 5 + stretch_words + 3;

  out.u16(1);       // memory metafile
  out.u16(9);       // header words
  out.u16(0x0300);  // version
  out.u32(static_cast<std::uint32_t>(total_words));
  out.u16(0);  // no objects
  // This field holds the largest record's size. The stretch record is at least 36 words even for
  // one pixel, against 5 for the window records.
  out.u32(static_cast<std::uint32_t>(stretch_words));
  out.u16(0);

  out.u32(5);  // META_SETWINDOWORG y, x
  out.u16(0x020B);
  out.u16(0);
  out.u16(0);
  out.u32(5);  // META_SETWINDOWEXT height, width
  out.u16(0x020C);
  out.u16(h);
  out.u16(w);

  out.u32(static_cast<std::uint32_t>(stretch_words));
  out.u16(0x0F43);  // META_STRETCHDIB
  out.u32(kSrcCopy);
  out.u16(0);  // DIB_RGB_COLORS
  // Source and destination have the same size, so the picture maps one to one onto the window
  // extent.
  out.u16(h);  // source height, width, y, x
  out.u16(w);
  out.u16(0);
  out.u16(0);
  out.u16(h);  // destination height, width, y, x
  out.u16(w);
  out.u16(0);
  out.u16(0);
  out.bytes(dib.header);
  out.bytes(dib.bits);

  out.u32(3);  // META_EOF
  out.u16(0);
  return std::move(out.data());
}

std::vector<std::uint8_t> WriteEmfImage(const Bitmap& bitmap) {
  CheckWritable(bitmap);
  const Dib dib = MakeDib24(bitmap);
  const std::int32_t w = bitmap.width();
  const std::int32_t h = bitmap.height();
  constexpr std::uint32_t kHeaderSize = 88;
  // Bytes from the record's start to the bitmap header: twenty 32-bit fields, including type and
  // size.
  constexpr std::uint32_t kStretchFixed = 80;
  // The fixed part, the 40-byte header and the padded rows are each multiples of 4, as EMF record
  // sizes must be. A 2x2 picture gives 80 + 40 + 16 = 136, and a total of 88 + 136 + 20 = 244.
  const std::size_t stretch_size = kStretchFixed + dib.header.size() + dib.bits.size();
  const std::size_t total = kHeaderSize + stretch_size + 20;
  if (total > std::numeric_limits<std::uint32_t>::max())
    throw Error(ErrorCode::TooLarge, "The picture is too large for an enhanced metafile");

  // A reference device of exactly 96 pixels per inch: 1920 pixels in 508 mm, 960 in 254 mm.
  const auto frame = [](std::int32_t pixels) {
    // 96 pixels make 2540 units, or 25.4 mm; a single pixel rounds from 26.46 to 26.
    return static_cast<std::int32_t>(std::nearbyint(static_cast<double>(pixels) * 2540.0 / 96.0));
  };
  ByteWriter out;
  out.u32(1);  // EMR_HEADER
  out.u32(kHeaderSize);
  out.i32(0);  // bounds, inclusive device pixels
  out.i32(0);
  // Inclusive edges: a picture 100 pixels wide ends at 99.
  out.i32(w - 1);
  out.i32(h - 1);
  out.i32(0);  // frame, 0.01 mm
  out.i32(0);
  out.i32(frame(w));
  out.i32(frame(h));
  out.u32(0x464D4520);
  out.u32(0x10000);
  out.u32(static_cast<std::uint32_t>(total));
  out.u32(3);  // records
  out.u16(1);  // handles (index 0 is reserved)
  out.u16(0);
  out.u32(0);  // description
  out.u32(0);
  out.u32(0);  // palette entries
  out.i32(1920);
  out.i32(960);
  out.i32(508);
  out.i32(254);

  out.u32(81);  // EMR_STRETCHDIBITS
  out.u32(static_cast<std::uint32_t>(stretch_size));
  out.i32(0);
  out.i32(0);
  out.i32(w - 1);
  out.i32(h - 1);
  out.i32(0);  // destination x, y
  out.i32(0);
  out.i32(0);  // source x, y, width, height
  out.i32(0);
  out.i32(w);
  out.i32(h);
  // Offsets count from the start of this record, not the file: the header is at 80 and the bits at
  // 120.
  out.u32(kStretchFixed);
  out.u32(static_cast<std::uint32_t>(dib.header.size()));
  out.u32(static_cast<std::uint32_t>(kStretchFixed + dib.header.size()));
  out.u32(static_cast<std::uint32_t>(dib.bits.size()));
  out.u32(0);  // DIB_RGB_COLORS
  out.u32(kSrcCopy);
  // The destination size comes last in this record, apart from the destination position above.
  out.i32(w);
  out.i32(h);
  out.bytes(dib.header);
  out.bytes(dib.bits);

  out.u32(14);  // EMR_EOF
  out.u32(20);
  out.u32(0);
  out.u32(16);
  // The end record repeats its own size as its last word, so both 20s must change together.
  out.u32(20);
  return std::move(out.data());
}

}  // namespace vistrel
