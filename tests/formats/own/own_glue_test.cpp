// Vistrel - picture viewer and organiser.
// The viewer routes, writer rows and registry rows that lead to the PCX, .411, PGM and TIFF codecs.
#include <gtest/gtest.h>

#include "formats/camera411.h"
#include "formats/pcx.h"
#include "picture/picture_format_registry.h"
#include "picture/raster_graphic.h"
#include "picture/save_image.h"
#include "picture/viewer_load.h"
#include "formats/tiff.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

// Takes sample files through the three ways that lead to the codecs: the viewer's loader, saving
// by file extension, and the picture format registry. The checks stay at the level a caller sees,
// such as graphic kind, size, notices, save outcome and error text, with a few pixels read back
// after a save. Files made on the spot go into a TempDir, and the rest come from the test data.
// This first test covers the viewer's loader, where a TIFF that cannot be shown ends in Error.
TEST(OwnGlue, ViewerRoutesGiveBitmapGraphicsAndPassTiffNotices) {
  test::TempDir dir;
  // 48 rows of 16 groups of 6 bytes make 4608 bytes. Each group holds four pixels, hence the 64 x
  // 48 expected below.
  test::WriteBytes(dir.file("thumb.411"), std::vector<std::uint8_t>(4608, 128));
  struct Case {
    std::string path;
    int width, height;
    std::size_t notices;
  };
  const Case cases[] = {
      {DataPath("own/rgb24_netpbm.pcx"), 37, 11, 0},
      {dir.file("thumb.411"), 64, 48, 0},
      {DataPath("own/ramp.pgm"), 300, 20, 0},
      {DataPath("own/rgb_lzw_pred2.tif"), 37, 11, 0},
      // Forms the own reader refuses by name are read whole through libtiff, without notices.
      {DataPath("own/rgb_deflate.tif"), 37, 11, 0},
      {DataPath("own/rgb_bigendian.tif"), 37, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const LoadedImage image = LoadImageForViewer(c.path);
    ASSERT_TRUE(image.graphic);
    EXPECT_EQ(image.graphic->kind(), GraphicKind::Bitmap);
    EXPECT_EQ(image.graphic->width(), c.width);
    EXPECT_EQ(image.graphic->height(), c.height);
    // An ASSERT, so that a wrong count ends the test before notices[0] is touched.
    ASSERT_EQ(image.notices.size(), c.notices);
    if (c.notices) {
      EXPECT_EQ(image.notices[0].title, kTiffReadFailedTitle);
      EXPECT_EQ(image.notices[0].text, kTiffReadFailedText);
      EXPECT_TRUE(image.notices[0].read_failed);  // the command line writes nothing after it
    }
  }
  EXPECT_THROW(LoadImageForViewer(DataPath("own/float32.tif")), Error);
}

// The case of the extension does not matter, but its spelling does: "TIF" is saved while "tiff" is
// turned down by outcome, not by exception.
TEST(OwnGlue, PcxAndTifSaveWhileTiffDoesNot) {
  test::TempDir dir;
  Bitmap pixels(5, 3, PixelFormat::k8);
  pixels.row(1)[2] = 9;
  const RasterGraphic graphic(GraphicKind::Bitmap, pixels);
  EXPECT_EQ(SaveImageByExtension(dir.file("a.PCX"), graphic), SaveOutcome::Saved);
  Bitmap back;
  ReadPcxFile(dir.file("a.PCX"), back);
  EXPECT_EQ(back.format(), PixelFormat::k8);  // 256-colour type chosen from the pixel format
  EXPECT_EQ(back.row(1)[2], 9);
  EXPECT_EQ(SaveImageByExtension(dir.file("a.TIF"), graphic), SaveOutcome::Saved);
  EXPECT_EQ(LoadTiff(dir.file("a.TIF")).bitmap.width(), 5);
  EXPECT_EQ(SaveImageByExtension(dir.file("a.tiff"), graphic), SaveOutcome::ExtensionNotSaved);
}

TEST(OwnGlue, RegistryRowsLoadBitmapsAndRefuseOtherNetpbmKinds) {
  // The registry has to be filled before LoadGraphicFromFile can look up a format in it.
  PictureFormatRegistry registry;
  RegisterCodecFormats(registry);
  test::TempDir dir;
  const std::vector<std::uint8_t> tif = test::ReadBytes(DataPath("own/rgb_none.tif"));
  const std::vector<std::uint8_t> pcx = test::ReadBytes(DataPath("own/rgb24_magick.pcx"));
  const std::vector<std::uint8_t> pgm = test::ReadBytes(DataPath("own/ramp.pgm"));
  // Three sets of bytes under nine names. The same P5 grey map has to load as .pgm, .ppm and .pbm,
  // so these extensions lead to one reader that goes by the content.
  const std::pair<const char*, const std::vector<std::uint8_t>*> good[] = {
      {"a.tif", &tif}, {"a.TIFF", &tif}, {"a.fax", &tif}, {"a.pcx", &pcx}, {"a.pcc", &pcx},
      {"a.scr", &pcx}, {"a.pgm", &pgm}, {"a.ppm", &pgm}, {"a.pbm", &pgm}};
  for (const auto& [name, bytes] : good) {
    SCOPED_TRACE(name);
    test::WriteBytes(dir.file(name), *bytes);
    const std::unique_ptr<Graphic> g = LoadGraphicFromFile(registry, dir.file(name));
    EXPECT_EQ(g->kind(), GraphicKind::Bitmap);
    EXPECT_GT(g->width(), 0);
  }
  test::WriteBytes(dir.file("colour.ppm"), test::ReadBytes(DataPath("own/source_rgb.ppm")));
  // EXPECT_THROW would not show the message, so the error is caught by hand; the failure line is
  // reached only when nothing was thrown.
  try {
    LoadGraphicFromFile(registry, dir.file("colour.ppm"));
    ADD_FAILURE() << "P6 read as grey";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Only binary grey-map (P5) Netpbm files can be read");
  }
}

}  // namespace
}  // namespace vistrel
