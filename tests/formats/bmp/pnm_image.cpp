// Vistrel - picture viewer and organiser.
#include "pnm_image.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "support/temp_dir.h"

namespace vistrel::test {

namespace {

// Reads the next header number, skipping white space and comments.
int HeaderNumber(const std::vector<std::uint8_t>& d, std::size_t& pos) {
  // White space and comments may alternate any number of times. A comment is skipped up to its
  // newline, which the next turn then takes as white space.
  while (pos < d.size()) {
    if (d[pos] == '#') {
      while (pos < d.size() && d[pos] != '\n') ++pos;
    } else if (std::isspace(d[pos])) {
      ++pos;
    } else {
      break;
    }
  }
  int v = 0;
  // Tells a missing number from a real 0, which would both leave v at zero.
  bool any = false;
  while (pos < d.size() && std::isdigit(d[pos])) {
    v = v * 10 + (d[pos++] - '0');
    any = true;
  }
  if (!any) throw std::runtime_error("bad netpbm header");
  return v;
}

}  // namespace

// Loads a binary netpbm file and brings each sample to 0..255. A bad header, an unsupported kind
// or a raster that is too short throws, the last through the checked at() calls.
PnmImage ReadPnm(const std::string& path) {
  const std::vector<std::uint8_t> d = ReadBytes(path);
  if (d.size() < 2 || d[0] != 'P') throw std::runtime_error("not a netpbm file: " + path);
  const char kind = static_cast<char>(d[1]);
  std::size_t pos = 2;
  PnmImage img;
  img.width = HeaderNumber(d, pos);
  img.height = HeaderNumber(d, pos);
  // Bitmaps of kind P4 have no maximum value in their header, so reading one would eat raster
  // bytes.
  const int maxval = kind == '4' ? 1 : HeaderNumber(d, pos);
  // Exactly one byte is skipped, because the first raster byte may itself look like white space.
  ++pos;  // the single white-space byte before the raster
  const std::size_t n = static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height);
  // Rounds to nearest. With a maximum of 31, sample 10 gives (2550 + 15) / 31 = 82.
  auto scale = [maxval](unsigned v) { return static_cast<std::uint32_t>((v * 255 + maxval / 2) / maxval); };
  img.rgb.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t r = 0, g = 0, b = 0;
    if (kind == '6') {
      r = scale(d.at(pos + 3 * i));
      g = scale(d.at(pos + 3 * i + 1));
      b = scale(d.at(pos + 3 * i + 2));
    } else if (kind == '5') {
      r = g = b = scale(d.at(pos + i));
    } else if (kind == '4') {
      // Each P4 row is padded to a whole byte, so 13 pixels take 2 bytes, and the leftmost pixel
      // is the highest bit.
      const std::size_t row_bytes = (static_cast<std::size_t>(img.width) + 7) / 8;
      const std::size_t x = i % static_cast<std::size_t>(img.width), y = i / static_cast<std::size_t>(img.width);
      const bool black = (d.at(pos + y * row_bytes + x / 8) >> (7 - x % 8)) & 1;
      r = g = b = black ? 0 : 255;
    } else {
      throw std::runtime_error("unsupported netpbm kind in " + path);
    }
    img.rgb[i] = (r << 16) | (g << 8) | b;
  }
  return img;
}

std::string FirstDifference(const Bitmap& actual, const PnmImage& expected, int bits) {
  std::ostringstream out;
  if (actual.width() != expected.width || actual.height() != expected.height) {
    out << "size " << actual.width() << "x" << actual.height() << ", expected " << expected.width << "x"
        << expected.height;
    return out.str();
  }
  // Keeps the top bits of a channel. For 5 bits, 0xFF shifted by 3 and cut to a byte is 0xF8, and
  // the mask repeats it for all three channels.
  const std::uint32_t keep = (0xFFu << (8 - bits)) & 0xFFu;
  const std::uint32_t mask = (keep << 16) | (keep << 8) | keep;
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const std::uint32_t a = actual.pixelRgb(x, y), e = expected.at(x, y);
      if ((a & mask) != (e & mask)) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d,%d) is #%06X, expected #%06X", x, y, a, e);
        return text;
      }
    }
  return {};
}

bool HaveTool(const std::string& name) { return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0; }

// The parentheses make the silencing apply to the whole command line, while a redirection inside
// it, such as a tool writing its picture to a file, still takes effect.
bool Run(const std::string& command) { return std::system(("( " + command + " ) >/dev/null 2>&1").c_str()) == 0; }

}  // namespace vistrel::test
