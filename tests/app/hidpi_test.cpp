// Vistrel - picture viewer and organiser.
// The viewer on a high-resolution screen (device pixel ratio 2; see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "app/prompter.h"
#include "app/tfrm_vistrel.h"
#include "app/view_fit.h"
#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// Set before main() makes the application: the offscreen platform with one 1280 x 1024 screen,
// scaled by 2.
const bool kHighResolutionScreen = [] {
  ::setenv("QT_SCALE_FACTOR", "2", 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen:configfile=" VISTREL_HIDPI_SCREEN, 1);
  return true;
}();

// No dialog is expected here; any message would only be recorded.
class SilentPrompter : public QtPrompter {
 public:
  void showError(QWidget*, const QString&, const QString& text) override { messages << text; }
  QStringList messages;
};

class HighResolutionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = QString::fromStdString(dir.file("data"));
    QDir().mkpath(services.data_folder);
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(kHighResolutionScreen);
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    ASSERT_EQ(screen->geometry().size(), QSize(640, 512));
  }

  std::unique_ptr<TfrmVistrel> Open() {
    auto w = std::make_unique<TfrmVistrel>(services, QStringList());
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    return w;
  }

  test::TempDir dir;
  MemorySettingsStore settings;
  SilentPrompter prompter;
  ViewerServices services;
};

TEST_F(HighResolutionTest, TheDefaultWindowFitsTheScreen) {
  auto w = Open();
  const QRect area = w->screen()->availableGeometry();
  EXPECT_LE(w->width(), area.width());
  EXPECT_LE(w->height(), area.height());
  EXPECT_LE(w->minimumWidth(), area.width());
}

// At 1/1 one picture pixel covers one device pixel: a one-pixel checker comes through whole.
TEST_F(HighResolutionTest, ViewingOneToOneShowsOnePicturePixelPerDevicePixel) {
  Bitmap checker(101, 61);
  for (int y = 0; y < checker.height(); ++y)
    for (int x = 0; x < checker.width(); ++x) {
      const bool dark = (x + y) % 2 == 0;
      checker.row(y)[3 * x] = dark ? 10 : 240;
      checker.row(y)[3 * x + 1] = static_cast<std::uint8_t>(x * 2);
      checker.row(y)[3 * x + 2] = static_cast<std::uint8_t>(y * 4);
    }
  test::WriteBytes(dir.file("checker.bmp"), WriteBmp(checker));
  auto w = Open();
  w->LoadFile(QString::fromStdString(dir.file("checker.bmp")));
  PictureView* view = w->controls().imgPreview;
  EXPECT_FALSE(view->stretched());
  EXPECT_EQ(view->displaySize(), QSize(101, 61));
  EXPECT_EQ(view->size(), QSize(51, 31));  // logical pixels, rounded up
  const QImage shown = view->grab().toImage();
  ASSERT_EQ(shown.devicePixelRatio(), 2.0);
  ASSERT_GE(shown.width(), 101);
  ASSERT_GE(shown.height(), 61);
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 101; ++x)
      ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, checker.pixelRgb(x, y)) << "device pixel " << x << "," << y;
}

// The fit compares the picture's pixels with the area's device pixels, and the fitted view is
// drawn at device resolution.
TEST_F(HighResolutionTest, FitAndZoomAreReckonedInDevicePixels) {
  test::WriteBytes(dir.file("wide.jpg"), EncodeJpeg(Bitmap(3000, 2000)));
  test::WriteBytes(dir.file("small.jpg"), EncodeJpeg(Bitmap(100, 50)));
  auto w = Open();
  w->LoadFile(QString::fromStdString(dir.file("wide.jpg")));
  PictureView* view = w->controls().imgPreview;
  const QSize area = w->controls().sc->maximumViewportSize();
  const QSize fitted = FitSize(3000, 2000, area.width() * 2, area.height() * 2);
  EXPECT_TRUE(view->stretched());
  EXPECT_EQ(view->displaySize(), fitted);
  EXPECT_EQ(view->size(), QSize((fitted.width() + 1) / 2, (fitted.height() + 1) / 2));

  w->LoadFile(QString::fromStdString(dir.file("small.jpg")));
  w->btnZoomInClick();
  EXPECT_EQ(view->displaySize(), QSize(120, 60));
  EXPECT_EQ(view->size(), QSize(60, 30));
  EXPECT_EQ(w->controls().tbZoom->toolTip(), QStringLiteral("Zoomed In (2)"));
}

}  // namespace
}  // namespace vistrel
