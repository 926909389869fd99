// Vistrel - picture viewer and organiser.
#include "formats/transform/downscale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "util/error.h"

namespace vistrel {
namespace {

// The box filter written out directly: the area of each source pixel inside the output pixel's
// rectangle, in floating point.
double ReferenceChannel(const Bitmap& src, int w, int h, int x, int y, int channel) {
  // Source pixels per output pixel on each axis. Going from 7 to 3 gives 2.333, so output pixel 1
  // covers the source from 2.333 to 4.667.
  const double sx = static_cast<double>(src.width()) / w, sy = static_cast<double>(src.height()) / h;
  const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
  double sum = 0;
  // Starts at the source pixel that holds the rectangle's edge. The size bound matters when
  // rounding puts y1 or x1 just past the picture.
  for (int j = static_cast<int>(y0); j < src.height() && j < y1; ++j)
    for (int i = static_cast<int>(x0); i < src.width() && i < x1; ++i) {
      // Overlap of source pixel i with the rectangle. In the 7 to 3 example, pixels 2, 3 and 4
      // count 0.667, 1 and 0.667, which add up to sx.
      const double ox = std::min<double>(i + 1, x1) - std::max<double>(i, x0);
      const double oy = std::min<double>(j + 1, y1) - std::max<double>(j, y0);
      if (ox <= 0 || oy <= 0) continue;
      sum += ox * oy * ((src.pixelRgb(i, j) >> (8 * channel)) & 0xFF);
    }
  return sum / (sx * sy);
}

// The seed fixes the picture, so a failure repeats. The whole stride is filled, including the
// fourth byte of 32-bit pixels.
Bitmap Noise(int w, int h, PixelFormat format, unsigned seed) {
  std::mt19937 random(seed);
  Bitmap b(w, h, format);
  for (int y = 0; y < h; ++y)
    for (std::size_t k = 0; k < b.stride(); ++k) b.row(y)[k] = static_cast<std::uint8_t>(random());
  return b;
}

TEST(DownscaleByArea, MatchesTheAreaWeightedAverageOfEverySourcePixel) {
  struct Case {
    int sw, sh, w, h;
    PixelFormat format;
  };
  // Besides ordinary shrinks, the cases cover a single row, a single column, an unchanged size and
  // one axis that barely shrinks (30 to 29).
  for (const Case& c : {Case{7, 5, 3, 2, PixelFormat::k24}, Case{13, 1, 4, 1, PixelFormat::k24},
                        Case{1, 9, 1, 4, PixelFormat::k24}, Case{100, 37, 33, 10, PixelFormat::k24},
                        Case{64, 48, 64, 48, PixelFormat::k24}, Case{50, 30, 7, 29, PixelFormat::k32},
                        Case{31, 17, 5, 3, PixelFormat::k8}}) {
    SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h);
    const Bitmap src = Noise(c.sw, c.sh, c.format, static_cast<unsigned>(c.sw * 31 + c.h));
    const Bitmap out = DownscaleByArea(src, c.w, c.h);
    ASSERT_EQ(out.width(), c.w);
    ASSERT_EQ(out.height(), c.h);
    ASSERT_EQ(out.format(), PixelFormat::k32);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // Alpha is opaque even for the 32-bit source, whose fourth bytes are noise.
        EXPECT_EQ(out.row(y)[4 * x + 3], 255);
        for (int ch = 0; ch < 3; ++ch) {
          const double want = ReferenceChannel(src, c.w, c.h, x, y, ch);
          const int got = out.row(y)[4 * x + ch];
          // Half a level is what rounding to the nearest integer may cost; the rest absorbs
          // floating-point error in the reference.
          ASSERT_LE(std::abs(got - want), 0.5 + 1e-6) << "pixel " << x << "," << y << " channel " << ch;
        }
      }
  }
}

// A photo-sized picture of one-pixel black and white stripes fitted into a window must come out
// as even grey, not as bands (point sampling gives 0 and 255 alternating at some rhythm).
TEST(DownscaleByArea, OnePixelStripesBecomeEvenGrey) {
  for (const bool vertical : {true, false}) {
    Bitmap stripes(1800, 1200);
    for (int y = 0; y < stripes.height(); ++y)
      for (int x = 0; x < stripes.width(); ++x) {
        const std::uint8_t v = ((vertical ? x : y) % 2) ? 255 : 0;
        for (int ch = 0; ch < 3; ++ch) stripes.row(y)[3 * x + ch] = v;
      }
    const Bitmap out = DownscaleByArea(stripes, 261, 174);  // 6.9:1, as 6000 x 4000 in an 872-pixel area
    double sum = 0, squares = 0;
    int n = 0;
    // Only the middle half of each axis is measured, which leaves the picture's borders out.
    for (int y = out.height() / 4; y < out.height() * 3 / 4; ++y)
      for (int x = out.width() / 4; x < out.width() * 3 / 4; ++x) {
        const double v = out.row(y)[4 * x + 1];
        sum += v;
        squares += v * v;
        ++n;
      }
    const double mean = sum / n;
    // Some spread is right: a box 6.9 pixels wide holds between 3 and 3.9 white stripes, so values
    // run from about 111 to 144. Alternating 0 and 255 would give a deviation near 127.
    const double deviation = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 127.5, 3) << (vertical ? "vertical" : "horizontal");
    EXPECT_LE(deviation, 32) << (vertical ? "vertical" : "horizontal");
  }
}

TEST(DownscaleByArea, KeepsAFlatColourExactlyAndRefusesGrowingOrCancels) {
  Bitmap flat(997, 313);
  for (int y = 0; y < flat.height(); ++y)
    for (int x = 0; x < flat.width(); ++x) {
      flat.row(y)[3 * x] = 10;
      flat.row(y)[3 * x + 1] = 200;
      flat.row(y)[3 * x + 2] = 255;
    }
  // Neither ratio is whole, so boxes cut through source pixels, and their partial weights must
  // still add up to exactly one.
  const Bitmap out = DownscaleByArea(flat, 101, 7);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) ASSERT_EQ(out.pixelRgb(x, y), 0xFFC80Au);

  // One axis growing by a single pixel is enough to be refused, even though the other shrinks.
  EXPECT_THROW(DownscaleByArea(flat, 998, 10), Error);
  EXPECT_THROW(DownscaleByArea(flat, 10, 0), Error);
  // A flag already set gives an empty bitmap, not an exception.
  const std::atomic<bool> cancelled{true};
  EXPECT_TRUE(DownscaleByArea(flat, 10, 10, &cancelled).empty());
}

}  // namespace
}  // namespace vistrel
