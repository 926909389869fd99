// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "formats/ico.h"
#include "pnm_image.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::DataPath;

// Checks the icon reader and writer from both sides. Stored fixtures go through ReadIco and are
// compared with reference colour and alpha pictures, while bitmaps built here go through WriteIco
// and are then checked byte by byte, read back, or handed to ImageMagick. The mask is held as one
// entry per pixel in row order with the colour bitmap's width as stride, and both the reading and
// the writing tests index it that way. Colour is compared with the source only where a pixel is
// opaque, because a clear pixel need not keep its colour.
bool Clear(const IconImage& icon, int x, int y) {
  return icon.transparent[static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.color.width()) + static_cast<std::size_t>(x)] != 0;
}

// Colour of the opaque pixels and the mask, against ImageMagick's colour and alpha.
std::string CompareIcon(const IconImage& icon, const test::PnmImage& color, const test::PnmImage& alpha) {
  // The sizes must agree before the loops run, because they walk the expected picture's bounds and
  // index the icon with them.
  if (icon.color.width() != color.width || icon.color.height() != color.height) return "size differs";
  for (int y = 0; y < color.height; ++y)
    for (int x = 0; x < color.width; ++x) {
      // Only alpha 0 counts as clear, so a half transparent pixel of alpha 128 is expected to be
      // opaque in the mask. The alpha picture is grey, so its lowest byte stands for all three
      // channels.
      const bool expected_clear = (alpha.at(x, y) & 0xFF) == 0;
      if (Clear(icon, x, y) != expected_clear) return "mask differs at " + std::to_string(x) + "," + std::to_string(y);
      if (!expected_clear && icon.color.pixelRgb(x, y) != color.at(x, y))
        return "colour differs at " + std::to_string(x) + "," + std::to_string(y);
    }
  return {};
}

class IcoFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(IcoFixture, DecodesLikeImageMagick) {
  const std::string name = GetParam();
  const IconImage icon = ReadIco(test::ReadBytes(DataPath("bmp/" + name + ".ico")));
  // Palette icons too must come back expanded to 24 bits, whatever depth the file stores.
  EXPECT_EQ(icon.color.format(), PixelFormat::k24);
  EXPECT_EQ(CompareIcon(icon, test::ReadPnm(DataPath("bmp/expected/" + name + ".ppm")),
                        test::ReadPnm(DataPath("bmp/expected/" + name + ".mask.pgm"))),
            "");
}

// ico_multi holds a 13x7 and a 26x14 image: the larger one is read.
INSTANTIATE_TEST_SUITE_P(Files, IcoFixture,
                         ::testing::Values("ico_1bit", "ico_4bit", "ico_8bit", "ico_multi", "ico_32bit"));

// A PNG entry keeps its alpha: composed over white it is ImageMagick's flattened picture, and
// its clear pixels are marked transparent.
TEST(IcoRead, PngEntryKeepsItsAlpha) {
  const IconImage icon = ReadIco(test::ReadBytes(DataPath("bmp/ico_png.ico")));
  // The loop uses one index for both vectors, so a length mismatch has to stop the test here.
  ASSERT_EQ(icon.alpha.size(), icon.transparent.size());
  Bitmap on_white(icon.color.width(), icon.color.height(), PixelFormat::k24);
  for (int y = 0; y < on_white.height(); ++y)
    for (int x = 0; x < on_white.width(); ++x) {
      const auto i = static_cast<std::size_t>(y * on_white.width() + x);
      const unsigned a = icon.alpha[i];
      EXPECT_EQ(icon.transparent[i] != 0, a == 0);
      for (int c = 0; c < 3; ++c) {
        const unsigned colour = icon.color.row(y)[3 * x + c];
        // Blends over white, with 127 added so that the division rounds to nearest. Colour 100 at
        // alpha 128 gives 12800 + 32385 + 127 = 45312, and divided by 255 that is 177. Alpha 0
        // gives 255 and alpha 255 gives the colour itself.
        on_white.row(y)[3 * x + c] = static_cast<std::uint8_t>((colour * a + 255 * (255 - a) + 127) / 255);
      }
    }
  EXPECT_EQ(test::FirstDifference(on_white, test::ReadPnm(DataPath("bmp/expected/ico_png.ppm"))), "");
  // Counts entries equal to 1, so the mask must hold exactly 1 for a clear pixel, and the fixture
  // must have at least one.
  EXPECT_GT(std::count(icon.transparent.begin(), icon.transparent.end(), 1), 0);
}

// At 32x32 every pixel gets its own colour, 1024 in all, because x * 8 and y * 8 stay below 256
// and differ for each column and row. The third channel may wrap, which does no harm to that.
Bitmap ManyColours(int width, int height) {
  Bitmap b(width, height, PixelFormat::k24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 8);
      p[1] = static_cast<std::uint8_t>(y * 8);
      p[2] = static_cast<std::uint8_t>(x * y);
    }
  return b;
}

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  // The top byte is widened to unsigned first, since shifting a promoted int of 128 or more by 24
  // would reach the sign bit. The caller must make sure that four bytes exist at the offset.
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t{d[at + 3]} << 24);
}

TEST(IcoWriter, OneEightBitImageWithTheBottomLeftColourTransparent) {
  Bitmap b(32, 32, PixelFormat::k24);  // white
  // The block leaves the bottom row white, so the bottom-left pixel, which picks the transparent
  // colour, is white. With 224 block colours, white and the odd pixel set below, the total is 226
  // and fits a 256 entry palette.
  for (int y = 4; y < 20; ++y)
    for (int x = 2; x < 30; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x / 2 * 7);  // 14 x 16 colours: no reduction needed
      p[1] = 10;
      p[2] = static_cast<std::uint8_t>(y * 9);
    }
  b.row(0)[0] = 0;  // one white-ish pixel that is not the transparent colour
  const std::vector<std::uint8_t> f = WriteIco(b);
  // The 6 byte directory says icon type 1 with one image. The entry that follows starts with 32 by
  // 32, then one plane and 8 bits.
  const std::vector<std::uint8_t> head = {0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 8, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.begin() + 14), head);
  // The directory and its single entry take 6 + 16 = 22 bytes, so the image data starts at 22 and
  // runs to the end of the file.
  EXPECT_EQ(Le32(f, 14), f.size() - 22);
  EXPECT_EQ(Le32(f, 18), 22u);
  EXPECT_EQ(Le32(f, 22), 40u);
  EXPECT_EQ(Le32(f, 30), 64u) << "colour and mask rows";
  EXPECT_EQ(f[36], 8);
  // After the two headers come 256 palette entries of 4 bytes, 32 rows of 32 index bytes, and 32
  // mask rows of 32 bits, which is 4 bytes each.
  EXPECT_EQ(f.size(), 22u + 40u + 1024u + 32u * 32u + 4u * 32u);

  const IconImage back = ReadIco(f);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool white = b.pixelRgb(x, y) == 0xFFFFFFu;
      ASSERT_EQ(Clear(back, x, y), white) << x << "," << y;
      if (!white) ASSERT_EQ(back.color.pixelRgb(x, y), b.pixelRgb(x, y)) << x << "," << y;
      else ASSERT_EQ(back.color.pixelRgb(x, y), 0u) << "masked pixels are stored black";
    }
}

TEST(IcoWriter, ReducesMoreThan256ColoursToTheColourCube) {
  const Bitmap b = ManyColours(32, 32);
  const IconImage back = ReadIco(WriteIco(b));
  std::set<std::uint32_t> colours;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Masked pixels come back black. Here the bottom-left source pixel has a channel of 248, so
      // the distance check below could not hold for it.
      if (Clear(back, x, y)) continue;
      const std::uint32_t c = back.color.pixelRgb(x, y);
      colours.insert(c);
      // The cube has six levels per channel, 0 to 255 in steps of 51, which gives the 216 colours
      // allowed at the end.
      for (int shift : {0, 8, 16}) ASSERT_EQ(((c >> shift) & 0xFF) % 51, 0u);
      for (int shift : {0, 8, 16}) {
        const int want = static_cast<int>((b.pixelRgb(x, y) >> shift) & 0xFF);
        // Half a step is 25.5, so the nearest level is at most 25 away. For example, 128 is 26
        // from 102 but 25 from 153, and must become 153.
        ASSERT_LE(std::abs(static_cast<int>((c >> shift) & 0xFF) - want), 25) << "nearest level";
      }
    }
  EXPECT_LE(colours.size(), 216u);
}

TEST(IcoWriter, ImageMagickSeesTheSameColoursAndMask) {
  if (!test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  Bitmap b = ManyColours(32, 32);
  // Thirty bytes are ten pixels, so this paints a 10x10 grey square in the bottom-left corner and
  // the mask covers an area instead of one pixel. Pixel (8,8) already has the same colour, as 8 *
  // 8 is 64.
  for (int x = 0; x < 10; ++x) std::fill(b.row(31 - x), b.row(31 - x) + 30, 0x40);  // the transparent colour
  const std::vector<std::uint8_t> f = WriteIco(b);
  test::TempDir dir;
  test::WriteBytes(dir.file("ours.ico"), f);
  // Colour and mask are exported separately, and depth 8 keeps one byte per sample, which is how
  // ReadPnm reads the raster.
  ASSERT_TRUE(test::Run("convert " + dir.file("ours.ico") + " -alpha off -depth 8 " + dir.file("c.ppm")));
  ASSERT_TRUE(test::Run("convert " + dir.file("ours.ico") + " -alpha extract -depth 8 " + dir.file("a.pgm")));
  EXPECT_EQ(CompareIcon(ReadIco(f), test::ReadPnm(dir.file("c.ppm")), test::ReadPnm(dir.file("a.pgm"))), "");
}

}  // namespace
}  // namespace vistrel
