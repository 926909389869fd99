// Vistrel - picture viewer and organiser.
// Binary grey maps: the size comes from the second header line, the pixels are the file's last
// width x height bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "formats/bitmap.h"

namespace vistrel {

inline constexpr int kPgmDefaultSize = 100;    // width and height when the size line cannot be read
inline constexpr int kPgmMaxRowBytes = 65536;  // widest row the reader takes

struct PgmHeader {
  int width = kPgmDefaultSize;
  int height = kPgmDefaultSize;
};

// Reads the size from the second line (the first is ignored). The width is the decimal number
// before the first blank, the height the one after it; an unreadable width leaves both at 100,
// an unreadable height leaves the height at 100. Any character other than digits (a carriage
// return, a comment) makes a number unreadable.
PgmHeader ParsePgmHeader(std::span<const std::uint8_t> data);

// Decodes into a new 24-bit bitmap, each byte v becoming the grey (v, v, v). The maximum grey
// value is not read. Throws Error for sizes below 1, rows wider than 65536 bytes, and data
// shorter than width x height bytes (rather than inventing the missing pixels).
Bitmap DecodePgm(std::span<const std::uint8_t> data);

Bitmap ReadPgmFile(const std::string& path);

}  // namespace vistrel
