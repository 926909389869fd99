// Vistrel - picture viewer and organiser.
// The eight orientations on a small picture whose every pixel is distinct, against the mapping
// the EXIF standard gives; band-wise placement against the whole; the row finisher's threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "formats/photo/orientation.h"
#include "formats/photo/orientation_loops.h"
#include "formats/photo/photo_finish.h"

namespace vistrel {
namespace {

void SetRgb(Bitmap& b, int x, int y, std::uint32_t rgb) {
  const int bytes = b.format() == PixelFormat::k32 ? 4 : 3;
  std::uint8_t* p = b.row(y) + static_cast<std::size_t>(x) * bytes;
  p[0] = static_cast<std::uint8_t>(rgb);
  p[1] = static_cast<std::uint8_t>(rgb >> 8);
  p[2] = static_cast<std::uint8_t>(rgb >> 16);
  if (bytes == 4) p[3] = 255;
}

// Pixel (x, y) of a w x h picture holds the colour x + 16 * y (+ 1 so none is black).
Bitmap Numbered(int w, int h, PixelFormat format = PixelFormat::k24) {
  Bitmap b(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetRgb(b, x, y, static_cast<std::uint32_t>(1 + x + 16 * y) * 0x010101u);
  return b;
}

// Where the stored pixel (x, y) is seen in the upright picture (EXIF 2.3, tag 274; the upright
// picture is what a viewer shows: 6 needs a quarter turn clockwise, 8 one counter-clockwise).
std::pair<int, int> Upright(int o, int x, int y, int w, int h) {
  switch (o) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {h - 1 - y, x};
    case 7: return {h - 1 - y, w - 1 - x};
    case 8: return {y, w - 1 - x};
    default: return {x, y};
  }
}

TEST(Orientation, EveryValueMovesEveryPixelWhereTheStandardSays) {
  for (PixelFormat format : {PixelFormat::k24, PixelFormat::k32}) {
    const Bitmap stored = Numbered(5, 3, format);
    for (int o = 1; o <= 8; ++o) {
      const Bitmap up = ApplyOrientation(stored, o);
      ASSERT_EQ(up.format(), format);
      ASSERT_EQ(up.width(), OrientationSwapsSides(o) ? 3 : 5) << o;
      ASSERT_EQ(up.height(), OrientationSwapsSides(o) ? 5 : 3) << o;
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
          const auto [ux, uy] = Upright(o, x, y, 5, 3);
          EXPECT_EQ(up.pixelRgb(ux, uy), stored.pixelRgb(x, y)) << "orientation " << o << " at " << x << "," << y;
        }
    }
  }
}

TEST(Orientation, InvalidValuesLeaveThePictureAsStored) {
  const Bitmap stored = Numbered(4, 2);
  for (int o : {0, 9, -1, 1000}) {
    const Bitmap up = ApplyOrientation(stored, o);
    EXPECT_EQ(up.width(), 4);
    EXPECT_EQ(up.pixelRgb(3, 1), stored.pixelRgb(3, 1));
  }
}

TEST(Orientation, OtherFormatsAreMadeTwentyFourBitFirst) {
  Bitmap grey(3, 2, PixelFormat::k8);
  const Bitmap up = ApplyOrientation(grey, 6);
  EXPECT_EQ(up.format(), PixelFormat::k24);
  EXPECT_EQ(up.width(), 2);
}

// Bands of any height, placed in order, give the same picture as the whole at once.
TEST(Orientation, BandsGiveTheWhole) {
  const Bitmap stored = Numbered(13, 11);
  for (int o = 1; o <= 8; ++o) {
    const Bitmap whole = ApplyOrientation(stored, o);
    for (int band : {1, 3, 4, 11}) {
      Bitmap out(whole.width(), whole.height(), PixelFormat::k24);
      for (int y = 0; y < 11; y += band)
        PlaceOrientedRows(stored.row(y), stored.stride(), y, std::min(band, 11 - y), 13, 11, o, out);
      for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) ASSERT_EQ(out.pixelRgb(x, y), whole.pixelRgb(x, y)) << o << " " << band;
    }
  }
}

// Random pictures of every small width (the block loops' edges and remainders), placed in bands
// of random heights by both kinds of loops, against the standard's mapping pixel by pixel.
class OrientationLoopsTest : public ::testing::TestWithParam<detail::OrientationLoops> {
  void SetUp() override { detail::OrientationLoopsInUse() = GetParam(); }
  void TearDown() override { detail::OrientationLoopsInUse() = detail::OrientationLoops::Best; }
};

TEST_P(OrientationLoopsTest, RandomPicturesMatchTheMapping) {
  std::mt19937 random(2024);
  for (PixelFormat format : {PixelFormat::k24, PixelFormat::k32})
    for (int w = 1; w <= 21; ++w) {
      const int h = 1 + static_cast<int>(random() % 24);
      Bitmap stored(w, h, format);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          SetRgb(stored, x, y, static_cast<std::uint32_t>(random()) & 0xFFFFFF);
          if (format == PixelFormat::k32) stored.row(y)[4 * x + 3] = static_cast<std::uint8_t>(random());
        }
      const int bytes = format == PixelFormat::k32 ? 4 : 3;
      for (int o = 1; o <= 8; ++o) {
        const bool swap = OrientationSwapsSides(o);
        Bitmap out(swap ? h : w, swap ? w : h, format);
        for (int y = 0; y < h;) {
          const int n = std::min(h - y, 1 + static_cast<int>(random() % 9));
          PlaceOrientedRows(stored.row(y), stored.stride(), y, n, w, h, o, out);
          y += n;
        }
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const auto [ux, uy] = Upright(o, x, y, w, h);
            const std::uint8_t* want = stored.row(y) + x * bytes;
            const std::uint8_t* got = out.row(uy) + ux * bytes;
            ASSERT_TRUE(std::equal(want, want + bytes, got))
                << "orientation " << o << ", " << w << " x " << h << ", stored " << x << "," << y;
          }
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, OrientationLoopsTest,
                         ::testing::Values(detail::OrientationLoops::Best, detail::OrientationLoops::Portable),
                         [](const auto& param_info) {
                           return param_info.param == detail::OrientationLoops::Best ? "Best" : "Portable";
                         });

// The finisher on a picture large enough for its second thread, with and without a colour step,
// fed in short and odd bands as libjpeg may hand them.
TEST(RowFinisher, ThreadedPlacementMatchesTheWhole) {
  const int w = 1100, h = 1000;  // over a million pixels: a worker thread runs
  Bitmap stored(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetRgb(stored, x, y, static_cast<std::uint32_t>(x * 7 + y * 131) & 0xFFFFFF);
  const auto invert = [](const std::uint8_t* in, std::uint8_t* out, std::size_t n) {
    for (std::size_t i = 0; i < 3 * n; ++i) out[i] = static_cast<std::uint8_t>(255 - in[i]);
  };
  for (int o : {1, 3, 6, 7}) {
    for (bool convert : {false, true}) {
      const Bitmap expected = ApplyOrientation(stored, o);
      Bitmap out = Bitmap::Unfilled(expected.width(), expected.height(), PixelFormat::k24);
      {
        RowFinisher finisher(w, h, 3, convert ? RowFinisher::Convert(invert) : nullptr, o, out);
        int y = 0;
        while (y < h) {
          const int n = std::min({RowFinisher::kBandRows, h - y, 1 + y % 5});
          for (int k = 0; k < n; ++k) std::copy_n(stored.row(y + k), 3 * w, finisher.bandRow(k));
          finisher.commit(n);
          y += n;
        }
        finisher.finish();
      }
      for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
          const std::uint32_t want = convert ? (~expected.pixelRgb(x, y) & 0xFFFFFF) : expected.pixelRgb(x, y);
          ASSERT_EQ(out.pixelRgb(x, y), want) << o << " " << convert << " at " << x << "," << y;
        }
    }
  }
}

}  // namespace
}  // namespace vistrel
