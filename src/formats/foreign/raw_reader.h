// Vistrel - picture viewer and organiser.
// Camera RAW files (DNG, CR2, CR3, NEF, ARW, RAF, ORF, RW2, PEF, SRW and the rest LibRaw knows)
// through LibRaw: the embedded preview the camera wrote, and the picture developed from the
// sensor data (camera white balance, sRGB, 8 bits, LibRaw's default demosaic). Both come out
// turned as the camera was held.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/bitmap.h"

namespace vistrel {

struct RawInfo {
  std::string format;  // "DNG", "Canon RAW", ...: the name the error texts use
  int width = 0;       // the developed picture as shown, after the camera's turn
  int height = 0;
  int flip = 0;             // LibRaw's orientation code (0, 3, 5, 6; bits: 1 mirror, 2 upside down, 4 swap)
  int preview_width = 0;    // the embedded preview as stored, 0 when there is none
  int preview_height = 0;
};

// The header. Throws Error ("Camera RAW: ...", or "<format>: ...") for what LibRaw cannot open or
// a picture past the pixel limit.
RawInfo ReadRawInfo(std::span<const std::uint8_t> data);

// The embedded preview (a JPEG decoded by the program's own decoder, or a bitmap), 24 bits,
// turned as the picture is. Throws Error when there is none or it cannot be read.
Bitmap DecodeRawPreview(std::span<const std::uint8_t> data);

// The developed picture, 24 bits.
Bitmap DecodeRaw(std::span<const std::uint8_t> data);

// At most max_width x max_height with the picture's proportions: the embedded preview when it is
// at least half the picture fitted into the box, even a box larger than the picture (callers ask
// for twice what they need, or accept a quick frame enlarged); else the development, at half
// size when that is still as large as the box. Shrunk into the box, never enlarged.
Bitmap DecodeRawReduced(std::span<const std::uint8_t> data, int max_width, int max_height);

// dcraw's orientation codes applied to a 24-bit bitmap: bit 4 exchanges rows and columns, then
// bit 2 turns the rows upside down and bit 1 mirrors them left to right.
Bitmap FlippedAsLibRaw(const Bitmap& source, int flip);

}  // namespace vistrel
