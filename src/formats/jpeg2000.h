// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

enum class Jpeg2000Container {
  Jp2,        // JP2 file (".jp2")
  CodeStream  // raw JPEG 2000 code stream (".jpc")
};

// Encodes a 24-bit copy of the bitmap with OpenJPEG: three 8-bit sRGB components, one quality
// layer, the reversible 5/3 wavelet with the colour transform, so the pixels survive unchanged.
// Failures of the codec throw Error(Codec).
std::vector<std::uint8_t> EncodeJpeg2000(const Bitmap& bitmap, Jpeg2000Container container);

}  // namespace vistrel
