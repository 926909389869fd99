// Vistrel - picture viewer and organiser.
// Photos in the real window: each of the eight orientations shows upright (a probe of the view's
// pixels against ImageMagick's -auto-orient, stepping with reading ahead as a person does), the
// setting "Main/AutoRotate" and its menu item show the stored pixels, and the first picture of
// the command line is never shown the stored way round, not even by its quick first paint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/tfrm_vistrel.h"
#include "app/viewer_commands_fixture.h"
#include "formats/jpeg.h"
#include "formats/png.h"
#include "platform/form_storage.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

class PhotoWindowTest : public test::ViewerCommandsTest {
 protected:
  void SetUp() override {
    ViewerCommandsTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("pics")));
    for (int o = 1; o <= 8; ++o) {
      const std::string name = "o" + std::to_string(o) + ".jpg";
      test::WriteBytes(dir.file("pics/" + name), test::ReadBytes(test::DataPath("photo/orient/" + name)));
    }
  }

  // The window showing the file named on its command line.
  std::unique_ptr<TfrmVistrel> OpenFile(const QString& file) {
    auto w = Open({file});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->CurrentFile.isEmpty(); }, 10000));
    return w;
  }

  static void PressNext(TfrmVistrel& w) {
    QTest::mousePress(w.controls().btnNext, Qt::LeftButton);
    QTest::mouseRelease(w.controls().btnNext, Qt::LeftButton);
  }

  // The view's pixels against the expected picture: same size, every pixel within 3 levels.
  static ::testing::AssertionResult Shows(TfrmVistrel& w, const std::string& expected_fixture) {
    const Bitmap expected = DecodePng(test::ReadBytes(test::DataPath("photo/orient/" + expected_fixture)));
    const QImage shown = w.controls().imgPreview->grab().toImage();
    if (shown.width() != expected.width() || shown.height() != expected.height())
      return ::testing::AssertionFailure() << "shown " << shown.width() << "x" << shown.height() << ", expected "
                                           << expected.width() << "x" << expected.height();
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) {
        const QRgb s = shown.pixel(x, y);
        const std::uint32_t e = expected.pixelRgb(x, y);
        if (std::abs(qRed(s) - static_cast<int>((e >> 16) & 0xFF)) > 3 || std::abs(qGreen(s) - static_cast<int>((e >> 8) & 0xFF)) > 3 ||
            std::abs(qBlue(s) - static_cast<int>(e & 0xFF)) > 3)
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs";
      }
    return ::testing::AssertionSuccess();
  }

  QString Pic(const std::string& name) const { return Path(QString::fromStdString(name)); }
};

TEST_F(PhotoWindowTest, EveryOrientationShowsUpright) {
  auto w = OpenFile(Pic("pics/o1.jpg"));
  for (int o = 1; o <= 8; ++o) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->CurrentFile == Pic("pics/o" + std::to_string(o) + ".jpg"); }, 5000));
    EXPECT_TRUE(Shows(*w, "o" + std::to_string(o) + ".jpg.expected.png")) << "orientation " << o;
    if (o < 8) {
      // Let the next one be read ahead, so that stepping shows the read-ahead picture.
      const QString next = Pic("pics/o" + std::to_string(o + 1) + ".jpg");
      EXPECT_TRUE(QTest::qWaitFor([&] { return w->prefetcher().holds(next); }, 5000));
      PressNext(*w);
    }
  }
  EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(PhotoWindowTest, TheSettingAndItsMenuItemShowTheStoredPixels) {
  FormStorage(settings, QStringLiteral("Main")).writeBool(QStringLiteral("AutoRotate"), false);
  auto w = OpenFile(Pic("pics/o6.jpg"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->CurrentFile == Pic("pics/o6.jpg"); }, 5000));
  QAction* item = w->controls().items.value(QStringLiteral("Auto-&rotate"));
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isChecked());
  EXPECT_TRUE(Shows(*w, "o1.jpg.expected.png"));  // as stored

  item->trigger();  // on again: the picture is read again, upright
  EXPECT_TRUE(item->isChecked());
  EXPECT_TRUE(Shows(*w, "o6.jpg.expected.png"));
  w->close();  // stores the settings
  EXPECT_EQ(FormStorage(settings, QStringLiteral("Main")).readBool(QStringLiteral("AutoRotate"), false), true);
}

TEST_F(PhotoWindowTest, ByDefaultTheSettingIsOn) {
  auto w = OpenFile(Pic("pics/o8.jpg"));
  EXPECT_TRUE(w->controls().items.value(QStringLiteral("Auto-&rotate"))->isChecked());
  EXPECT_TRUE(w->decodeOptions().auto_rotate);
}

// A large portrait photo stored on its side (orientation 6): every frame of the first paint, the
// quick reduced one included, is portrait, and the end is the whole picture upright.
TEST_F(PhotoWindowTest, TheFirstPaintIsUprightToo) {
  Bitmap stored(3000, 2000, PixelFormat::k24);
  for (int y = 0; y < stored.height(); ++y)
    for (int x = 0; x < stored.width(); ++x) {
      std::uint8_t* p = stored.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x / 12), p[1] = static_cast<std::uint8_t>(y / 8), p[2] = 128;
    }
  std::vector<std::uint8_t> jpeg = EncodeJpeg(stored, 85);
  const std::vector<std::uint8_t> exif = {0xFF, 0xE1, 0, 32, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0,
                                          1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
  jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
  QDir().mkpath(Pic("big"));
  const QString file = Pic("big/portrait.jpg");
  test::WriteBytes(file.toStdString(), jpeg);

  auto w = std::make_unique<TfrmVistrel>(services, QStringList{file});
  PictureView* view = w->controls().imgPreview;
  w->show();
  bool landscape_frame = false;
  const QString title = file + QStringLiteral(" (1 of 1) - Joint Photographic Endeavors Group");
  // Every turn of the event loop until the whole picture shows: no frame may be landscape.
  const bool ended = QTest::qWaitFor(
      [&] {
        if (view->showsPreview() || w->windowTitle() == title) {
          const QSize s = view->displaySize();
          if (!s.isEmpty() && s.width() > s.height()) landscape_frame = true;
        }
        return w->windowTitle() == title && !view->showsPreview();
      },
      20000);
  ASSERT_TRUE(ended) << w->windowTitle().toStdString() << (view->showsPreview() ? " (preview)" : "");
  EXPECT_FALSE(landscape_frame);
  const Graphic* g = view->picture().graphic();
  ASSERT_TRUE(g && g->bitmap());
  EXPECT_EQ(g->width(), 2000);
  EXPECT_EQ(g->height(), 3000);
  EXPECT_TRUE(*g->bitmap() == DecodeJpeg(ReadFileBytes(file.toStdString())));
  // The upright top-left corner is the stored bottom-left one: blue 0, green (1999 / 8).
  const QImage shown = view->grab().toImage();
  EXPECT_LT(qBlue(shown.pixel(1, 1)), 20);
  EXPECT_GT(qGreen(shown.pixel(1, 1)), 220);
}

}  // namespace
}  // namespace vistrel
