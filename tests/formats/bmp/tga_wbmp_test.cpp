// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include "formats/tga.h"
#include "formats/wbmp.h"
#include "pnm_image.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::DataPath;

// Tests the Targa and WBMP readers against netpbm's pictures of the same fixtures, and the writers
// against exact header bytes, sizes and pixels. Small bitmaps built here go through the writers,
// and the results are read back by our reader or by netpbm's tools. Tests that call such a tool
// skip that part when it is not installed. Pixel rows are addressed top row first in memory, with
// blue, green and red in that order for 24 bits.
class TgaFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(TgaFixture, DecodesLikeNetpbm) {
  const std::string name = GetParam();
  const Bitmap bitmap = ReadTga(test::ReadBytes(DataPath("bmp/" + name + ".tga")));
  // Palette, grey and 16-bit files are all expected to come back as 24 bits.
  EXPECT_EQ(bitmap.format(), PixelFormat::k24);
  EXPECT_EQ(test::FirstDifference(bitmap, test::ReadPnm(DataPath("bmp/expected/" + name + ".ppm"))), "");
}

INSTANTIATE_TEST_SUITE_P(Types, TgaFixture,
                         ::testing::Values("tga1_cmap", "tga2_rgb", "tga3_grey", "tga9_cmap_rle", "tga10_rgb_rle",
                                           "tga11_grey_rle", "tga10_rgba32_rle", "tga2_topleft", "tga2_rgb16",
                                           "tga1_map16_topright"));

Bitmap Gradient(int width, int height) {
  Bitmap b(width, height, PixelFormat::k24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      // The products wrap at 256, so column 16 gives 272 and is stored as 16. The pattern only has
      // to vary between pixels.
      p[0] = static_cast<std::uint8_t>(x * 17);
      p[1] = static_cast<std::uint8_t>(y * 40);
      p[2] = static_cast<std::uint8_t>(x * y * 3 + 1);
    }
  return b;
}

TEST(TgaWriter, WritesUncompressedTrueColourBottomRowFirst) {
  const Bitmap b = Gradient(300, 3);
  const std::vector<std::uint8_t> f = WriteTga(b);
  // Type 2 is uncompressed true colour. The width of 300 needs both of its bytes, 0x012C with the
  // low byte first, and the zero descriptor at the end means that rows start at the bottom left.
  const std::vector<std::uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x2C, 0x01, 3, 0, 24, 0};
  // The 18 byte header and 2700 pixel bytes are the whole file, so nothing may follow the raster.
  ASSERT_EQ(f.size(), 18u + 300u * 3u * 3u);
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.begin() + 18), header);
  EXPECT_TRUE(std::equal(f.begin() + 18, f.begin() + 18 + 900, b.row(2))) << "first stored row is the bottom one";
  EXPECT_EQ(ReadTga(f), b);
}

TEST(TgaWriter, ConvertsPaletteBitmapsAndNetpbmAgrees) {
  Bitmap b(5, 4, PixelFormat::k4);  // default VGA palette
  // One byte holds two 4-bit pixels, so the rows start with 0x00, 0x35, 0x6A and 0x9F and bring
  // several palette entries into play.
  for (int y = 0; y < 4; ++y) b.row(y)[0] = static_cast<std::uint8_t>(y * 0x35);
  const std::vector<std::uint8_t> f = WriteTga(b);
  // Checked before the skip below, so the depth is tested even without netpbm.
  EXPECT_EQ(f[16], 24);
  if (!test::HaveTool("tgatoppm")) GTEST_SKIP() << "netpbm is not installed";
  test::TempDir dir;
  test::WriteBytes(dir.file("ours.tga"), f);
  ASSERT_TRUE(test::Run("tgatoppm " + dir.file("ours.tga") + " > " + dir.file("theirs.ppm")));
  EXPECT_EQ(test::FirstDifference(b, test::ReadPnm(dir.file("theirs.ppm"))), "");
}

class WbmpFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(WbmpFixture, DecodesLikeNetpbmAndWritesTheSameFile) {
  const std::string name = GetParam();
  const std::vector<std::uint8_t> bytes = test::ReadBytes(DataPath("bmp/" + name + ".wbmp"));
  const Bitmap bitmap = ReadWbmp(bytes);
  EXPECT_EQ(bitmap.format(), PixelFormat::k1);
  // The order matters as well as the colours: index 0 must be black and index 1 white.
  EXPECT_EQ(bitmap.palette(), (std::vector<PaletteColor>{{0, 0, 0, 0}, {255, 255, 255, 0}}));
  EXPECT_EQ(test::FirstDifference(bitmap, test::ReadPnm(DataPath("bmp/expected/" + name + ".pbm"))), "");
  // Needs the reader to lose nothing and the writer to produce the same header and padding bits as
  // the fixture.
  EXPECT_EQ(WriteWbmp(bitmap), bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, WbmpFixture, ::testing::Values("wbmp_13x7", "wbmp_200x3"));

TEST(WbmpWriter, HeaderUsesMultiByteIntegers) {
  const std::vector<std::uint8_t> f = WriteWbmp(Bitmap(200, 130, PixelFormat::k24));
  // After two zero bytes come width and height in groups of 7 bits, high group first, with the top
  // bit set while more follow. 200 is 1 * 128 + 72, hence 0x81 0x48, and 130 is 1 * 128 + 2, hence
  // 0x81 0x02.
  const std::vector<std::uint8_t> header = {0, 0, 0x81, 0x48, 0x81, 0x02};
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.begin() + 6), header);
  // A row of 200 pixels packs into 25 bytes.
  EXPECT_EQ(f.size(), 6u + 25u * 130u);
  EXPECT_EQ(f[6], 0xFF) << "white is 1";
}

TEST(WbmpWriter, EachPixelTakesTheNearerOfBlackAndWhite) {
  struct Row {
    std::uint8_t r, g, b;
    bool white;
  };
  // The sum of the channels decides: 383 and above is nearer white (squared distances never tie).
  const Row rows[] = {{0, 0, 0, false},       {255, 255, 255, true}, {127, 128, 128, true},
                      {127, 127, 128, false}, {255, 0, 0, false},    {255, 255, 0, true},
                      {200, 100, 83, true},   {200, 100, 82, false}};
  // Eight pixels fill exactly one byte, so the whole result can be read from a single raster byte.
  Bitmap b(8, 1, PixelFormat::k24);
  for (int x = 0; x < 8; ++x) {
    b.row(0)[3 * x] = rows[x].b;
    b.row(0)[3 * x + 1] = rows[x].g;
    b.row(0)[3 * x + 2] = rows[x].r;
  }
  const std::vector<std::uint8_t> f = WriteWbmp(b);
  // Two zero bytes, one byte each for width and height, and one raster byte.
  ASSERT_EQ(f.size(), 5u);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(((f[4] >> (7 - x)) & 1) != 0, rows[x].white) << x;
}

TEST(WbmpWriter, NetpbmReadsWhatWeWrite) {
  if (!test::HaveTool("wbmptopbm")) GTEST_SKIP() << "netpbm is not installed";
  // A width of 19 leaves 5 unused bits at the end of each 3 byte row, so padding is covered too.
  Bitmap b(19, 3, PixelFormat::k8);  // grey ramp palette
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 19; ++x) b.row(y)[x] = static_cast<std::uint8_t>((x * 13 + y * 50) % 256);
  test::TempDir dir;
  test::WriteBytes(dir.file("ours.wbmp"), WriteWbmp(b));
  ASSERT_TRUE(test::Run("wbmptopbm " + dir.file("ours.wbmp") + " > " + dir.file("theirs.pbm")));
  const test::PnmImage theirs = test::ReadPnm(dir.file("theirs.pbm"));
  // On the grey ramp the index is the level of all three channels, so three times the index is
  // their sum. Level 127 gives 381 and stays black, and 128 gives 384 and turns white.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 19; ++x) EXPECT_EQ(theirs.at(x, y) == 0xFFFFFFu, b.row(y)[x] * 3 >= 383) << x << "," << y;
}

}  // namespace
}  // namespace vistrel
