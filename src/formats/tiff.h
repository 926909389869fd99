// Vistrel - picture viewer and organiser.
// TIFF: a reader for the first image of little-endian files (no compression or LZW; 1, 4, 8,
// 24 and 32 bits per pixel) with two strategies, and a writer of uncompressed single-image files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/decode_options.h"

namespace vistrel {

// Notices the reader hands back with a usable (possibly partly filled) bitmap.
inline constexpr const char* kTiffNotQuiteReadTitle = "Error!";
inline constexpr const char* kTiffNotQuiteReadText = "File not quite readed";
inline constexpr const char* kTiffReadFailedTitle = "Error";
inline constexpr const char* kTiffReadFailedText = "Picture reading failed!";

struct TiffNotice {
  std::string title;
  std::string text;
  friend bool operator==(const TiffNotice&, const TiffNotice&) = default;
};

// The picture (always 24 bits per pixel) and what the user should be told about it.
struct TiffLoadResult {
  Bitmap bitmap;
  std::vector<TiffNotice> notices;
};

// The first image directory, parsed and validated against the file before anything is allocated.
struct TiffDirectory {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bits_per_sample = 1;
  std::uint16_t samples_per_pixel = 1;
  std::uint16_t compression = 1;
  std::uint16_t photometric = 1;
  std::uint16_t fill_order = 1;
  std::uint16_t orientation = 1;
  std::uint16_t planar_configuration = 1;
  std::uint16_t predictor = 1;
  std::uint16_t sample_format = 1;  // 1 unsigned integers, 2 signed, 3 floating point
  std::uint32_t rows_per_strip = 0;  // limited to the height
  std::vector<std::uint32_t> strip_offsets;
  std::vector<std::uint32_t> strip_byte_counts;  // empty when the file gives none
  std::vector<std::uint16_t> color_map;          // red, then green, then blue entries
  std::vector<std::uint8_t> icc;                 // tag 34675, the embedded ICC profile

  // Computed wide: both factors come from the file and their product can pass an int.
  long depth() const { return long{bits_per_sample} * samples_per_pixel; }
};

// Random access to a file's bytes, for the strip-wise strategy.
class TiffSource {
 public:
  virtual ~TiffSource() = default;
  virtual std::uint64_t size() const = 0;
  // Reads up to into.size() bytes at offset; returns how many were read (fewer only at the end).
  virtual std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// Parses the header and first directory. Throws Error for a file that is not TIFF, big-endian
// files, any offset, count or size that does not fit the file, and, naming what it is, an image
// the reader cannot represent: tiles, photometric interpretations other than 0 to 3 (CMYK,
// YCbCr, ...), floating-point samples, samples of other than 1, 4 or 8 bits, RGB with other than three or four samples,
// grey or colour-mapped pixels with more than one sample.
TiffDirectory ReadTiffDirectory(TiffSource& source);

// True when this reader takes the file: it reads it, or refuses it as damaged (its own messages
// then stand). False for a well-formed file it cannot represent, which libtiff reads instead.
bool OwnTiffReaderTakes(std::span<const std::uint8_t> data);

// Both strategies hand back the picture as it is meant to be seen: colours converted to sRGB
// through an embedded ICC profile (tag 34675) and turned upright by the Orientation tag (274)
// unless `options` say no.
//
// In-memory strategy on bytes already read. `file_size` is what the file claimed to hold; fewer
// bytes in `data` add the "File not quite readed" notice and decoding goes on with what there is.
// LZW strips are all decoded into one buffer before the rows are placed.
TiffLoadResult DecodeTiffInMemory(std::span<const std::uint8_t> data, std::uint64_t file_size,
                                  const DecodeOptions& options = {});

// Strip-wise strategy: each strip is read at its offset, decoded and placed in turn.
TiffLoadResult DecodeTiffStripWise(TiffSource& source, const DecodeOptions& options = {});

// The two strategies on a file. When the file's size cannot be determined the result is a
// white 1 x 1 bitmap and no error. Errors of opening or reading the file throw Error(Io).
TiffLoadResult LoadTiffInMemory(const std::string& path, const DecodeOptions& options = {});
TiffLoadResult LoadTiffStripWise(const std::string& path, const DecodeOptions& options = {});

// The viewer's TIFF load: in-memory first; when that throws Error, strip-wise.
TiffLoadResult LoadTiff(const std::string& path, const DecodeOptions& options = {});

// Encodes an uncompressed little-endian TIFF: one directory of 14 entries at offset 8, data (or
// the strip offset and byte count arrays) at 182, strips of whole rows of at most 32768 bytes.
// 1-bit bitmaps are written as white-is-zero bilevel, 4- and 8-bit ones as the grey levels of
// their palette colours, 16-bit and deeper ones as 8-bit RGB.
std::vector<std::uint8_t> EncodeTiff(const Bitmap& bitmap);

void WriteTiffFile(const std::string& path, const Bitmap& bitmap);

}  // namespace vistrel
