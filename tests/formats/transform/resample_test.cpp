// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <random>

#include "formats/bitmap.h"
#include "formats/transform/resample.h"
#include "formats/transform/resample_rows.h"
#include "formats/transform/transform_messages.h"
#include "util/error.h"

namespace vistrel {
namespace {

Bitmap NoiseBitmap(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) b.row(y)[x] = static_cast<std::uint8_t>(rng());
  return b;
}

// The expected bit patterns come from a separate step-by-step single-precision evaluation
// (each operation rounded to float, in the order powers, coefficient products, terms left to
// right, division). The points are ones where evaluating in double and rounding once differs.
TEST(ResampleFilters, KernelsRoundEveryStepToSingle) {
  struct Case {
    ResampleFilter filter;
    float x;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {ResampleFilter::Spline, 0.0f, 0x3f2aaaab},    {ResampleFilter::Spline, 0.7f, 0x3eb242e8},
      {ResampleFilter::Spline, -1.1f, 0x3df8d4fc},   {ResampleFilter::Spline, 1.3f, 0x3d6a279c},
      {ResampleFilter::Spline, 2.0f, 0},             {ResampleFilter::Bell, 1.0f, 0x3e000000},
      {ResampleFilter::Bell, 0.7f, 0x3ea3d70b},      {ResampleFilter::Bell, 1.3f, 0x3ca3d70f},
      {ResampleFilter::Triangle, 0.25f, 0x3f400000}, {ResampleFilter::Triangle, 1.0f, 0},
      {ResampleFilter::Hermite, 0.3f, 0x3f48b439},   {ResampleFilter::Hermite, -0.7f, 0x3e5d2f1c},
      {ResampleFilter::Lanczos3, 1.0f, 0xb2c5ae88},  {ResampleFilter::Lanczos3, 2.0f, 0x3245ae87},
      {ResampleFilter::Lanczos3, 1.3f, 0xbe11befc},  {ResampleFilter::Lanczos3, 0.1f, 0x3f7b5988},
      {ResampleFilter::Lanczos3, 0.0f, 0x3f800000},  {ResampleFilter::Lanczos3, 3.0f, 0},
      {ResampleFilter::Mitchell, 1.0f, 0x3d638e55},  {ResampleFilter::Mitchell, 0.7f, 0x3e9e3c8b},
      {ResampleFilter::Mitchell, -1.7f, 0xbc9fbe55}, {ResampleFilter::Mitchell, 0.0f, 0x3f638e39},
  };
  for (const Case& c : cases) {
    const FilterKernel& k = KernelFor(c.filter);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(k.weight(c.x)), c.bits) << k.name << "(" << c.x << ")";
  }
}

TEST(ResampleFilters, BoxIsHalfOpen) {
  const auto box = KernelFor(ResampleFilter::Box).weight;
  EXPECT_EQ(box(0.5f), 1.0f);
  EXPECT_EQ(box(-0.5f), 0.0f);
  EXPECT_EQ(box(0.0f), 1.0f);
}

TEST(ResampleFilters, NamesInDialogOrder) {
  const char* names[] = {"SplineFilter",  "BellFilter",     "TriangleFilter", "BoxFilter",
                         "HermiteFilter", "Lanczos3Filter", "MitchellFilter"};
  for (int i = 0; i < kResampleFilterCount; ++i) {
    ResampleFilter f{};
    ASSERT_TRUE(FilterFromName(names[i], f));
    EXPECT_EQ(static_cast<int>(f), i);
  }
  ResampleFilter f{};
  EXPECT_FALSE(FilterFromName("mitchellfilter", f));
}

TEST(Resample, SameSizeKeepsPixelsForTriangleHermiteBox) {
  const Bitmap src = NoiseBitmap(13, 7, 3);
  for (ResampleFilter f : {ResampleFilter::Triangle, ResampleFilter::Hermite, ResampleFilter::Box}) {
    Bitmap dst;
    ResampleBitmap(src, dst, 13, 7, f, 3.0f, 1);
    EXPECT_EQ(dst, src) << KernelFor(f).name;
  }
}

TEST(Resample, SameSizeNeighbourWeights) {
  struct Case {
    ResampleFilter filter;
    float side, centre;
  };
  const Case cases[] = {
      {ResampleFilter::Spline, 1.0f / 6.0f, 2.0f / 3.0f},
      {ResampleFilter::Bell, 0.125f, 0.75f},
      {ResampleFilter::Mitchell, 1.0f / 18.0f, 16.0f / 18.0f},
  };
  for (const Case& c : cases) {
    const auto lists = detail::AxisContributors(9, 9, detail::AxisScale(9, 9), 3.0f, c.filter);
    ASSERT_EQ(lists[4].size(), 3u) << KernelFor(c.filter).name;
    EXPECT_EQ(lists[4][0].pixel, 3);
    EXPECT_EQ(lists[4][1].pixel, 4);
    EXPECT_EQ(lists[4][2].pixel, 5);
    EXPECT_NEAR(lists[4][0].weight, c.side, 1e-6);
    EXPECT_NEAR(lists[4][1].weight, c.centre, 1e-6);
    EXPECT_EQ(lists[4][0].weight, lists[4][2].weight);
    // At the left edge the missing neighbour is mirrored.
    ASSERT_EQ(lists[0].size(), 3u);
    EXPECT_EQ(lists[0][0].pixel, 1);
    EXPECT_EQ(lists[0][1].pixel, 0);
    EXPECT_EQ(lists[0][2].pixel, 1);
  }
  // Lanczos3 at scale 1 gets tiny non-zero weights from the single-precision sines.
  const auto lanczos = detail::AxisContributors(9, 9, 1.0f, 3.0f, ResampleFilter::Lanczos3);
  ASSERT_EQ(lanczos[4].size(), 5u);
  EXPECT_NEAR(lanczos[4][1].weight, -2.3e-8, 0.1e-8);
  EXPECT_NEAR(lanczos[4][0].weight, 1.2e-8, 0.1e-8);
  EXPECT_EQ(lanczos[4][2].weight, 1.0f);
}

TEST(Resample, SplineSameSizeSoftensWithTruncation) {
  // A single bright column between black ones: the column keeps 2/3 of 255 (170), its
  // neighbours 1/6 (42.5 truncated to 42); the vertical pass over constant columns keeps both
  // (values from a separate single-precision evaluation).
  Bitmap src(5, 3, PixelFormat::k24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) std::fill_n(src.row(y) + 3 * x, 3, x == 2 ? 255 : 0);
  Bitmap dst;
  ResampleBitmap(src, dst, 5, 3, ResampleFilter::Spline, 3.0f, 1);
  EXPECT_EQ(dst.row(1)[3 * 2], 170);
  EXPECT_EQ(dst.row(1)[3 * 1], 42);
  EXPECT_EQ(dst.row(1)[3 * 0], 0);
}

TEST(Resample, ScaleOfEachAxis) {
  EXPECT_EQ(detail::AxisScale(1, 10), 10.0f);
  EXPECT_EQ(detail::AxisScale(11, 21), 2.0f);
  EXPECT_EQ(detail::AxisScale(6000, 1500), static_cast<float>(1499.0 / 5999.0));
  // A 1-pixel result takes new / old instead of dividing by a zero scale.
  EXPECT_EQ(detail::AxisScale(5, 1), 0.2f);
}

TEST(Resample, OnePixelResultFromLargerSource) {
  Bitmap src(8, 6, PixelFormat::k24);
  for (int y = 0; y < 6; ++y) std::fill_n(src.row(y), 24, std::uint8_t{90});
  for (ResampleFilter f : {ResampleFilter::Mitchell, ResampleFilter::Box, ResampleFilter::Lanczos3}) {
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{8, 1}}) {
      Bitmap dst;
      ResampleBitmap(src, dst, w, h, f, 3.0f, 1);
      ASSERT_EQ(dst.width(), w);
      ASSERT_EQ(dst.height(), h);
      // Unnormalised weights may lose a level or more, but a flat picture stays near flat.
      EXPECT_NEAR(dst.row(0)[0], 90, 12) << KernelFor(f).name << " " << w << "x" << h;
    }
  }
  const auto lists = detail::AxisContributors(8, 1, detail::AxisScale(8, 1), 3.0f, ResampleFilter::Box);
  ASSERT_EQ(lists.size(), 1u);
  for (const auto& c : lists[0]) EXPECT_TRUE(c.pixel >= 0 && c.pixel < 8);
}

TEST(Resample, MirroredIndexOutsideNarrowSourceIsClamped) {
  for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::Spline, ResampleFilter::Mitchell}) {
    for (int n : {1, 2, 3}) {
      const auto lists = detail::AxisContributors(n, 10, detail::AxisScale(n, 10), 3.0f, f);
      for (const auto& list : lists)
        for (const auto& c : list) ASSERT_TRUE(c.pixel >= 0 && c.pixel < n) << n << " " << c.pixel;
    }
  }
  Bitmap dst;
  ResampleBitmap(NoiseBitmap(2, 1, 5), dst, 10, 4, ResampleFilter::Lanczos3, 3.0f, 1);
  EXPECT_EQ(dst.width(), 10);
}

// A plain two-pass resampler written from the description, column by column, to check that the
// optimised passes keep every pixel's sum and its order.
Bitmap ReferenceResample(const Bitmap& src, int nw, int nh, ResampleFilter f) {
  const auto xs = detail::AxisContributors(src.width(), nw, detail::AxisScale(src.width(), nw), 3.0f, f);
  const auto ys = detail::AxisContributors(src.height(), nh, detail::AxisScale(src.height(), nh), 3.0f, f);
  auto clamp = [](float s) -> std::uint8_t { return s >= 255.0f ? 255 : s < 0.0f ? 0 : static_cast<std::uint8_t>(s); };
  Bitmap mid(nw, src.height(), PixelFormat::k24);
  for (int y = 0; y < src.height(); ++y)
    for (int i = 0; i < nw; ++i)
      for (int ch = 0; ch < 3; ++ch) {
        float sum = 0.0f;
        for (const auto& c : xs[static_cast<std::size_t>(i)]) sum += c.weight * src.row(y)[3 * c.pixel + ch];
        mid.row(y)[3 * i + ch] = clamp(sum);
      }
  Bitmap out(nw, nh, PixelFormat::k24);
  for (int x = 0; x < nw; ++x)
    for (int i = 0; i < nh; ++i)
      for (int ch = 0; ch < 3; ++ch) {
        float sum = 0.0f;
        for (const auto& c : ys[static_cast<std::size_t>(i)]) sum += c.weight * mid.row(c.pixel)[3 * x + ch];
        out.row(i)[3 * x + ch] = clamp(sum);
      }
  return out;
}

TEST(Resample, MatchesPlainReferenceAndIsIdenticalOnAnyThreadCount) {
  const Bitmap src = NoiseBitmap(97, 61, 9);
  struct Size {
    int w, h;
  };
  for (ResampleFilter f : {ResampleFilter::Mitchell, ResampleFilter::Lanczos3, ResampleFilter::Spline,
                           ResampleFilter::Bell, ResampleFilter::Hermite}) {
    for (Size s : {Size{24, 15}, Size{300, 170}, Size{97, 1}, Size{1500, 3}, Size{45, 200}}) {
      const Bitmap expected = ReferenceResample(src, s.w, s.h, f);
      for (int threads : {1, 2, 3, 8}) {
        Bitmap dst;
        ResampleBitmap(src, dst, s.w, s.h, f, 3.0f, threads);
        ASSERT_EQ(dst, expected) << KernelFor(f).name << " " << s.w << "x" << s.h << " threads " << threads;
      }
    }
  }
}

// Differential check of the row loops (padded taps, several pixels per vector, fused passes with
// a row cache) against the plain reference: random pictures and sizes, every kernel, shrinking
// and enlarging, odd widths that leave vector remainders, and 1 to 3 threads. One bit of
// difference in any sum shows as a differing byte somewhere in this many pixels.
// Each differential test runs with the widest loops the processor has and with the portable ones.
class ResampleLoops : public ::testing::TestWithParam<detail::RowLoops> {
 protected:
  void SetUp() override { detail::RowLoopsInUse() = GetParam(); }
  void TearDown() override { detail::RowLoopsInUse() = detail::RowLoops::Best; }
};

TEST_P(ResampleLoops, RandomPicturesAndSizesMatchReferenceForEveryKernel) {
  std::mt19937 rng(27);
  std::uniform_int_distribution<int> side(1, 90);
  for (int round = 0; round < 12; ++round) {
    const int sw = side(rng), sh = side(rng);
    const Bitmap src = NoiseBitmap(sw, sh, static_cast<unsigned>(round) + 100);
    // Shrink, enlarge and mixed targets, never 1 on an axis whose source is larger (scale 0).
    const int nw = std::max(sw > 1 ? 2 : 1, static_cast<int>(rng() % 160) + 1);
    const int nh = std::max(sh > 1 ? 2 : 1, static_cast<int>(rng() % 160) + 1);
    for (int f = 0; f < kResampleFilterCount; ++f) {
      const auto filter = static_cast<ResampleFilter>(f);
      const Bitmap expected = ReferenceResample(src, nw, nh, filter);
      for (int threads : {1, 2, 3}) {
        Bitmap dst;
        ResampleBitmap(src, dst, nw, nh, filter, 3.0f, threads);
        ASSERT_EQ(dst, expected) << KernelFor(filter).name << " " << sw << "x" << sh << " to " << nw << "x" << nh
                                 << " threads " << threads;
      }
    }
  }
}

// Long rows over many taps, through the fused passes with their row cache (a tall picture shrunk
// by 3) and through the whole passes of a strong shrink (77 rows to 9).
TEST_P(ResampleLoops, WideAndTallShrinksMatchReference) {
  struct Case {
    int sw, sh, nw, nh;
  };
  for (Case c : {Case{1203, 77, 131, 9}, Case{301, 907, 100, 302}}) {
    const Bitmap src = NoiseBitmap(c.sw, c.sh, 41);
    for (ResampleFilter f : {ResampleFilter::Mitchell, ResampleFilter::Lanczos3, ResampleFilter::Box}) {
      Bitmap dst;
      ResampleBitmap(src, dst, c.nw, c.nh, f, 3.0f, 2);
      ASSERT_EQ(dst, ReferenceResample(src, c.nw, c.nh, f)) << KernelFor(f).name << " " << c.sh << " to " << c.nh;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Loops, ResampleLoops, ::testing::Values(detail::RowLoops::Best, detail::RowLoops::Portable));

TEST(Resample, ConvertsSourceTo24Bits) {
  Bitmap grey(4, 4, PixelFormat::k8);
  Bitmap dst;
  ResampleBitmap(grey, dst, 4, 4, ResampleFilter::Box, 3.0f, 1);
  EXPECT_EQ(dst.format(), PixelFormat::k24);
  EXPECT_EQ(dst, Bitmap(4, 4, PixelFormat::k24));
}

TEST(Resample, RefusesSizesBelowOne) {
  Bitmap dst;
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}}) {
    try {
      ResampleBitmap(NoiseBitmap(4, 4, 1), dst, w, h, ResampleFilter::Mitchell, 3.0f);
      FAIL() << w << "x" << h;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), msg::kResampleSizeTooSmall);
    }
  }
}

}  // namespace
}  // namespace vistrel
