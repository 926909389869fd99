// Vistrel - picture viewer and organiser.
// PNG reading: the samples a file holds (16 bits scaled as sRGB, interlaced rows in place, alpha
// kept) against netpbm's reading of the same files, and the alpha composed where the picture is
// drawn or saved against ImageMagick's flattening.
#include <gtest/gtest.h>

#include <cstdlib>

#include "formats/bmp/pnm_image.h"
#include "formats/gifpng/tool_helpers.h"
#include "formats/ico.h"
#include "picture/network_graphic.h"
#include "picture/picture.h"
#include "picture/render.h"
#include "picture/save_image.h"
#include "picture/viewer_load.h"
#include "formats/png.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

std::string PngPath(const std::string& name) { return DataPath("png/" + name); }

// Empty when every channel is within `tolerance` of the expected picture; else the first miss.
std::string Compare(const Bitmap& actual, const test::PnmImage& expected, int tolerance) {
  if (actual.width() != expected.width || actual.height() != expected.height)
    return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height());
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x) {
      const std::uint32_t a = actual.pixelRgb(x, y), e = expected.at(x, y);
      for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((e >> shift) & 0xFF)) > tolerance) {
          char text[96];
          std::snprintf(text, sizeof text, "pixel %d,%d is %06X, expected %06X", x, y, a, e);
          return text;
        }
    }
  return {};
}

std::string CompareAlpha(const Bitmap& actual, const test::PnmImage& expected) {
  if (actual.format() != PixelFormat::k32) return "no alpha channel";
  for (int y = 0; y < expected.height; ++y)
    for (int x = 0; x < expected.width; ++x)
      if (actual.row(y)[4 * x + 3] != (expected.at(x, y) & 0xFF))
        return "alpha at " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(actual.row(y)[4 * x + 3]);
  return {};
}

struct PngCase {
  const char* name;
  bool alpha;
};

class PngFixture : public ::testing::TestWithParam<PngCase> {};

// Colours exactly as netpbm scales them to 8 bits (rounded), alpha exactly as stored.
TEST_P(PngFixture, DecodesTheSamplesTheFileHolds) {
  const PngCase& c = GetParam();
  const Bitmap bitmap = DecodePng(test::ReadBytes(PngPath(std::string(c.name) + ".png")));
  EXPECT_EQ(bitmap.format(), c.alpha ? PixelFormat::k32 : PixelFormat::k24);
  EXPECT_EQ(Compare(bitmap, test::ReadPnm(PngPath("expected/" + std::string(c.name) + ".pnm")), 0), "");
  if (c.alpha) {
    EXPECT_EQ(CompareAlpha(bitmap, test::ReadPnm(PngPath("expected/" + std::string(c.name) + ".alpha.pgm"))), "");
  }
}

// Drawn on white (as the writers of "a new bitmap" take it) and written as DIB (drawn on black),
// the alpha is composed in sRGB values, as ImageMagick flattens it.
class PngAlphaFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(PngAlphaFixture, ComposesAlphaOverWhiteForWritersAndBlackForDib) {
  const std::string base = GetParam();
  std::unique_ptr<Graphic> graphic = LoadNetworkGraphic(test::ReadBytes(PngPath(base + ".png")));
  const test::PnmImage on_white = test::ReadPnm(PngPath("expected/" + base + ".white.ppm"));
  EXPECT_EQ(Compare(RenderToBitmap24(*graphic), on_white, 1), "");
  EXPECT_EQ(Compare(GraphicAsBitmap(*graphic), on_white, 1), "");

  test::TempDir dir;
  ASSERT_EQ(SaveImageByExtension(dir.file("out.dib"), *graphic), SaveOutcome::Saved);
  const test::PnmImage on_black = test::ReadPnm(PngPath("expected/" + base + ".black.ppm"));
  const std::vector<std::uint32_t> dib = test::MagickPixels("bmp:" + dir.file("out.dib"));
  ASSERT_EQ(dib.size(), on_black.rgb.size());
  EXPECT_EQ(Compare(test::BitmapOf(on_black.width, on_black.height, dib), on_black, 1), "");
}

INSTANTIATE_TEST_SUITE_P(Files, PngFixture,
                         ::testing::Values(PngCase{"flat16", false}, PngCase{"rgb16", false}, PngCase{"grey16", false},
                                           PngCase{"grey16_flat", false}, PngCase{"rgb16_gama", false},
                                           PngCase{"grey16_adam7", false}, PngCase{"rgba16_adam7", true},
                                           PngCase{"rgba8", true}, PngCase{"greya8", true},
                                           PngCase{"trns_palette", true}, PngCase{"trns_rgb", true},
                                           PngCase{"trns_grey16", true}),
                         [](const ::testing::TestParamInfo<PngCase>& p) { return std::string(p.param.name); });
INSTANTIATE_TEST_SUITE_P(Files, PngAlphaFixture,
                         ::testing::Values("rgba16_adam7", "rgba8", "greya8", "trns_palette", "trns_rgb", "trns_grey16"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

TEST(PngRead, SixteenBitSamplesAreSrgbNotLinear) {
  EXPECT_EQ(DecodePng(test::ReadBytes(PngPath("flat16.png"))).pixelRgb(2, 1), 0x6432C8u);  // 100, 50, 200
  EXPECT_EQ(DecodePng(test::ReadBytes(PngPath("grey16_flat.png"))).pixelRgb(0, 0), 0x646464u);
}

TEST(PngRead, InterlacedSixteenBitRowsStayInPlace) {
  const Bitmap b = DecodePng(test::ReadBytes(PngPath("grey16_adam7.png")));
  ASSERT_EQ(b.height(), 64);
  EXPECT_EQ(b.pixelRgb(0, 0), 0u);
  EXPECT_EQ(b.pixelRgb(0, 63), 0xFFFFFFu);
  for (int y = 1; y < 64; ++y) EXPECT_GT(b.pixelRgb(0, y) & 0xFF, b.pixelRgb(0, y - 1) & 0xFF) << "row " << y;
}

// A file that states linear light is corrected to sRGB, as netpbm's decoder does for a 2.2 display.
TEST(PngRead, GammaChunkOfLinearLightIsCorrectedToSrgb) {
  const Bitmap b = DecodePng(test::ReadBytes(PngPath("grey8_linear.png")));
  EXPECT_EQ(Compare(b, test::ReadPnm(PngPath("expected/grey8_linear.gamma.pgm")), 1), "");
}

TEST(PngRead, HalfTransparentBlackIsMidGreyOnWhite) {
  std::unique_ptr<Graphic> graphic = LoadNetworkGraphic(test::ReadBytes(PngPath("rgba8.png")));
  const std::uint32_t grey = RenderToBitmap24(*graphic).pixelRgb(0, 0);  // black at alpha 128
  EXPECT_NEAR(static_cast<int>(grey & 0xFF), 127, 1);
  // Turned into a plain bitmap (as before a BMP save or a paste target), the same.
  Picture picture;
  picture.setGraphic(std::move(graphic));
  EXPECT_EQ(picture.asBitmap().format(), PixelFormat::k24);
  EXPECT_EQ(picture.graphic()->bitmap()->pixelRgb(0, 0), grey);
}

TEST(PngRead, DamagedAndTruncatedFilesFailWithLibpngsMessage) {
  std::vector<std::uint8_t> bytes = test::ReadBytes(PngPath("rgb16.png"));
  const std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 60);
  EXPECT_THROW(DecodePng(truncated), Error);
  bytes[20] ^= 0xFF;  // inside IHDR: its CRC no longer matches
  try {
    DecodePng(bytes);
    FAIL() << "a damaged header was accepted";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("PNG error: ", 0), 0u) << e.what();
  }
}

// A PNG image inside an icon keeps its alpha; the viewer draws the icon on white.
TEST(IcoPngEntry, KeepsAlphaAndIsComposedOnWhiteInTheViewer) {
  const IconImage icon = ReadIco(test::ReadBytes(DataPath("bmp/ico_png_alpha.ico")));
  const test::PnmImage alpha = test::ReadPnm(DataPath("bmp/expected/ico_png_alpha.alpha.pgm"));
  ASSERT_EQ(icon.alpha.size(), alpha.rgb.size());
  for (std::size_t i = 0; i < alpha.rgb.size(); ++i) EXPECT_EQ(icon.alpha[i], alpha.rgb[i] & 0xFF) << "pixel " << i;
  EXPECT_EQ(Compare(icon.color, test::ReadPnm(DataPath("bmp/expected/ico_png_alpha.ppm")), 0), "");

  const LoadedImage shown = LoadImageForViewer(DataPath("bmp/ico_png_alpha.ico"));
  ASSERT_NE(shown.graphic->bitmap(), nullptr);
  EXPECT_EQ(Compare(*shown.graphic->bitmap(), test::ReadPnm(DataPath("bmp/expected/ico_png_alpha.white.ppm")), 1), "");
}

}  // namespace
}  // namespace vistrel
