// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include "formats/bmp.h"
#include "formats/ico.h"
#include "picture/icon_graphic.h"
#include "picture/picture_format_registry.h"
#include "picture/raster_graphic.h"
#include "picture/render.h"
#include "picture/save_image.h"
#include "picture/viewer_load.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::DataPath;

// Follows the bitmap family, icons included, through the layers above the codecs: the format
// registry picks a graphic kind by extension, the viewer and renderer flatten icons, and the save
// function picks a writer by extension. Tests copy fixtures or save pictures into a temporary
// folder, then read the result back with the codecs. Clear looks up an icon's mask, one entry per
// pixel, row by row at the colour bitmap's width, where nonzero means transparent; x and y must be
// inside the icon.
bool Clear(const IconImage& icon, int x, int y) {
  return icon.transparent[static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.color.width()) + static_cast<std::size_t>(x)] != 0;
}

TEST(BitmapFamilyGraphics, EachExtensionLoadsAsItsKind) {
  RegisterMainWindowFormats();
  const PictureFormatRegistry& registry = PictureFormatRegistry::global();
  test::TempDir dir;
  struct Row {
    const char* fixture;
    const char* saved_as;
    GraphicKind kind;
  };
  // Fixtures are saved under another name so that the extension is what varies: one Targa family
  // goes in as .TGA, .win, .vst, .vda and .icb, and .dib yields a different kind from .rle
  // although both hold BMP data.
  for (const Row& r : {Row{"ico_8bit.ico", "a.ico", GraphicKind::Icon}, Row{"tga2_rgb.tga", "a.TGA", GraphicKind::Targa},
                       Row{"tga10_rgb_rle.tga", "a.win", GraphicKind::Targa}, Row{"tga1_cmap.tga", "a.vst", GraphicKind::Targa},
                       Row{"tga3_grey.tga", "a.vda", GraphicKind::Targa}, Row{"tga9_cmap_rle.tga", "a.icb", GraphicKind::Targa},
                       Row{"wbmp_13x7.wbmp", "a.wbmp", GraphicKind::Wbmp}, Row{"bmp8.bmp", "a.dib", GraphicKind::Dib},
                       Row{"rle4_delta.bmp", "a.rle", GraphicKind::Bitmap}}) {
    SCOPED_TRACE(r.saved_as);
    test::WriteBytes(dir.file(r.saved_as), test::ReadBytes(DataPath(std::string("bmp/") + r.fixture)));
    const std::unique_ptr<Graphic> g = LoadGraphicFromFile(registry, dir.file(r.saved_as));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind(), r.kind);
    // The fixtures listed here all measure 13 x 7, so one pair of numbers serves every row.
    EXPECT_EQ(g->width(), 13);
    EXPECT_EQ(g->height(), 7);
  }
}

TEST(BitmapFamilyGraphics, RegisteringTheWinningRowsAgainLeavesTheTableAsItWas) {
  RegisterMainWindowFormats();
  // The registry is global and other tests may already have filled it, so the count is taken after
  // a first registration and not assumed.
  const std::size_t rows = PictureFormatRegistry::global().entries().size();
  RegisterMainWindowFormats();
  RegisterCommonPictureFormats();
  EXPECT_EQ(PictureFormatRegistry::global().entries().size(), rows);
  RegisterPictureFormat("tga", "Other image", GraphicKind::Targa);
  EXPECT_EQ(PictureFormatRegistry::global().find("TGA")->description, "Other image") << "a different row still wins";
  // Puts the usual row back, because the global table outlives this test and would carry the
  // changed description into later ones.
  RegisterPictureFormat("tga", "Targa image", GraphicKind::Targa);
  EXPECT_EQ(PictureFormatRegistry::global().find("tga")->description, "Targa image");
}

TEST(BitmapFamilyGraphics, IconDrawsWithItsMask) {
  const IconImage icon = ReadIco(test::ReadBytes(DataPath("bmp/ico_8bit.ico")));
  const IconGraphic graphic(icon);
  // An icon offers no plain bitmap, so callers have to draw it; the renderer then leaves white
  // wherever the mask is clear.
  EXPECT_EQ(graphic.bitmap(), nullptr);
  const Bitmap drawn = RenderToBitmap24(graphic);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      ASSERT_EQ(drawn.pixelRgb(x, y), Clear(icon, x, y) ? 0xFFFFFFu : icon.color.pixelRgb(x, y)) << x << "," << y;
}

TEST(BitmapFamilyGraphics, ViewerShowsAnIconAsAPlainBitmapOnWhite) {
  test::TempDir dir;
  test::WriteBytes(dir.file("i.ICO"), test::ReadBytes(DataPath("bmp/ico_multi.ico")));
  // The upper-case extension must still select the icon route.
  EXPECT_EQ(RouteForFile(dir.file("i.ICO")), LoadRoute::Icon);
  const LoadedImage loaded = LoadImageForViewer(dir.file("i.ICO"));
  ASSERT_TRUE(loaded.graphic);
  // The viewer hands out an ordinary 24-bit bitmap: the mask is already merged into white pixels,
  // and the result is no longer an icon.
  EXPECT_EQ(loaded.graphic->kind(), GraphicKind::Bitmap);
  const Bitmap* b = loaded.graphic->bitmap();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->format(), PixelFormat::k24);
  const IconImage icon = ReadIco(test::ReadBytes(DataPath("bmp/ico_multi.ico")));
  ASSERT_EQ(b->width(), 26);
  ASSERT_EQ(b->height(), 14);
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 26; ++x)
      ASSERT_EQ(b->pixelRgb(x, y), Clear(icon, x, y) ? 0xFFFFFFu : icon.color.pixelRgb(x, y)) << x << "," << y;
}

TEST(BitmapFamilyGraphics, SavesThroughTheWriterTable) {
  test::TempDir dir;
  Bitmap pixels(13, 7, PixelFormat::k24);
  // Changes the blue byte of the first pixel in each row, from 0 to 180 in steps of 30, so a
  // flipped or shifted DIB would not compare equal below.
  for (int y = 0; y < 7; ++y) pixels.row(y)[0] = static_cast<std::uint8_t>(y * 30);
  const RasterGraphic graphic(GraphicKind::Bitmap, pixels);
  for (const char* name : {"p.wbmp", "p.tga", "p.ico", "p.DIB"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(SaveImageByExtension(dir.file(name), graphic), SaveOutcome::Saved);
  }
  // Type bytes of the two formats: a WBMP starts with 0, and a TGA has 2 at offset 2 for
  // uncompressed true colour.
  EXPECT_EQ(test::ReadBytes(dir.file("p.wbmp"))[0], 0);
  EXPECT_EQ(test::ReadBytes(dir.file("p.tga"))[2], 2);
  const IconImage icon = ReadIco(test::ReadBytes(dir.file("p.ico")));
  EXPECT_EQ(icon.color.width(), 32) << "icons are stretched to 32 by 32";
  EXPECT_EQ(icon.color.height(), 32);
  EXPECT_EQ(ReadBmp(test::ReadBytes(dir.file("p.DIB"))), pixels);
}

TEST(BitmapFamilyGraphics, DibKeepsABitmapsFormatAndDrawsOtherKindsOnBlack) {
  test::TempDir dir;
  Bitmap grey(4, 2, PixelFormat::k8);
  // An index unlike its surroundings in the last pixel; finding 7 again shows that indices were
  // stored, not converted colours.
  grey.row(1)[3] = 7;
  ASSERT_EQ(SaveImageByExtension(dir.file("g.dib"), RasterGraphic(GraphicKind::Bitmap, grey)), SaveOutcome::Saved);
  const Bitmap back = ReadBmp(test::ReadBytes(dir.file("g.dib")));
  EXPECT_EQ(back.format(), PixelFormat::k8);
  EXPECT_EQ(back.row(1)[3], 7);

  const IconImage icon = ReadIco(test::ReadBytes(DataPath("bmp/ico_8bit.ico")));
  ASSERT_EQ(SaveImageByExtension(dir.file("i.dib"), IconGraphic(icon)), SaveOutcome::Saved);
  const Bitmap drawn = ReadBmp(test::ReadBytes(dir.file("i.dib")));
  EXPECT_EQ(drawn.format(), PixelFormat::k24);
  // Saving an icon as DIB puts black under its clear pixels, unlike the white used for viewing and
  // rendering.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x)
      ASSERT_EQ(drawn.pixelRgb(x, y), Clear(icon, x, y) ? 0u : icon.color.pixelRgb(x, y)) << x << "," << y;
}

TEST(BitmapFamilyGraphics, IcoOfAnIconKeepsItsTransparentCornerAsTheKey) {
  test::TempDir dir;
  // A picture whose bottom-left pixel is red: every red pixel becomes transparent.
  Bitmap pixels(32, 32, PixelFormat::k24);
  // Clears blue and green in the bottom-left 16 x 16 quarter of a white picture, which leaves red
  // at 255. The size is already 32 x 32, the size icons are stretched to, so the quarter keeps its
  // sharp edges.
  for (int y = 16; y < 32; ++y)
    for (int x = 0; x < 16; ++x) pixels.row(y)[3 * x] = pixels.row(y)[3 * x + 1] = 0;
  ASSERT_EQ(SaveImageByExtension(dir.file("r.ico"), RasterGraphic(GraphicKind::Bitmap, pixels)), SaveOutcome::Saved);
  const IconImage icon = ReadIco(test::ReadBytes(dir.file("r.ico")));
  // Exactly the red quarter must be clear; a white pixel marked transparent would mean the wrong
  // key colour was taken.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(Clear(icon, x, y), y >= 16 && x < 16) << x << "," << y;
}

}  // namespace
}  // namespace vistrel
