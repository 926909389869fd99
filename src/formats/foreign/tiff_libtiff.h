// Vistrel - picture viewer and organiser.
// TIFF through libtiff: every form the program's own TIFF reader refuses by name (compressions
// other than none and LZW, big-endian files, tiles, separate planes, 16-bit samples, CMYK,
// YCbCr, ...). The own reader keeps the files it reads.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/decode_options.h"
#include "formats/tiff.h"  // OwnTiffReaderTakes

namespace vistrel {

struct LibtiffPicture {
  Bitmap bitmap;       // 24 bits, or 32 bits (blue, green, red, straight alpha) when the file has alpha
  int page_count = 1;  // image directories in the file; only the first is decoded
};

// Decodes the first page. The size is checked against the pixel limit before anything is
// decoded; 16-bit samples are reduced to 8 bits by rounding. Like the own reader's pictures it
// comes out in sRGB (an embedded ICC profile converted) and upright by tag 274 unless the options
// keep the stored orientation. Throws Error whose message starts with "TIFF: " and names the reason.
LibtiffPicture DecodeTiffWithLibtiff(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

}  // namespace vistrel
