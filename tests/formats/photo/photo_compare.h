// Vistrel - picture viewer and organiser.
// Comparing decoded photos with their expected pictures, and making JPEG files with EXIF blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel::test {

// The mean and largest difference of the colour samples (blue, green, red) of two pictures of
// the same size; a size mismatch fails the test.
struct SampleDifference {
  double mean = 0;
  int largest = 0;
};

inline SampleDifference CompareSamples(const Bitmap& got, const Bitmap& expected) {
  SampleDifference d;
  EXPECT_EQ(got.width(), expected.width());
  EXPECT_EQ(got.height(), expected.height());
  if (got.width() != expected.width() || got.height() != expected.height() || got.empty()) {
    d.mean = d.largest = 1000;
    return d;
  }
  double sum = 0;
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x) {
      const std::uint32_t a = got.pixelRgb(x, y), b = expected.pixelRgb(x, y);
      for (int shift : {0, 8, 16}) {
        const int diff = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        sum += diff;
        d.largest = std::max(d.largest, diff);
      }
    }
  d.mean = sum / (3.0 * got.width() * got.height());
  return d;
}

// An EXIF block ("Exif\0\0" and a TIFF structure) whose IFD0 holds one Orientation entry of the
// given type and value, in either byte order.
inline std::vector<std::uint8_t> ExifBlock(std::uint32_t value, bool big_endian = false, std::uint16_t type = 3,
                                           std::uint32_t count = 1) {
  std::vector<std::uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](std::uint16_t v) {
    if (big_endian) b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    else b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  };
  auto u32 = [&](std::uint32_t v) {
    if (big_endian) { u16(static_cast<std::uint16_t>(v >> 16)); u16(static_cast<std::uint16_t>(v)); }
    else { u16(static_cast<std::uint16_t>(v)); u16(static_cast<std::uint16_t>(v >> 16)); }
  };
  b.push_back(big_endian ? 'M' : 'I');
  b.push_back(big_endian ? 'M' : 'I');
  u16(42);
  u32(8);
  u16(1);  // one entry
  u16(274);
  u16(type);
  u32(count);
  if (type == 3) { u16(static_cast<std::uint16_t>(value)); u16(0); }
  else u32(value);
  u32(0);  // no next directory
  return b;
}

// A JPEG file with a marker segment inserted right after SOI.
inline std::vector<std::uint8_t> WithSegment(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker,
                                             const std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  const std::size_t length = body.size() + 2;
  out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace vistrel::test
