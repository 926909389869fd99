// Vistrel - picture viewer and organiser.
// The table loops: the SSE4.1 loop gives the portable loop's bytes, for every reachable index of
// the encoding table (both clamps included), for every colour through a real profile, and for
// random pixels in every layout, in place and not, of every short length.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "formats/photo/colour_tables.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using Tables = ColourTransform::Tables;

class TableLoopsTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__x86_64__) || defined(__i386__)
    if (!__builtin_cpu_supports("sse4.1")) GTEST_SKIP() << "no SSE4.1: only the portable loop runs";
#else
    GTEST_SKIP() << "the vector loop is x86 only";
#endif
  }
  void TearDown() override { detail::TableLoopsInUse() = detail::TableLoops::Best; }

  // Both loops over the same input, each into its own copy of `out_init` (or in place).
  static void ExpectSame(const Tables& t, const std::vector<std::uint8_t>& in, std::size_t pixels, int in_bytes,
                         int out_bytes, bool in_place, const char* what) {
    std::vector<std::uint8_t> got[2];
    for (int pass = 0; pass < 2; ++pass) {
      detail::TableLoopsInUse() = pass == 0 ? detail::TableLoops::Portable : detail::TableLoops::Best;
      if (in_place) {
        got[pass] = in;
        t.convert(got[pass].data(), got[pass].data(), pixels, in_bytes, out_bytes);
      } else {
        got[pass].assign(pixels * static_cast<std::size_t>(out_bytes), 0xA5);
        t.convert(in.data(), got[pass].data(), pixels, in_bytes, out_bytes);
      }
    }
    ASSERT_EQ(got[0].size(), got[1].size());
    for (std::size_t i = 0; i < got[0].size(); ++i)
      ASSERT_EQ(got[0][i], got[1][i]) << what << ": byte " << i << " (pixel " << i / static_cast<std::size_t>(out_bytes)
                                      << ", " << in_bytes << " -> " << out_bytes << (in_place ? ", in place" : "") << ")";
  }
};

// Tables whose sums run continuously from below 0 to above kScale in every output lane: input
// channel A moves a lane in steps of 80, channel B fills the steps, channel C adds nothing. The
// encoding table is scrambled so that a wrong index shows as a wrong byte.
std::unique_ptr<Tables> SweepingTables() {
  auto t = std::make_unique<Tables>();
  t->black = {-1000, -1000, -1000, 0};
  for (int v = 0; v < 256; ++v) {
    auto& b = t->column[0][static_cast<std::size_t>(v)];
    auto& g = t->column[1][static_cast<std::size_t>(v)];
    auto& r = t->column[2][static_cast<std::size_t>(v)];
    b = {80 * v, v % 80, 0, 0};  // red swept by blue and green
    g = {v % 80, 0, 80 * v, 0};  // blue swept by green and blue
    r = {0, 80 * v + v % 80, 0, 0};
  }
  std::mt19937 random(7);
  for (auto& e : t->encode) e = static_cast<std::uint8_t>(random());
  return t;
}

TEST_F(TableLoopsTest, EveryIndexOfTheEncodingAndBothClamps) {
  const auto t = SweepingTables();
  std::vector<std::uint8_t> in;
  std::vector<bool> reached(Tables::kScale + 1, false);
  bool below = false, above = false;
  for (int b = 0; b < 256; ++b)
    for (int g = 0; g < 256; ++g) {
      const int r = (b * 7 + g) & 0xFF;
      in.insert(in.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)});
      const auto& cb = t->column[0][static_cast<std::size_t>(b)];
      const auto& cg = t->column[1][static_cast<std::size_t>(g)];
      const auto& cr = t->column[2][static_cast<std::size_t>(r)];
      for (int sum : {t->black.red + cb.red + cg.red + cr.red, t->black.green + cb.green + cg.green + cr.green,
                      t->black.blue + cb.blue + cg.blue + cr.blue}) {
        below |= sum < 0;
        above |= sum > Tables::kScale;
        if (sum >= 0 && sum <= Tables::kScale) reached[static_cast<std::size_t>(sum)] = true;
      }
    }
  // The input really reaches what the test claims.
  EXPECT_TRUE(below);
  EXPECT_TRUE(above);
  for (std::size_t i = 0; i < reached.size(); ++i) ASSERT_TRUE(reached[i]) << "index " << i << " not reached";
  ExpectSame(*t, in, in.size() / 3, 3, 3, false, "sweep");
}

TEST_F(TableLoopsTest, RandomPixelsInEveryLayoutAndLength) {
  const auto t = SweepingTables();
  std::mt19937 random(11);
  for (int in_bytes : {3, 4})
    for (int out_bytes : {3, 4})
      for (std::size_t pixels : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5}, std::size_t{4097}}) {
        std::vector<std::uint8_t> in(pixels * static_cast<std::size_t>(in_bytes));
        for (auto& v : in) v = static_cast<std::uint8_t>(random());
        ExpectSame(*t, in, pixels, in_bytes, out_bytes, false, "random");
        if (in_bytes == out_bytes) ExpectSame(*t, in, pixels, in_bytes, out_bytes, true, "random");
      }
}

// Through the tables sampled from Adobe RGB, every one of the 2^24 colours.
TEST_F(TableLoopsTest, EveryColourThroughAdobeRgb) {
  const auto transform = ColourTransform::ToSrgb(test::ReadBytes(test::DataPath("photo/profiles/AdobeRGB1998.icc")), {});
  ASSERT_NE(transform, nullptr);
  ASSERT_TRUE(transform->usesTables());
  std::vector<std::uint8_t> in(3u << 24);
  for (std::size_t i = 0; i < (1u << 24); ++i) {
    in[3 * i] = static_cast<std::uint8_t>(i);
    in[3 * i + 1] = static_cast<std::uint8_t>(i >> 8);
    in[3 * i + 2] = static_cast<std::uint8_t>(i >> 16);
  }
  std::vector<std::uint8_t> got[2];
  for (int pass = 0; pass < 2; ++pass) {
    detail::TableLoopsInUse() = pass == 0 ? detail::TableLoops::Portable : detail::TableLoops::Best;
    got[pass] = in;
    transform->convert(got[pass].data(), got[pass].data(), 1u << 24);
  }
  EXPECT_NE(got[0], in);  // the profile changes colours
  for (std::size_t i = 0; i < in.size(); ++i) ASSERT_EQ(got[0][i], got[1][i]) << "colour " << i / 3;
}

}  // namespace
}  // namespace vistrel
