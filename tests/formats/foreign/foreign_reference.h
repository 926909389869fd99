// Vistrel - picture viewer and organiser.
// The pictures the formats' own decoders make, to judge ours by.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/own/own_test_support.h"
#include "formats/png.h"
#include "support/temp_dir.h"

namespace vistrel::test {

// The PNG a reference tool writes: `argv` with the output name appended (and ImageMagick's
// `magick_ops` applied to it when given). Read as stored: heif-convert copies the file's Exif
// block into an eXIf chunk, whose orientation the tool's pixels already reflect or ignore.
inline Bitmap Reference(std::vector<std::string> argv, const std::vector<std::string>& magick_ops = {}) {
  TempDir dir;
  const std::string png = dir.file("out.png");
  argv.push_back(png);
  const ToolOutput r = RunTool(argv);
  if (r.exit_code != 0) throw std::runtime_error(argv[0] + " failed: " + r.err);
  if (!magick_ops.empty()) {
    std::vector<std::string> convert = {MagickConvert(), png};
    convert.insert(convert.end(), magick_ops.begin(), magick_ops.end());
    convert.push_back(png);
    if (RunTool(convert).exit_code != 0) throw std::runtime_error("convert failed");
  }
  return DecodePng(ReadBytes(png), DecodeOptions{.auto_rotate = false});
}

// Largest difference of any channel, alpha included; -1 when the sizes or depths differ.
inline int MaxDifference(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.bitsPerPixel() != b.bitsPerPixel()) return -1;
  const int n = a.bitsPerPixel() / 8;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int i = 0; i < a.width() * n; ++i) worst = std::max(worst, std::abs(a.row(y)[i] - b.row(y)[i]));
  return worst;
}

}  // namespace vistrel::test
