// Vistrel - picture viewer and organiser.
// PNG writing, judged by pngcheck and libpng.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "formats/gifpng/tool_helpers.h"
#include "picture/raster_graphic.h"
#include "picture/save_image.h"
#include "formats/png_writer.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::BitmapOf;
using test::PngCheck;

std::vector<std::uint32_t> DistinctColours(int count) {
  std::vector<std::uint32_t> colours;
  for (int i = 0; i < count; ++i) colours.push_back(static_cast<std::uint32_t>(i) * 0x010307u & 0xFFFFFF);
  return colours;
}

struct ColourCountCase {
  const char* name;
  int width;
  int height;
  std::vector<std::uint32_t> pixels;
  const char* expected_format;  // as pngcheck words it
};

class PngColourCount : public ::testing::TestWithParam<ColourCountCase> {};

TEST_P(PngColourCount, WritesTypeDepthAndChunksThatPngcheckAccepts) {
  const ColourCountCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir.file("out.png");
  const RasterGraphic graphic(GraphicKind::Bitmap, BitmapOf(c.width, c.height, c.pixels));
  ASSERT_EQ(SaveImageByExtension(path, graphic), SaveOutcome::Saved);

  const test::PngCheckReport report = PngCheck(path);
  ASSERT_TRUE(report.ok) << report.text;
  EXPECT_NE(report.image_line.find(c.expected_format), std::string::npos) << report.image_line;
  const bool indexed = std::string(c.expected_format).find("palette") != std::string::npos;
  std::vector<std::string> names;
  for (const auto& chunk : report.chunks)
    if (names.empty() || names.back() != chunk.first) names.push_back(chunk.first);
  const std::vector<std::string> expected = indexed ? std::vector<std::string>{"IHDR", "sRGB", "PLTE", "IDAT", "IEND"}
                                                    : std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"};
  EXPECT_EQ(names, expected) << report.text;
  EXPECT_NE(report.text.find("32K window, maximum compression"), std::string::npos) << report.text;
  EXPECT_NE(report.text.find("intent = perceptual"), std::string::npos) << report.text;
  ASSERT_EQ(report.row_filters.size(), static_cast<std::size_t>(c.height)) << report.text;
  for (int filter : report.row_filters) EXPECT_EQ(filter, 0);

  int width = 0;
  int height = 0;
  EXPECT_EQ(test::ReadPngPixels(path, &width, &height), c.pixels);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(height, c.height);
}

std::vector<ColourCountCase> ColourCountCases() {
  std::vector<ColourCountCase> cases;
  cases.push_back({"Colours257", 257, 1, DistinctColours(257), "24-bit RGB"});
  cases.push_back({"Colours256", 16, 16, DistinctColours(256), "8-bit palette"});
  cases.push_back({"Colours17", 17, 1, DistinctColours(17), "8-bit palette"});
  // One black pixel among two white ones: packed at 1 or 2 bits the row is the same length and
  // deflates to the same size, so 1 bit is not strictly shorter and 2 bits are kept.
  cases.push_back({"TwoColoursTie", 3, 1, {0x000000, 0xFFFFFF, 0xFFFFFF}, "2-bit palette"});
  // Long runs of two colours: 1 bit per pixel packs 8 times tighter than 8 bits.
  std::vector<std::uint32_t> stripes;
  std::mt19937 random(7);
  for (int i = 0; i < 64 * 64; ++i) stripes.push_back((random() & 1) ? 0xFFFFFF : 0x102030);
  cases.push_back({"TwoColoursNoise", 64, 64, stripes, "1-bit palette"});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Png, PngColourCount, ::testing::ValuesIn(ColourCountCases()),
                         [](const auto& row) { return std::string(row.param.name); });

std::size_t DeflatedSize(const std::vector<std::uint8_t>& raw) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(deflateBound(&z, raw.size()));
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const std::size_t size = z.total_out;
  deflateEnd(&z);
  return size;
}

TEST(PngWriter, TieCaseReallyHasNoShorterOneBitData) {
  // The precondition of the TwoColoursTie row: white is index 0 (two pixels), black index 1.
  const std::size_t one_bit = DeflatedSize({0x00, 0b1000'0000});
  const std::size_t two_bit = DeflatedSize({0x00, 0b0100'0000});
  EXPECT_GE(one_bit, two_bit);
}

TEST(PngWriter, PaletteIsOrderedByPixelCountThenByColour) {
  // 5 x A, 3 x B, 3 x C, 1 x D; B and C tie and go by ascending 0xRRGGBB value.
  const std::uint32_t a = 0x808080, b = 0x000010, c = 0x000001, d = 0xFF0000;
  const std::vector<std::uint32_t> pixels = {a, b, c, a, d, a, b, c, a, b, c, a};
  test::TempDir dir;
  const std::string path = dir.file("order.png");
  test::WriteBytes(path, EncodePng(BitmapOf(4, 3, pixels)));
  const test::PngCheckReport report = PngCheck(path);
  ASSERT_TRUE(report.ok) << report.text;
  EXPECT_EQ(report.palette, (std::vector<std::uint32_t>{a, c, b, d}));
}

TEST(PngWriter, LargeImageDataIsSplitIntoChunksOf65536Bytes) {
  std::mt19937 random(11);
  std::vector<std::uint32_t> noise(300 * 300);
  for (auto& p : noise) p = random() & 0xFFFFFF;
  test::TempDir dir;
  const std::string path = dir.file("noise.png");
  test::WriteBytes(path, EncodePng(BitmapOf(300, 300, noise)));
  const test::PngCheckReport report = PngCheck(path);
  ASSERT_TRUE(report.ok) << report.text;
  std::vector<std::size_t> idat;
  for (const auto& chunk : report.chunks)
    if (chunk.first == "IDAT") idat.push_back(chunk.second);
  ASSERT_GE(idat.size(), 2u);
  for (std::size_t i = 0; i + 1 < idat.size(); ++i) EXPECT_EQ(idat[i], 65536u);
  EXPECT_LE(idat.back(), 65536u);
  int width = 0;
  int height = 0;
  EXPECT_EQ(test::ReadPngPixels(path, &width, &height), noise);
}

TEST(PngWriter, CandidateDepthsFollowTheColourCount) {
  const std::vector<std::pair<std::size_t, std::vector<int>>> cases = {
      {1, {1, 2, 4, 8}}, {2, {1, 2, 4, 8}}, {3, {2, 4, 8}}, {4, {2, 4, 8}},
      {5, {4, 8}},       {16, {4, 8}},      {17, {8}},    {256, {8}}};
  for (const auto& [count, depths] : cases) EXPECT_EQ(PngCandidateDepths(count), depths) << count;
}

TEST(PngWriter, SmallerDepthNeedsStrictlyShorterDataThanEveryLargerOne) {
  struct Case {
    std::vector<std::size_t> sizes;  // compressed sizes by increasing depth
    std::size_t chosen;
  };
  const std::vector<Case> cases = {
      {{10, 11, 12, 13}, 0},
      {{10, 10, 12, 13}, 1},  // equal to the next one: not kept
      {{10, 12, 9, 13}, 2},   // shorter than the next but not than the one after
      {{12, 11, 10, 13}, 2},
      {{7, 7, 7, 7}, 3},  // all equal: the largest depth
      {{9, 8}, 1},
      {{9}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(SelectPngCandidate(c.sizes), c.chosen) << ::testing::PrintToString(c.sizes);
}

}  // namespace
}  // namespace vistrel
