// Vistrel - picture viewer and organiser.
#include "formats/gifpng/tool_helpers.h"

#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace vistrel::test {

// Runs outside programs through the shell and turns their text or raw bytes into values a test can
// compare, with pixels held as 0xRRGGBB in row order. RunTool is the base: it joins standard error
// to the output and hands back the raw pclose status, not a decoded exit code. PngCheck parses the
// returned text, MagickPixels takes it as RGB triples, and ToolExists needs just the status.
// ReadPngPixels goes through libpng instead, while BitmapOf and PixelsOf convert between such
// pixel lists and a Bitmap.
std::string RunTool(const std::string& command, int* status) {
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  std::array<char, 4096> buffer;
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  const int rc = ::pclose(pipe);
  if (status) *status = rc;
  return out;
}

bool ToolExists(const std::string& name) {
  int status = 0;
  RunTool("command -v " + name + " >/dev/null", &status);
  return status == 0;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

PngCheckReport PngCheck(const std::string& path) {
  PngCheckReport report;
  int status = 0;
  report.text = RunTool("pngcheck -vvp " + Quoted(path), &status);
  // A zero status is not enough: the closing message must be in the text as well.
  report.ok = status == 0 && report.text.find("No errors detected") != std::string::npos;
  std::istringstream lines(report.text);
  std::string line;
  bool in_filters = false;
  while (std::getline(lines, line)) {
    char name[5] = {};
    std::size_t length = 0;
    unsigned index = 0, r = 0, g = 0, b = 0;
    // The offset is matched but not stored, so a full match counts 2. Four characters and the
    // terminating zero fill `name` exactly. A chunk line also ends a list of row filters.
    if (std::sscanf(line.c_str(), " chunk %4s at offset %*x, length %zu", name, &length) == 2) {
      report.chunks.emplace_back(name, length);
      in_filters = false;
    } else if (std::sscanf(line.c_str(), " %u: (%u,%u,%u)", &index, &r, &g, &b) == 4) {
      report.palette.push_back((r << 16) | (g << 8) | b);
    } else if (line.find(" image, ") != std::string::npos && report.image_line.empty()) {
      report.image_line = line.substr(line.find_first_not_of(' '));
    } else if (line.find("row filters") != std::string::npos) {
      in_filters = true;
    } else if (in_filters) {
      // Cutting at the bracket keeps a trailing count such as "(3 out of 3)" from being read as
      // filters. Reading stops at the first word that is not a number, so a line of plain text
      // adds nothing.
      std::istringstream values(line.substr(0, line.find('(')));
      int value = 0;
      while (values >> value) report.row_filters.push_back(value);
    }
  }
  return report;
}

std::vector<std::uint32_t> ReadPngPixels(const std::string& path, int* width, int* height) {
  png_image image;
  // libpng's simplified API wants the structure zeroed and the version set before reading begins.
  // The format must be chosen before PNG_IMAGE_SIZE, which depends on it.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error(image.message);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) throw std::runtime_error(image.message);
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i + 2 < buffer.size(); i += 3)
    out.push_back((std::uint32_t{buffer[i]} << 16) | (std::uint32_t{buffer[i + 1]} << 8) | buffer[i + 2]);
  return out;
}

std::vector<std::uint32_t> MagickPixels(const std::string& file_and_frame) {
  // The quotes also keep the shell from expanding a frame suffix such as [0].
  const std::string raw = RunTool("convert " + Quoted(file_and_frame) + " -depth 8 rgb:-");
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i + 2 < raw.size(); i += 3)
    out.push_back((std::uint32_t{static_cast<std::uint8_t>(raw[i])} << 16) |
                  (std::uint32_t{static_cast<std::uint8_t>(raw[i + 1])} << 8) | static_cast<std::uint8_t>(raw[i + 2]));
  return out;
}

std::vector<std::uint32_t> PixelsOf(const Bitmap& bitmap) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) out.push_back(bitmap.pixelRgb(x, y));
  return out;
}

Bitmap BitmapOf(int width, int height, const std::vector<std::uint32_t>& rgb) {
  Bitmap bitmap(width, height, PixelFormat::k24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = rgb[static_cast<std::size_t>(y * width + x)];
      // Bytes lie blue, green, red: 0x6432C8 is stored as C8 32 64.
      std::uint8_t* p = bitmap.row(y) + x * 3;
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  return bitmap;
}

}  // namespace vistrel::test
