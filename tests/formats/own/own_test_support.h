// Vistrel - picture viewer and organiser.
// Helpers for the own-reader tests: an independent Netpbm parser for expected pixels, pixel
// comparison, and running the external reference tools without a shell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel::test {

// Reads a binary Netpbm file (P4, P5 or P6 with maxval 255) into a 24-bit bitmap.
Bitmap ReadNetpbm(const std::string& path);

// "" when both have the same size and colours; otherwise names the first difference.
std::string FirstDifference(const Bitmap& actual, const Bitmap& expected);

// Applies f to every pixel colour (0x00RRGGBB) of a copy.
Bitmap MapColours(const Bitmap& source, const std::function<std::uint32_t(std::uint32_t)>& f);

// True when the program is on the PATH.
bool ToolAvailable(const std::string& program);

struct ToolOutput {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs a program with its arguments (no shell) and collects its output.
ToolOutput RunTool(const std::vector<std::string>& argv);

// The reference ImageMagick binary (the real one, not a wrapper on the PATH).
std::string MagickConvert();

// Decodes a file with ImageMagick into a 24-bit bitmap of the given size (rgb:- output).
Bitmap DecodeWithMagick(const std::string& path, int width, int height);

}  // namespace vistrel::test
