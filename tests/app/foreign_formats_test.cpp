// Vistrel - picture viewer and organiser.
// Pictures of outside libraries' formats in the real window: listed with the folder, stepped to
// with the keys, and animated WebP and JPEG XL files playing their frames and stopping after their loops.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <filesystem>

#include "app/fake_prompter.h"
#include "app/filled_bitmap.h"
#include "app/picture_view.h"
#include "app/tfrm_vistrel.h"
#include "formats/bmp.h"
#include "platform/settings_store.h"
#include "support/eventually.h"
#include "support/temp_dir.h"
#include "formats/foreign/raw_reader.h"

namespace vistrel {
namespace {

class ForeignFormatsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = Path("data");
    services.program_folder = Path("program");
    QDir().mkpath(services.data_folder);
    QDir().mkpath(Path("pics"));
  }

  QString Path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }
  void CopyFixture(const std::string& from, const std::string& to) const {
    std::filesystem::copy_file(test::DataPath(from), dir.file(to));
  }

  test::TempDir dir;
  MemorySettingsStore settings;
  test::FakePrompter prompter;
  ViewerServices services;
};

// The colour the view shows at a point of the picture.
QRgb Shown(PictureView* view, int x, int y) { return view->grab().toImage().pixel(x, y) & 0xFFFFFF; }

TEST_F(ForeignFormatsWindowTest, WebpFilesJoinTheListAndAnAnimationPlaysItsLoops) {
  test::WriteBytes(dir.file("pics/a.bmp"), WriteBmp(Filled(8, 6, 20, 90, 40)));
  CopyFixture("foreign/webp/lossless.webp", "pics/b.webp");
  CopyFixture("foreign/webp/animated.webp", "pics/c.WEBP");
  test::WriteBytes(dir.file("pics/d.txt"), {'x'});
  auto w = std::make_unique<TfrmVistrel>(services, QStringList{Path("pics")});
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  ASSERT_EVENTUALLY(w->FileList.size() == 3 && !w->CurrentFile.isEmpty(), 5000);
  EXPECT_EQ(w->FileList, (QStringList{Path("pics/a.bmp"), Path("pics/b.webp"), Path("pics/c.WEBP")}));

  const auto& ui = w->controls();
  ui.sc->setFocus();
  QTest::keyClick(ui.sc, Qt::Key_Right);
  EXPECT_EQ(w->windowTitle(), Path("pics/b.webp") + QStringLiteral(" (2 of 3) - WebP Image"));
  QTest::keyClick(ui.sc, Qt::Key_Right);
  ASSERT_EQ(w->CurrentFile, Path("pics/c.WEBP"));
  PictureView* view = ui.imgPreview;
  const Graphic* g = view->picture().graphic();
  ASSERT_TRUE(g);
  ASSERT_EQ(g->frameCount(), 3);
  EXPECT_EQ(g->loopCount(), 2);

  // The frames differ everywhere; what the window shows follows them.
  auto frame_colour = [&](int frame) {
    std::unique_ptr<Graphic> copy = g->clone();
    copy->setFrame(frame);
    return copy->bitmap()->pixelRgb(5, 5);
  };
  ASSERT_NE(frame_colour(0), frame_colour(1));
  EXPECT_EVENTUALLY(g->currentFrame() == 1 && Shown(view, 5, 5) == frame_colour(1), 2000);
  EXPECT_EVENTUALLY(g->currentFrame() == 2 && Shown(view, 5, 5) == frame_colour(2), 2000);
  EXPECT_EVENTUALLY(g->currentFrame() == 0, 2000);  // the second pass
  // After two passes (400 ms each) it rests on the last frame.
  EXPECT_EVENTUALLY(g->currentFrame() == 2, 2000);
  QTest::qWait(900);
  EXPECT_EQ(g->currentFrame(), 2);
  EXPECT_EQ(Shown(view, 5, 5), frame_colour(2));
}

TEST_F(ForeignFormatsWindowTest, AJpegXlAnimationIsNamedAndStopsOnItsLastFrameAfterItsLoops) {
  test::WriteBytes(dir.file("pics/a.bmp"), WriteBmp(Filled(8, 6, 20, 90, 40)));
  CopyFixture("foreign/jxl/loops.jxl", "pics/b.jxl");  // red, green, blue frames (100, 250, 50 ms), played twice
  auto w = std::make_unique<TfrmVistrel>(services, QStringList{Path("pics")});
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  ASSERT_EVENTUALLY(w->FileList.size() == 2 && !w->CurrentFile.isEmpty(), 5000);

  const auto& ui = w->controls();
  ui.sc->setFocus();
  QTest::keyClick(ui.sc, Qt::Key_Right);
  ASSERT_EQ(w->CurrentFile, Path("pics/b.jxl"));
  EXPECT_EQ(w->windowTitle(), Path("pics/b.jxl") + QStringLiteral(" (2 of 2) - JPEG XL Image"));
  PictureView* view = ui.imgPreview;
  const Graphic* g = view->picture().graphic();
  ASSERT_TRUE(g);
  ASSERT_EQ(g->frameCount(), 3);
  EXPECT_EQ(g->loopCount(), 2);
  EXPECT_EVENTUALLY(g->currentFrame() == 1 && Shown(view, 2, 2) == 0x0AB41Eu, 2000);
  // Two passes take 800 ms; then the blue last frame stays.
  EXPECT_EVENTUALLY(g->currentFrame() == 2 && Shown(view, 2, 2) == 0x0A14A0u, 3000);
  QTest::qWait(600);
  EXPECT_EQ(g->currentFrame(), 2);
  EXPECT_EQ(Shown(view, 2, 2), 0x0A14A0u);
}

}  // namespace
TEST_F(ForeignFormatsWindowTest, CameraRawFilesJoinTheListAndShowTheDevelopedPicture) {
  test::WriteBytes(dir.file("pics/a.bmp"), WriteBmp(Filled(8, 6, 20, 90, 40)));
  CopyFixture("foreign/raw/rgb_preview_cw.dng", "pics/b.dng");
  CopyFixture("foreign/raw/jpeg_preview.dng", "pics/c.NEF");  // LibRaw goes by the content
  auto w = std::make_unique<TfrmVistrel>(services, QStringList{Path("pics")});
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  ASSERT_EVENTUALLY(w->FileList.size() == 3 && !w->CurrentFile.isEmpty(), 5000);
  EXPECT_EQ(w->FileList, (QStringList{Path("pics/a.bmp"), Path("pics/b.dng"), Path("pics/c.NEF")}));

  const auto& ui = w->controls();
  ui.sc->setFocus();
  QTest::keyClick(ui.sc, Qt::Key_Right);
  EXPECT_EQ(w->windowTitle(), Path("pics/b.dng") + QStringLiteral(" (2 of 3) - Digital Negative (camera RAW)"));
  PictureView* view = ui.imgPreview;
  ASSERT_EVENTUALLY(view->picture().graphic() && view->picture().graphic()->kind() == GraphicKind::Raw, 5000);
  const Graphic* g = view->picture().graphic();
  // The developed picture, upright: the camera was turned a quarter clockwise.
  const Bitmap developed = DecodeRaw(test::ReadBytes(dir.file("pics/b.dng")));
  ASSERT_TRUE(g->bitmap());
  EXPECT_EQ(g->width(), 64);
  EXPECT_EQ(g->height(), 96);
  EXPECT_EQ(*g->bitmap(), developed);
  EXPECT_EVENTUALLY(Shown(view, 10, 80) == developed.pixelRgb(10, 80), 2000);

  QTest::keyClick(ui.sc, Qt::Key_Right);
  EXPECT_EQ(w->windowTitle(), Path("pics/c.NEF") + QStringLiteral(" (3 of 3) - Nikon RAW Image"));
  ASSERT_EVENTUALLY(view->picture().graphic() && view->picture().graphic()->width() == 96, 5000);
}

// Named on the command line, a RAW file goes the first paint's way (its embedded preview first)
// and ends as a load shows it: the developed picture, the preview gone.
TEST_F(ForeignFormatsWindowTest, ACameraRawFileOfTheCommandLineEndsDeveloped) {
  CopyFixture("foreign/raw/jpeg_preview_ccw.dng", "pics/first.dng");
  auto w = std::make_unique<TfrmVistrel>(services, QStringList{Path("pics/first.dng")});
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  const QString title = Path("pics/first.dng") + QStringLiteral(" (1 of 1) - Digital Negative (camera RAW)");
  ASSERT_EVENTUALLY(w->windowTitle() == title, 10000);
  PictureView* view = w->controls().imgPreview;
  ASSERT_EVENTUALLY(view->picture().graphic() && !view->showsPreview(), 5000);
  const Graphic* g = view->picture().graphic();
  EXPECT_EQ(g->kind(), GraphicKind::Raw);
  ASSERT_TRUE(g->bitmap());
  EXPECT_EQ(*g->bitmap(), DecodeRaw(test::ReadBytes(dir.file("pics/first.dng"))));
  EXPECT_EQ(view->displaySize(), QSize(64, 96));
}

}  // namespace vistrel
