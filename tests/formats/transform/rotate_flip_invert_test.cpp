// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "formats/bitmap.h"
#include "formats/transform/flip.h"
#include "formats/transform/invert.h"
#include "formats/transform/rotate.h"
#include "formats/transform/transform_messages.h"
#include "util/error.h"

namespace vistrel {
namespace {

// Each pixel's colour encodes its position, so a mapping can be read back from the result.
Bitmap CoordinateBitmap(int w, int h) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Three bytes per pixel, stored blue, green, red, so x lands in blue and y in green. The
      // casts keep only the low 8 bits, so positions stay distinct up to 255; the largest size
      // used here is 100 x 66.
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      // A constant red of 7 keeps every source pixel different from the white and the other
      // background colours the tests pass in.
      p[2] = 7;
    }
  return b;
}

// Must mirror the byte layout of CoordinateBitmap as pixelRgb reports it, red in the high byte:
// SourceAt(5, 3) is 0x070305.
std::uint32_t SourceAt(int x, int y) { return (7u << 16) | (static_cast<std::uint32_t>(y) << 8) | static_cast<std::uint32_t>(x); }
constexpr std::uint32_t kWhite = 0xFFFFFF;

Bitmap Rotated(const Bitmap& src, int angle) {
  Bitmap dst;
  // The centre uses integer division, so an odd size gets a centre half a pixel short of the true
  // middle; OddSizeShiftsByOnePixel depends on that.
  RotateBitmap(src, dst, angle, kWhiteColor, src.width() / 2, src.height() / 2);
  return dst;
}

// Maps backwards: given an output pixel and the source's w and h, sx and sy return the source
// pixel expected there.
struct EvenRotation {
  int angle;
  int (*sx)(int x, int y, int w, int h);
  int (*sy)(int x, int y, int w, int h);
};

TEST(RotateBitmap, EvenSizesAreExactQuarterTurns) {
  const EvenRotation cases[] = {
      {90, [](int, int y, int, int) { return y; }, [](int x, int, int, int h) { return h - 1 - x; }},
      {180, [](int x, int, int w, int) { return w - 1 - x; }, [](int, int y, int, int h) { return h - 1 - y; }},
      {270, [](int, int y, int w, int) { return w - 1 - y; }, [](int x, int, int, int) { return x; }},
  };
  for (const auto& c : cases) {
    for (auto [w, h] : {std::pair{6, 4}, std::pair{2, 8}, std::pair{100, 66}}) {
      const Bitmap out = Rotated(CoordinateBitmap(w, h), c.angle);
      // A quarter turn swaps width and height; a half turn keeps them.
      const bool turned = c.angle != 180;
      ASSERT_EQ(out.width(), turned ? h : w) << c.angle;
      ASSERT_EQ(out.height(), turned ? w : h) << c.angle;
      for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
          ASSERT_EQ(out.pixelRgb(x, y), SourceAt(c.sx(x, y, w, h), c.sy(x, y, w, h)))
              << c.angle << " " << w << "x" << h << " at " << x << "," << y;
    }
  }
}

TEST(RotateBitmap, SixByFourCorners) {
  const Bitmap src = CoordinateBitmap(6, 4);
  // The source's bottom-left pixel arrives at the top left, so positive angles turn clockwise.
  EXPECT_EQ(Rotated(src, 90).pixelRgb(0, 0), SourceAt(0, 3));
  EXPECT_EQ(Rotated(src, 270).pixelRgb(0, 0), SourceAt(5, 0));
  EXPECT_EQ(Rotated(src, 180).pixelRgb(0, 0), SourceAt(5, 3));
}

// With 5 x 3 the centre is (2, 1). An exact 90 degree turn would read source row 2 - x, but the
// shift makes it 1 - x: output column 0 shows row 1, column 1 shows row 0, and column 2 asks for
// row -1 and gets the background. Source row 2 is lost. The half turn loses a row and a column in
// the same way, reading (3 - x, 1 - y).
TEST(RotateBitmap, OddSizeShiftsByOnePixel) {
  const Bitmap src = CoordinateBitmap(5, 3);
  const Bitmap r90 = Rotated(src, 90);
  ASSERT_EQ(r90.width(), 3);
  ASSERT_EQ(r90.height(), 5);
  for (int y = 0; y < 5; ++y) {
    EXPECT_EQ(r90.pixelRgb(2, y), kWhite) << y;
    EXPECT_EQ(r90.pixelRgb(0, y), SourceAt(y, 1)) << y;
    EXPECT_EQ(r90.pixelRgb(1, y), SourceAt(y, 0)) << y;
  }
  const Bitmap r180 = Rotated(src, 180);
  ASSERT_EQ(r180.width(), 5);
  ASSERT_EQ(r180.height(), 3);
  EXPECT_EQ(r180.pixelRgb(0, 0), SourceAt(3, 1));
  for (int y = 0; y < 3; ++y) EXPECT_EQ(r180.pixelRgb(4, y), kWhite);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(r180.pixelRgb(x, 2), kWhite);
}

TEST(RotateBitmap, OnePixelBy90IsBackground) {
  Bitmap src(1, 1, PixelFormat::k24);
  // Black, so that a source pixel surviving the turn can't pass for the background.
  src.row(0)[0] = src.row(0)[1] = src.row(0)[2] = 0;
  Bitmap dst;
  RotateBitmap(src, dst, 90, 0x00332211, 0, 0);
  ASSERT_EQ(dst.width(), 1);
  ASSERT_EQ(dst.height(), 1);
  // Red sits in the colour's low byte.
  EXPECT_EQ(dst.pixelRgb(0, 0), 0x112233u);
}

TEST(RotateBitmap, QuarterTurnFastPathMatchesPerPixelMapping) {
  // The fixed seed gives the same centres on every run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int w = 1; w <= 9; ++w)
    for (int h = 1; h <= 7; ++h)
      for (int angle : {0, 90, 180, 270, -90, 360, 450}) {
        const Bitmap src = CoordinateBitmap(w, h);
        // rng() % 5 gives 0 to 4, which for narrow pictures can lie beyond the right edge.
        const int cx = (angle == 450) ? static_cast<int>(rng() % 5) : w / 2;  // also off-centre
        Bitmap fast, slow;
        RotateBitmap(src, fast, angle, 0x00405060, cx, h / 2);
        detail::RotateBitmapPerPixel(src, slow, angle, 0x00405060, cx, h / 2);
        ASSERT_EQ(fast.width(), slow.width());
        ASSERT_EQ(fast.height(), slow.height());
        for (int y = 0; y < fast.height(); ++y)
          for (int x = 0; x < fast.width(); ++x)
            ASSERT_EQ(fast.pixelRgb(x, y), slow.pixelRgb(x, y))
                << w << "x" << h << " by " << angle << " centre " << cx << " at " << x << "," << y;
        // The pixels have already matched by now, so a failure here comes from what pixelRgb
        // doesn't show.
        ASSERT_EQ(fast, slow) << "row padding changed";
      }
}

TEST(RotateBitmap, OtherAnglesGrowTheCanvas) {
  const Bitmap out = Rotated(CoordinateBitmap(40, 20), 45);
  // At 45 degrees both sides need about (40 + 20) x 0.707 = 42.4 pixels, so the width grows by
  // only about two.
  EXPECT_GT(out.width(), 40);
  EXPECT_GT(out.height(), 20);
  EXPECT_EQ(out.pixelRgb(0, 0), kWhite);  // a corner of the canvas is outside the turned picture
  EXPECT_NE(out.pixelRgb(out.width() / 2, out.height() / 2), kWhite);
}

TEST(RotateBitmap, Failures) {
  Bitmap dst;
  try {
    // Size, angle and centre are all valid here, leaving the pixel format as the only reason to
    // fail.
    RotateBitmap(Bitmap(4, 4, PixelFormat::k8), dst, 90, kWhiteColor, 2, 2);
    FAIL() << "8-bit source accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), msg::kInvalidPixelformat);
  }
  try {
    RotateBitmap(Bitmap(), dst, 90, kWhiteColor, 0, 0);
    FAIL() << "empty source accepted";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), msg::kBadDimension);
  }
}

TEST(FlipBitmap, MirrorsRowsColumnsOrBoth) {
  struct Case {
    bool vertical, horizontal;
  };
  // Odd sizes have a middle row and column that stay where they are.
  for (const auto& [w, h] : {std::pair{3, 2}, std::pair{5, 3}, std::pair{4, 1}}) {
    const Bitmap src = CoordinateBitmap(w, h);
    for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}, Case{false, false}}) {
      Bitmap dst;
      ASSERT_TRUE(FlipBitmap(src, dst, c.vertical, c.horizontal));
      Bitmap in_place = src;
      ASSERT_TRUE(FlipBitmapInPlace(in_place, c.vertical, c.horizontal));
      for (const Bitmap* out : {&dst, &in_place}) {
        ASSERT_EQ(out->width(), w);
        ASSERT_EQ(out->height(), h);
        // The horizontal flag mirrors x and the vertical flag mirrors y; with both false the
        // result must equal the source.
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            EXPECT_EQ(out->pixelRgb(x, y), SourceAt(c.horizontal ? w - 1 - x : x, c.vertical ? h - 1 - y : y))
                << w << "x" << h << " " << c.vertical << c.horizontal << (out == &dst ? " copy" : " in place");
      }
    }
  }
}

TEST(FlipBitmap, RefusesOtherFormatsWithoutTouchingDestination) {
  for (PixelFormat f : {PixelFormat::k32, PixelFormat::k8, PixelFormat::k1}) {
    // Differs in size and format from the refused 4 x 4 source, so an early resize of the
    // destination would show up too.
    Bitmap dst = CoordinateBitmap(2, 2);
    const Bitmap before = dst;
    EXPECT_FALSE(FlipBitmap(Bitmap(4, 4, f), dst, true, true));
    EXPECT_EQ(dst, before);
    Bitmap other(4, 4, f);
    const Bitmap other_before = other;
    EXPECT_FALSE(FlipBitmapInPlace(other, true, true));
    EXPECT_EQ(other, other_before);
  }
}

TEST(InvertBitmap, ComplementsEveryByteAndConvertsTo24) {
  Bitmap b(1, 1, PixelFormat::k24);
  b.row(0)[0] = 0;    // blue
  b.row(0)[1] = 128;  // green
  b.row(0)[2] = 255;  // red
  InvertBitmap(b);
  EXPECT_EQ(b.row(0)[0], 255);
  EXPECT_EQ(b.row(0)[1], 127);
  EXPECT_EQ(b.row(0)[2], 0);

  const Bitmap original = CoordinateBitmap(5, 3);
  Bitmap twice = original;
  InvertBitmap(twice);
  InvertBitmap(twice);
  EXPECT_EQ(twice, original);

  Bitmap grey(3, 1, PixelFormat::k8);
  grey.row(0)[0] = 10;  // the default 8-bit palette is a grey ramp
  InvertBitmap(grey);
  EXPECT_EQ(grey.format(), PixelFormat::k24);
  // Grey 10 becomes 255 - 10 = 245, or 0xF5, in each channel.
  EXPECT_EQ(grey.pixelRgb(0, 0), 0xF5F5F5u);
  // This pixel was never set: black after inversion means a new 8-bit bitmap starts out white.
  EXPECT_EQ(grey.pixelRgb(1, 0), 0u);
}

}  // namespace
}  // namespace vistrel
