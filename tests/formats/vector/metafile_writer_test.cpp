// Vistrel - picture viewer and organiser.
// Saving any picture as WMF or EMF: one embedded bitmap that our player shows pixel for pixel,
// a placeable header an independent reader accepts, and libwmf's rendering of what we wrote.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "formats/metafile/wmf_file.h"
#include "picture/metafile/dxf_graphic.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/raster_graphic.h"
#include "picture/render.h"
#include "picture/save_image.h"
#include "formats/png.h"
#include "formats/vector/vector_test_support.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::HexRgb;
using test::ReadBytes;
using test::TempDir;

// A picture with distinct colours in every pixel and an odd width, so that row padding,
// byte order and orientation mistakes all show.
Bitmap Pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 7);
      p[1] = static_cast<std::uint8_t>(y * 11);
      p[2] = static_cast<std::uint8_t>((x * y) ^ 0x5A);
    }
  return b;
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(MetafileWriter, RoundTripThroughOurPlayerIsExact) {
  TempDir dir;
  struct Case {
    const char* name;
    int w, h;
  };
  for (const Case c : {Case{"odd.wmf", 37, 23}, Case{"odd.emf", 37, 23}, Case{"UPPER.WMF", 5, 3},
                       Case{"wide.emf", 301, 2}, Case{"tall.wmf", 1, 97}}) {
    const RasterGraphic original(GraphicKind::Bitmap, Pattern(c.w, c.h));
    const std::string path = dir.file(c.name);
    ASSERT_EQ(SaveImageByExtension(path, original), SaveOutcome::Saved) << c.name;
    const auto loaded = MetafileGraphic::FromBytes(ReadBytes(path));
    EXPECT_EQ(loaded->width(), c.w) << c.name;
    EXPECT_EQ(loaded->height(), c.h) << c.name;
    EXPECT_EQ(loaded->recordCount(), std::string(c.name).find(".emf") != std::string::npos ? 1u : 3u) << c.name;
    const Bitmap back = RenderToBitmap24(*loaded);
    const Bitmap expected = RenderToBitmap24(original);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        ASSERT_EQ(HexRgb(back.pixelRgb(x, y)), HexRgb(expected.pixelRgb(x, y))) << c.name << " at " << x << "," << y;
  }
}

TEST(MetafileWriter, WmfHasThePlaceableHeader) {
  TempDir dir;
  const RasterGraphic original(GraphicKind::Bitmap, Pattern(40, 30));
  SaveImageByExtension(dir.file("p.wmf"), original);
  const std::vector<std::uint8_t> b = ReadBytes(dir.file("p.wmf"));
  ASSERT_GE(b.size(), 40u);
  EXPECT_EQ(U16(b, 0) | (U16(b, 2) << 16), 0x9AC6CDD7u);
  EXPECT_EQ(U16(b, 4), 0);                                   // handle
  EXPECT_EQ(U16(b, 6), 0);                                   // left, top, right, bottom
  EXPECT_EQ(U16(b, 8), 0);
  EXPECT_EQ(U16(b, 10), 40);
  EXPECT_EQ(U16(b, 12), 30);
  EXPECT_EQ(U16(b, 14), 96);                                 // units per inch
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= U16(b, i);
  EXPECT_EQ(U16(b, 20), sum);
  // The WMF header's file size in words matches the file.
  EXPECT_EQ(static_cast<std::size_t>(U16(b, 28) | (U16(b, 30) << 16)) * 2, b.size() - 22);
}

TEST(MetafileWriter, VectorPicturesAreSavedAsOneBitmapOfTheirSize) {
  TempDir dir;
  const auto dxf = DxfGraphic::FromBytes(ReadBytes(test::DataPath("vector/dxf_layers.dxf")));
  SaveImageByExtension(dir.file("d.emf"), *dxf);
  const auto emf = MetafileGraphic::FromBytes(ReadBytes(dir.file("d.emf")));
  EXPECT_EQ(emf->width(), 200);
  EXPECT_EQ(emf->height(), 100);
  EXPECT_EQ(emf->recordCount(), 1u);
  SaveImageByExtension(dir.file("m.wmf"), *emf);
  const auto wmf = MetafileGraphic::FromBytes(ReadBytes(dir.file("m.wmf")));
  const Bitmap a = RenderToBitmap24(*dxf);
  const Bitmap b = RenderToBitmap24(*wmf);
  EXPECT_TRUE(a == b);
}

TEST(MetafileWriter, TooLargeForWmfIsRefused) {
  TempDir dir;
  const RasterGraphic wide(GraphicKind::Bitmap, Bitmap(32768, 1));
  EXPECT_THROW(SaveImageByExtension(dir.file("w.wmf"), wide), Error);
}

// libwmf, an independent WMF reader, renders what we wrote with the same colours.
TEST(MetafileWriter, LibwmfRendersOurWmf) {
  const QString wmf2gd = QStandardPaths::findExecutable("wmf2gd");
  if (wmf2gd.isEmpty()) GTEST_SKIP() << "wmf2gd (libwmf-bin) is not installed";
  TempDir dir;
  // Four flat quadrants: colours that survive any resampling at their centres.
  Bitmap b(64, 32);
  const std::uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x804020};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t c = colours[(y / 16) * 2 + x / 32];
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  const RasterGraphic original(GraphicKind::Bitmap, b);
  SaveImageByExtension(dir.file("q.wmf"), original);
  QProcess process;
  process.start(wmf2gd, {"-t", "png", "--maxwidth=64", "--maxheight=32", "--maxsize", "-o",
                         QString::fromStdString(dir.file("q.png")), QString::fromStdString(dir.file("q.wmf"))});
  ASSERT_TRUE(process.waitForFinished(60000));
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const Bitmap rendered = DecodePng(ReadBytes(dir.file("q.png")));
  const double sx = rendered.width() / 64.0, sy = rendered.height() / 32.0;
  for (int q = 0; q < 4; ++q) {
    const int x = static_cast<int>((16 + 32 * (q % 2)) * sx), y = static_cast<int>((8 + 16 * (q / 2)) * sy);
    EXPECT_EQ(HexRgb(rendered.pixelRgb(x, y)), HexRgb(colours[q])) << "quadrant " << q;
  }
}

}  // namespace
}  // namespace vistrel
