// Vistrel - picture viewer and organiser.
// A JPEG too large for the memory budget in the real window (the budget lowered to 1 MB, the
// picture made at test time by ImageMagick): shown fitted from a reduced decode without its
// full-size bitmap, and at 1/1, after real clicks on the zoom buttons and keys on the scroll bar,
// with exactly djpeg's pixels. A tiny file declaring a giant size is still refused.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "app/huge_view.h"
#include "app/tfrm_vistrel.h"
#include "app/viewer_commands_fixture.h"
#include "app/whole_picture.h"
#include "formats/bmp/pnm_image.h"
#include "formats/messages.h"
#include "formats/transform/downscale.h"
#include "picture/huge_picture.h"
#include "picture/viewer_load.h"
#include "platform/form_storage.h"
#include "support/eventually.h"
#include "util/error.h"

namespace vistrel {
namespace {

class HugePictureTest : public test::ViewerCommandsTest {
 protected:
  void SetUp() override {
    ViewerCommandsTest::SetUp();
    if (!test::HaveTool("convert") || !test::HaveTool("djpeg")) GTEST_SKIP() << "needs ImageMagick and djpeg";
    FormStorage(settings, QStringLiteral("Main")).writeInt(QStringLiteral("HugePicture.MegaBytes"), 1);
    QDir().mkpath(Path(QStringLiteral("pics")));
    file_ = dir.file("pics/big.jpg");
  }
  // 2200 x 2000 x 3 bytes is over the 1 MB budget, and 1/1 is past the size decoded whole for the
  // display, so it is drawn from tiles. 4:2:0 sampling.
  void MakePicture() {
    ASSERT_TRUE(test::Run("convert -size 2200x2000 -seed 5 plasma:fractal -sampling-factor 2x2 -quality 88 " + file_));
  }
  void TearDown() override { SetHugePictureBudget(kDefaultHugePictureBytes); }

  // djpeg's decode of the picture at eighths/8 as a bitmap.
  Bitmap Djpeg(int eighths) {
    const std::string out = dir.file("d.ppm");
    EXPECT_TRUE(test::Run("djpeg -dct int -scale " + std::to_string(eighths) + "/8 -pnm -outfile " + out + " " + file_));
    const test::PnmImage pnm = test::ReadPnm(out);
    Bitmap b(pnm.width, pnm.height, PixelFormat::k24);
    for (int y = 0; y < pnm.height; ++y)
      for (int x = 0; x < pnm.width; ++x) {
        const std::uint32_t c = pnm.at(x, y);
        std::uint8_t* p = b.row(y) + 3 * x;
        p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
      }
    return b;
  }

  static const HugeJpegGraphic* Huge(TfrmVistrel& w) {
    return dynamic_cast<const HugeJpegGraphic*>(std::as_const(*w.controls().imgPreview).picture().graphic());
  }

  static void Click(QWidget* button) {
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
  }

  // The first pixel of `shown` (from x0, y0) that is not `expected`'s pixel at (ex, ey) on.
  static std::string FirstDifference(const QImage& shown, int x0, int y0, const Bitmap& expected, int ex, int ey,
                                     int width, int height) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((shown.pixel(x0 + x, y0 + y) & 0xFFFFFF) != expected.pixelRgb(ex + x, ey + y))
          return "screen " + std::to_string(x0 + x) + "," + std::to_string(y0 + y);
    return {};
  }

  std::string file_;
};

TEST_F(HugePictureTest, FittedFromAReducedDecodeWithoutTheWholeBitmap) {
  ASSERT_NO_FATAL_FAILURE(MakePicture());
  auto w = Open({QString::fromStdString(file_)});
  ASSERT_EVENTUALLY(Huge(*w) != nullptr, 10000);
  EXPECT_EQ(Huge(*w)->bitmap(), nullptr);
  PictureView* view = w->controls().imgPreview;
  const QSize fitted = view->displaySize();
  ASSERT_LT(fitted.width(), 2200);
  EXPECT_EVENTUALLY(view->hugeView().complete(), 10000);
  // djpeg's reduced decode at the scale that covers the fitted size, averaged down to it.
  const int eighths = JpegScaleCovering(Huge(*w)->info(), fitted.width(), fitted.height());
  EXPECT_LT(eighths, 8);
  const Bitmap expected = DownscaleByArea(Djpeg(eighths), fitted.width(), fitted.height());
  const QImage shown = view->grab().toImage();
  ASSERT_EQ(shown.size(), fitted);
  EXPECT_EQ(FirstDifference(shown, 0, 0, expected, 0, 0, fitted.width(), fitted.height()), "");
}

TEST_F(HugePictureTest, AtOneToOneTheScreenShowsDjpegsPixels) {
  ASSERT_NO_FATAL_FAILURE(MakePicture());
  auto w = Open({QString::fromStdString(file_)});
  ASSERT_EVENTUALLY(Huge(*w) != nullptr, 10000);
  PictureView* view = w->controls().imgPreview;
  // Zoomed in one step and back: the slider's middle is 1/1.
  Click(w->controls().btnZoomIn);
  Click(w->controls().btnZoomOut);
  ASSERT_EQ(view->displaySize(), QSize(2200, 2000));
  // Panned with the scroll bars' keys, as a person would, to an offset inside the picture.
  QScrollBar* across = w->controls().sc->horizontalScrollBar();
  QScrollBar* down = w->controls().sc->verticalScrollBar();
  QTest::keyClick(across, Qt::Key_End);
  QTest::keyClick(across, Qt::Key_PageUp);
  QTest::keyClick(down, Qt::Key_PageDown);
  QTest::keyClick(down, Qt::Key_Down);
  ASSERT_GT(across->value(), 0);
  ASSERT_GT(down->value(), 0);
  QWidget* viewport = w->controls().sc->viewport();
  EXPECT_EVENTUALLY(view->hugeView().complete(), 10000);
  const QImage shown = viewport->grab().toImage();
  const Bitmap whole = Djpeg(8);
  const int width = std::min(shown.width(), 2200 - across->value());
  const int height = std::min(shown.height(), 2000 - down->value());
  ASSERT_GT(width, 100);
  ASSERT_GT(height, 100);
  EXPECT_EQ(FirstDifference(shown, 0, 0, whole, across->value(), down->value(), width, height), "");
}

TEST_F(HugePictureTest, ACommandOnEveryPixelDecodesTheWholePictureFirst) {
  ASSERT_NO_FATAL_FAILURE(MakePicture());
  auto w = Open({QString::fromStdString(file_)});
  ASSERT_EVENTUALLY(Huge(*w) != nullptr, 10000);
  w->controls().items.value(QStringLiteral("Rotate &90"))->trigger();
  const Graphic* g = std::as_const(*w->controls().imgPreview).picture().graphic();
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->bitmap(), nullptr);
  EXPECT_EQ(g->width(), 2000);
  EXPECT_EQ(g->height(), 2200);
  // The turned bitmap holds djpeg's pixels: its first column, read upwards, is the top row.
  const Bitmap whole = Djpeg(8);
  for (const int x : {0, 1, 999, 2199}) {
    const std::uint32_t top = whole.pixelRgb(x, 0);
    EXPECT_TRUE(g->bitmap()->pixelRgb(1999, x) == top || g->bitmap()->pixelRgb(0, 2199 - x) == top) << x;
  }
  EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(HugePictureTest, SavingAsJpegCopiesTheFileAndAnotherFormatDecodesItWhole) {
  ASSERT_NO_FATAL_FAILURE(MakePicture());
  auto w = Open({QString::fromStdString(file_)});
  ASSERT_EVENTUALLY(Huge(*w) != nullptr, 10000);
  prompter.save_choices.push_back(Prompter::SaveChoice{Path(QStringLiteral("copy.jpg")), 0});
  Click(w->controls().btnSaveAs);
  EXPECT_EQ(test::ReadBytes(dir.file("copy.jpg")), test::ReadBytes(file_));
  EXPECT_NE(Huge(*w), nullptr);  // no pixels were needed
  prompter.save_choices.push_back(Prompter::SaveChoice{Path(QStringLiteral("copy.bmp")), 0});
  Click(w->controls().btnSaveAs);
  EXPECT_EQ(Huge(*w), nullptr);
  ASSERT_TRUE(test::Run("convert " + dir.file("copy.bmp") + " " + dir.file("copy.ppm")));
  const test::PnmImage saved = test::ReadPnm(dir.file("copy.ppm"));
  const Bitmap whole = Djpeg(8);
  ASSERT_EQ(saved.width, 2200);
  ASSERT_EQ(saved.height, 2000);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1234, 567}, std::pair{2199, 1999}})
    EXPECT_EQ(saved.at(x, y), whole.pixelRgb(x, y)) << x << "," << y;
  EXPECT_TRUE(prompter.messages.isEmpty());
}

// Which tiles a view needs, at which scale, and where they are drawn (no window needed).
TEST(TileGrid, ScaleTilesAndTargets) {
  JpegStreamInfo info;
  info.width = 22500;
  info.height = 33300;
  struct Case {
    QSize display;
    int eighths;
    QRect visible;
    QRect tiles;  // margin 0
    QRect with_margin;
  };
  const Case cases[] = {
      // 1/1: tiles straight from the visible pixels; the margin stops at the picture's edges.
      {{22500, 33300}, 8, {1000, 2000, 800, 600}, {QPoint(1, 3), QPoint(3, 5)}, {QPoint(0, 2), QPoint(4, 6)}},
      {{22500, 33300}, 8, {21900, 0, 600, 400}, {QPoint(42, 0), QPoint(43, 0)}, {QPoint(41, 0), QPoint(43, 1)}},
      // A quarter is libjpeg's 2/8 exactly; a little more than that needs the same scale.
      {{5625, 8325}, 2, {0, 0, 600, 400}, {QPoint(0, 0), QPoint(1, 0)}, {QPoint(0, 0), QPoint(2, 1)}},
      {{4000, 5920}, 2, {0, 0, 365, 10}, {QPoint(0, 0), QPoint(1, 0)}, {QPoint(0, 0), QPoint(2, 1)}},
  };
  for (const Case& c : cases) {
    const TileGrid grid = TileGridFor(info, c.display);
    EXPECT_EQ(grid.eighths, c.eighths) << c.display.width();
    EXPECT_EQ(TilesCovering(grid, c.display, c.visible, 0), c.tiles) << c.display.width() << " " << c.visible.x();
    EXPECT_EQ(TilesCovering(grid, c.display, c.visible, 1), c.with_margin) << c.display.width() << " " << c.visible.x();
  }
  const TileGrid full = TileGridFor(info, {22500, 33300});
  EXPECT_EQ(TilePixels(full, 43, 65), QRect(22016, 33280, 484, 20));  // cut at the picture's edges
  const TileGrid quarter = TileGridFor(info, {4000, 5920});
  EXPECT_EQ(quarter.scaled, QSize(5625, 8325));
  const QRectF target = TileTarget(quarter, {4000, 5920}, TilePixels(quarter, 1, 0));
  EXPECT_NEAR(target.x(), 512.0 * 4000 / 5625, 1e-9);
  EXPECT_NEAR(target.width(), 512.0 * 4000 / 5625, 1e-9);
}

TEST(WholePictureRefusal, PastTheBitmapLimitOrTheMemoryAtHand) {
  struct Case {
    int width, height;
    std::uint64_t available;
    bool refused;
  };
  for (const Case& c : {Case{20000, 13334, 0, false}, Case{20000, 13334, std::uint64_t{4} << 30, false},
                        Case{20000, 13334, std::uint64_t{1} << 30, true}, Case{22500, 33300, std::uint64_t{64} << 30, true}}) {
    const QString refusal = WholePictureRefusal(c.width, c.height, c.available);
    EXPECT_EQ(!refusal.isEmpty(), c.refused) << c.width << "x" << c.height << " with " << (c.available >> 20) << " MB";
    if (c.refused) {
      EXPECT_TRUE(refusal.contains(QStringLiteral("%1 x %2").arg(c.width).arg(c.height)));
    }
  }
}

// A start frame patched to a giant size: a header whose few kilobytes of data cannot be that picture.
void WriteGiant(const std::string& from, const std::string& to, int width, int height) {
  std::vector<std::uint8_t> jpeg = test::ReadBytes(from);
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = std::uint8_t(height >> 8), jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8), jpeg[i + 8] = std::uint8_t(width);
      break;
    }
  test::WriteBytes(to, jpeg);
}

TEST_F(HugePictureTest, ADataLessGiantHeaderIsRefused) {
  const std::string small = dir.file("small.jpg");
  ASSERT_TRUE(test::Run("convert -size 40x30 xc:gray50 -quality 80 " + small));
  for (const int side : {64250, 40000}) {
    const std::string giant = dir.file("pics/giant" + std::to_string(side) + ".jpg");
    WriteGiant(small, giant, side, side);
    ASSERT_LT(test::ReadBytes(giant).size(), 1500u);
    // The window first: it registers the picture formats that the direct load below looks up.
    auto w = Open({QString::fromStdString(giant)});
    EXPECT_EVENTUALLY(w->windowTitle().contains(QString::fromLatin1(msg::kUnableToLoadImage)), 10000) << side;
    try {
      LoadImageForViewer(giant);
      ADD_FAILURE() << side << " accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), msg::kImageTooLarge) << side;
    }
    EXPECT_FALSE(std::as_const(*w->controls().imgPreview).picture().hasGraphic());
  }
}

}  // namespace
}  // namespace vistrel
