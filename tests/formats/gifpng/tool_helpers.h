// Vistrel - picture viewer and organiser.
// Runs the independent readers (pngcheck, giflib tools, ImageMagick, OpenJPEG tools) on files we wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel::test {

// Standard output of a command (standard error joined); `status` gets the exit status.
std::string RunTool(const std::string& command, int* status = nullptr);
bool ToolExists(const std::string& name);
std::string Quoted(const std::string& path);

// What `pngcheck -vvp` reports about a file.
struct PngCheckReport {
  bool ok = false;
  std::string image_line;                                   // "3 x 1 image, 2-bit palette, non-interlaced"
  std::vector<std::pair<std::string, std::size_t>> chunks;  // name, data length
  std::vector<std::uint32_t> palette;                       // 0xRRGGBB
  std::vector<int> row_filters;
  std::string text;
};
PngCheckReport PngCheck(const std::string& path);

// Pixels as 0xRRGGBB, row by row, read by libpng.
std::vector<std::uint32_t> ReadPngPixels(const std::string& path, int* width, int* height);
// Pixels of one GIF frame as ImageMagick renders it.
std::vector<std::uint32_t> MagickPixels(const std::string& file_and_frame);

std::vector<std::uint32_t> PixelsOf(const Bitmap& bitmap);
Bitmap BitmapOf(int width, int height, const std::vector<std::uint32_t>& rgb);

}  // namespace vistrel::test
