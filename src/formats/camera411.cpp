// Vistrel - picture viewer and organiser.
#include "formats/camera411.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "util/file_io.h"

namespace vistrel {

namespace {

// Turns four-luminances-per-colour-pair thumbnail data into 24-bit pixels. The decoder walks
// six-byte groups, Y Y Y Y Cb Cr, with one position that runs on from row to row, and the file
// reader passes it the bytes of an existing file. Colour offsets are rounded once per group, then
// added to each luminance, clamped and stored blue first.
std::uint8_t Clamp255(long v) { return static_cast<std::uint8_t>(std::clamp(v, 0L, 255L)); }

// Ties to even (the default rounding mode), in extended precision.
long RoundExtended(long double v) { return static_cast<long>(std::nearbyint(v)); }

}  // namespace

Bitmap Decode411(std::span<const std::uint8_t> data) {
  Bitmap out(k411Width, k411Height, PixelFormat::k24);
  std::size_t pos = 0;
  for (int y = 0; y < k411Height; ++y) {
    std::uint8_t* row = out.row(y);
    for (int group = 0; group < k411Width / 4; ++group, pos += 6) {
      if (pos + 6 > data.size()) return out;
      const long cb = static_cast<long>(data[pos + 4]) - 128;
      const long cr = static_cast<long>(data[pos + 5]) - 128;
      // With Cb = 128 and Cr = 228, cb is 0 and cr is 100, so the offsets are red 140, green 71,
      // blue 0; a luminance of 200 gives red 340, clamped to 255, green 129 and blue 200.
      const long red_offset = RoundExtended(1.402L * cr);
      const long green_offset = RoundExtended(0.34414L * cb + 0.71414L * cr);
      const long blue_offset = RoundExtended(1.772L * cb);
      for (int i = 0; i < 4; ++i) {
        const long luma = data[pos + static_cast<std::size_t>(i)];
        std::uint8_t* px = row + 3 * (4 * group + i);
        px[0] = Clamp255(luma + blue_offset);
        px[1] = Clamp255(luma - green_offset);
        px[2] = Clamp255(luma + red_offset);
      }
    }
  }
  return out;
}

Bitmap Read411File(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return Bitmap(k411Width, k411Height, PixelFormat::k24);
  return Decode411(ReadFileBytes(path));
}

}  // namespace vistrel
