// Vistrel - picture viewer and organiser.
#include "formats/pgm.h"

#include <limits>
#include <optional>
#include <string_view>

#include "formats/messages.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// One header line: up to a line feed (not included) or the end of the data.
std::string_view NextLine(std::span<const std::uint8_t> data, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < data.size() && data[pos] != '\n') ++pos;
  // The view points into `data` without copying, so it is valid only as long as those bytes are.
  std::string_view line(reinterpret_cast<const char*>(data.data()) + start, pos - start);
  if (pos < data.size()) ++pos;  // skip the line feed
  return line;
}

// A whole-text decimal number with an optional sign; nothing else may stand in the text.
std::optional<int> ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  // The sign is consumed here, so a lone sign leaves no digits and is refused by the next test.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Testing after each digit keeps the accumulator from overflowing however long the text is.
    // The limit applies before the sign, so -2147483648 is refused too.
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

PgmHeader ParsePgmHeader(std::span<const std::uint8_t> data) {
  std::size_t pos = 0;
  // Called only to move `pos` past the first line.
  NextLine(data, pos);
  const std::string_view line = NextLine(data, pos);
  PgmHeader header;
  // Only the first blank separates: "640 480" splits at 3, but a second blank would stay in the
  // height text and make it unreadable.
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return header;
  const std::optional<int> width = ParseDecimal(line.substr(0, blank));
  if (!width) return header;
  header.width = *width;
  if (const std::optional<int> height = ParseDecimal(line.substr(blank + 1))) header.height = *height;
  return header;
}

Bitmap DecodePgm(std::span<const std::uint8_t> data) {
  const PgmHeader h = ParsePgmHeader(data);
  // Signed numbers parse, so negative sizes are stopped here before the unsigned conversions
  // below.
  if (h.width < 1 || h.height < 1) throw Error(ErrorCode::Corrupt, msg::kInvalidImageSize);
  if (h.width > kPgmMaxRowBytes) throw Error(ErrorCode::Unsupported, "PGM rows wider than 65536 bytes are not supported");
  CheckedPixelBufferSize(h.width, h.height, 24);
  const std::size_t width = static_cast<std::size_t>(h.width);
  const std::size_t pixels = width * static_cast<std::size_t>(h.height);
  // Also keeps the subtraction below from wrapping.
  if (pixels > data.size()) throw Error(ErrorCode::Truncated, "The PGM file is shorter than its image");

  Bitmap out(h.width, h.height, PixelFormat::k24);
  // Counting from the end makes the header's length irrelevant: a 40 x 25 image in a 1015-byte
  // file starts at byte 15.
  const std::uint8_t* src = data.data() + (data.size() - pixels);
  for (int y = 0; y < h.height; ++y, src += width) {
    std::uint8_t* dst = out.row(y);
    for (std::size_t x = 0; x < width; ++x) dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = src[x];
  }
  return out;
}

Bitmap ReadPgmFile(const std::string& path) { return DecodePgm(ReadFileBytes(path)); }

}  // namespace vistrel
