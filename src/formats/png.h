// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bitmap.h"
#include "formats/decode_options.h"

namespace vistrel {

inline constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool HasPngSignature(std::span<const std::uint8_t> data);

// Decodes a PNG file as the sRGB samples it holds:
//  - an embedded ICC profile (iCCP) converts the colours to sRGB (perceptual intent), from the
//    16-bit samples where the file has them; a profile that does not fit is ignored;
//  - otherwise 16-bit samples are scaled to 8 bits (round(v * 255 / 65535)), never taken as
//    linear light, and a file without gAMA or sRGB chunk is sRGB; a gAMA chunk of another gamma
//    is corrected to sRGB;
//  - an eXIf chunk's orientation turns the picture upright, unless `options` say no;
//  - interlaced (Adam7) files are put together row by row;
//  - a picture with an alpha channel or a tRNS chunk comes back as 32 bits, blue, green, red and
//    straight (not premultiplied) alpha, for the caller to compose over its own background;
//    any other picture as 24 bits.
// Damaged or truncated files throw Error(Codec) with libpng's message.
Bitmap DecodePng(std::span<const std::uint8_t> data, const DecodeOptions& options = {});

}  // namespace vistrel
