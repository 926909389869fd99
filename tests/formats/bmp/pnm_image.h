// Vistrel - picture viewer and organiser.
// Test helpers: expected pictures in netpbm form and the independent tools that read ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel::test {

// A decoded P4/P5/P6 picture, colours as 0xRRGGBB (P4: 1 is black, as netpbm has it).
struct PnmImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
};

PnmImage ReadPnm(const std::string& path);

// Empty when every pixel matches; else names the first differing pixel. `bits` compares only the
// top bits of each channel, for files that store fewer bits than 8.
std::string FirstDifference(const Bitmap& actual, const PnmImage& expected, int bits = 8);

// True when the named program can be found on the PATH.
bool HaveTool(const std::string& name);
// Runs a shell command line made of fixed text and paths in a test's own folder; true on exit 0.
bool Run(const std::string& command);

}  // namespace vistrel::test
