// Vistrel - picture viewer and organiser.
// Reading ahead, the shrunk view of large pictures and the first picture of the command line,
// on the real main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cmath>

#include "app/fake_prompter.h"
#include "app/filled_bitmap.h"
#include "app/tfrm_vistrel.h"
#include "app/view_fit.h"
#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "platform/form_storage.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

// A photo-like picture: gradients that differ with `seed`, so neighbours are told apart.
Bitmap Photo(int w, int h, int seed) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      b.row(y)[3 * x] = static_cast<std::uint8_t>((x * 255 / w + seed * 40) & 0xFF);
      b.row(y)[3 * x + 1] = static_cast<std::uint8_t>(((x + y) / 7 + seed * 90) & 0xFF);
      b.row(y)[3 * x + 2] = static_cast<std::uint8_t>(y * 255 / h);
    }
  return b;
}

// Standard deviation of the green channel over the middle half of an image.
double MiddleDeviation(const QImage& image) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
    for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
      const double v = qGreen(image.pixel(x, y));
      sum += v;
      squares += v * v;
      ++n;
    }
  if (n == 0) return 1e9;
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

class PrefetchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = Path("data");
    services.program_folder = Path("program");
    cold_services = services;
    cold_services.settings = &cold_settings;
    QDir().mkpath(services.data_folder);
    FormStorage(cold_settings, QStringLiteral("Main")).writeInt(QStringLiteral("Prefetch.Pictures"), 0);
  }

  // Writes pictures a.jpg, b.jpg, ... into `folder`; returns their names.
  QStringList WriteFolder(const std::string& folder, int count, int w, int h) {
    QDir().mkpath(Path(folder));
    QStringList names;
    for (int i = 0; i < count; ++i) {
      const std::string name = folder + "/" + std::string(1, static_cast<char>('a' + i)) + ".jpg";
      test::WriteBytes(dir.file(name), EncodeJpeg(Photo(w, h, i)));
      names << Path(name);
    }
    return names;
  }

  std::unique_ptr<TfrmVistrel> Open(const ViewerServices& with, const QStringList& args) {
    auto w = std::make_unique<TfrmVistrel>(with, args);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->CurrentFile.isEmpty(); }, 10000));
    return w;
  }

  static void PressNext(TfrmVistrel& w) {
    QTest::mousePress(w.controls().btnNext, Qt::LeftButton);
    QTest::mouseRelease(w.controls().btnNext, Qt::LeftButton);
  }

  static QImage ViewImage(TfrmVistrel& w) { return w.controls().imgPreview->grab().toImage(); }

  QString Path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

  test::TempDir dir;
  MemorySettingsStore settings;
  MemorySettingsStore cold_settings;  // reading ahead switched off
  test::FakePrompter prompter;
  ViewerServices services;
  ViewerServices cold_services;
};

TEST_F(PrefetchTest, AStepToAnEntryReadAheadShowsWhatAColdLoadShows) {
  const QStringList files = WriteFolder("pics", 3, 1600, 1200);
  auto warm = Open(services, {Path("pics")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return warm->prefetcher().holds(files[1]); }, 10000));
  PressNext(*warm);
  EXPECT_FALSE(warm->prefetcher().holds(files[1]));  // taken, not read again

  auto cold = Open(cold_services, {Path("pics")});
  EXPECT_FALSE(cold->prefetcher().holds(files[1]));
  PressNext(*cold);

  EXPECT_EQ(warm->windowTitle(), files[1] + QStringLiteral(" (2 of 3) - Joint Photographic Endeavors Group"));
  EXPECT_EQ(warm->windowTitle(), cold->windowTitle());
  const Graphic* a = warm->controls().imgPreview->picture().graphic();
  const Graphic* b = cold->controls().imgPreview->picture().graphic();
  ASSERT_TRUE(a && b && a->bitmap() && b->bitmap());
  EXPECT_EQ(a->kind(), GraphicKind::Jpeg);
  EXPECT_TRUE(*a->bitmap() == *b->bitmap());
  EXPECT_EQ(warm->controls().imgPreview->displaySize(), cold->controls().imgPreview->displaySize());
  EXPECT_TRUE(warm->controls().imgPreview->stretched());
  // The view at rest: the same averaged copy, ready at once on the warm side.
  const QImage shown = ViewImage(*warm);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ViewImage(*cold) == shown; }, 10000));
}

TEST_F(PrefetchTest, AFileRewrittenBetweenTwoStepsShowsItsNewContent) {
  const QStringList files = WriteFolder("pics", 3, 640, 480);
  auto w = Open(services, {Path("pics")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->prefetcher().holds(files[1]); }, 10000));
  // Rewritten in place with another size.
  test::WriteBytes(files[1].toStdString(), EncodeJpeg(Filled(300, 200, 250, 0, 0)));
  PressNext(*w);
  const Graphic* g = w->controls().imgPreview->picture().graphic();
  ASSERT_TRUE(g && g->bitmap());
  EXPECT_EQ(g->width(), 300);
  EXPECT_GT((g->bitmap()->pixelRgb(10, 10) >> 16) & 0xFF, 200u);  // red now

  // Replaced by another file of the very same size (saved by renaming over it).
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->prefetcher().holds(files[2]); }, 10000));
  const std::vector<std::uint8_t> old_bytes = ReadFileBytes(files[2].toStdString());
  std::vector<std::uint8_t> same_size = old_bytes;
  const std::vector<std::uint8_t> blue = EncodeJpeg(Filled(640, 480, 0, 0, 250));
  ASSERT_LT(blue.size(), same_size.size());
  std::copy(blue.begin(), blue.end(), same_size.begin());  // trailing bytes after EOI are ignored
  test::WriteBytes(dir.file("pics/new.tmp"), same_size);
  ASSERT_TRUE(QFile::remove(files[2]));
  ASSERT_TRUE(QFile::rename(Path("pics/new.tmp"), files[2]));
  PressNext(*w);
  g = w->controls().imgPreview->picture().graphic();
  ASSERT_TRUE(g && g->bitmap());
  EXPECT_GT(g->bitmap()->pixelRgb(10, 10) & 0xFF, 200u);  // blue now
}

TEST_F(PrefetchTest, TheBudgetLimitsWhatIsHeldAndStepsStillShowEverything) {
  const QStringList files = WriteFolder("pics", 5, 1600, 1200);
  FormStorage(settings, QStringLiteral("Main")).writeInt(QStringLiteral("Prefetch.Pictures"), 1);
  auto w = Open(services, {Path("pics")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->prefetcher().idle(); }, 10000));
  int held = 0;
  for (const QString& f : files) held += w->prefetcher().holds(f) ? 1 : 0;
  EXPECT_EQ(held, 1);
  EXPECT_TRUE(w->prefetcher().holds(files[1]));  // the next one first

  // A byte budget below one picture holds none; stepping reads as usual.
  FormStorage(settings, QStringLiteral("Main")).writeInt(QStringLiteral("Prefetch.Pictures"), 3);
  FormStorage(settings, QStringLiteral("Main")).writeInt(QStringLiteral("Prefetch.MegaBytes"), 1);
  auto small = Open(services, {Path("pics")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return small->prefetcher().idle(); }, 10000));
  for (const QString& f : files) EXPECT_FALSE(small->prefetcher().holds(f));
  PressNext(*small);
  EXPECT_EQ(small->CurrentFile, files[1]);
  EXPECT_EQ(small->controls().imgPreview->picture().width(), 1600);
}

// One-pixel black and white stripes fitted into the window show as even grey, also after the
// window is resized (a new averaged copy for the new size).
TEST_F(PrefetchTest, FittedStripesShowAsEvenGreyAtEverySize) {
  Bitmap stripes(2400, 1600);
  for (int y = 0; y < stripes.height(); ++y)
    for (int x = 0; x < stripes.width(); ++x)
      for (int ch = 0; ch < 3; ++ch) stripes.row(y)[3 * x + ch] = (x % 2) ? 255 : 0;
  QDir().mkpath(Path("stripes"));
  test::WriteBytes(dir.file("stripes/s.bmp"), WriteBmp(stripes));
  auto w = Open(services, {Path("stripes/s.bmp")});
  PictureView* view = w->controls().imgPreview;
  ASSERT_TRUE(view->stretched());
  ASSERT_TRUE(QTest::qWaitFor([&] { return MiddleDeviation(ViewImage(*w)) <= 32; }, 10000));
  EXPECT_NEAR(qGreen(ViewImage(*w).pixel(view->width() / 2, view->height() / 2)), 128, 10);

  const QSize before = view->displaySize();
  w->resize(w->width() - 100, w->height() - 90);
  QApplication::processEvents();
  ASSERT_NE(view->displaySize(), before);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ViewImage(*w).size() == view->size() && MiddleDeviation(ViewImage(*w)) <= 32; }, 10000));
}

// The first picture of the command line ends exactly as a load shows it, fitted.
TEST_F(PrefetchTest, TheFirstPictureOfTheCommandLineEndsAsALoadShowsIt) {
  QDir().mkpath(Path("first"));
  const QString file = Path("first/photo.jpg");
  test::WriteBytes(file.toStdString(), EncodeJpeg(Photo(3000, 2000, 5)));
  test::WriteBytes(dir.file("first/other.jpg"), EncodeJpeg(Photo(30, 20, 1)));
  auto w = Open(services, {file});
  const QString title = file + QStringLiteral(" (2 of 2) - Joint Photographic Endeavors Group");
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->windowTitle() == title; }, 10000)) << w->windowTitle().toStdString();
  PictureView* view = w->controls().imgPreview;
  EXPECT_FALSE(view->showsPreview());
  const Graphic* g = view->picture().graphic();
  ASSERT_TRUE(g && g->bitmap());
  EXPECT_TRUE(*g->bitmap() == DecodeJpeg(ReadFileBytes(file.toStdString())));
  const QSize area = w->controls().sc->maximumViewportSize();
  EXPECT_EQ(view->displaySize(), FitSize(3000, 2000, area.width(), area.height()));
  EXPECT_TRUE(w->controls().btnReload->isEnabled());
}

}  // namespace
}  // namespace vistrel
