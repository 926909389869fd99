// Vistrel - picture viewer and organiser.
// The display's profile on X11: the root window's _ICC_PROFILE property (set here through Xlib,
// as a colour-managed desktop sets it) is read, and the view then draws sRGB pictures in the
// display's colours, on its copies only; without the property sRGB is shown as it is. Runs on a
// real X server: CMake starts it under xvfb-run with QT_QPA_PLATFORM=xcb.
//
// Expected colour: sRGB (200, 100, 50) on an Adobe RGB (1998) display is (177.3, 99.9, 56.1), as
// Little CMS's calculator gives it: `echo 200 100 50 | transicc -i "*sRGB" -o AdobeRGB1998.icc`.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/tfrm_vistrel.h"
#include "app/viewer_commands_fixture.h"
#include "formats/bmp.h"
#include "platform/display_profile.h"

// After Qt: Xlib's macros clash with Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vistrel {
namespace {

// The root window's profile property, set and removed as a desktop's colour manager would.
class RootProfile {
 public:
  RootProfile() : display_(XOpenDisplay(nullptr)) {}
  ~RootProfile() {
    if (!display_) return;
    clear();
    XCloseDisplay(display_);
  }
  bool connected() const { return display_ != nullptr; }
  void set(const std::vector<std::uint8_t>& icc) {
    XChangeProperty(display_, DefaultRootWindow(display_), atom(), XA_CARDINAL, 8, PropModeReplace, icc.data(),
                    static_cast<int>(icc.size()));
    XSync(display_, False);
  }
  void clear() {
    XDeleteProperty(display_, DefaultRootWindow(display_), atom());
    XSync(display_, False);
  }

 private:
  Atom atom() { return XInternAtom(display_, "_ICC_PROFILE", False); }
  Display* display_;
};

Bitmap Solid(int w, int h) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = 50, p[1] = 100, p[2] = 200;  // blue, green, red
    }
  return b;
}

class DisplayProfileTest : public test::ViewerCommandsTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    ASSERT_TRUE(root.connected());
    ViewerCommandsTest::SetUp();
    QDir().mkpath(Path(QStringLiteral("pics")));
    test::WriteBytes(dir.file("pics/a_small.bmp"), WriteBmp(Solid(64, 48)));
    test::WriteBytes(dir.file("pics/b_large.bmp"), WriteBmp(Solid(2400, 1800)));
    adobe = test::ReadBytes(test::DataPath("photo/profiles/AdobeRGB1998.icc"));
  }

  std::unique_ptr<TfrmVistrel> OpenSmall() {
    auto w = Open({Path(QStringLiteral("pics/a_small.bmp"))});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->CurrentFile.isEmpty(); }, 10000));
    return w;
  }

  static QColor Centre(TfrmVistrel& w) {
    const QImage shown = w.controls().imgPreview->grab().toImage();
    return shown.pixelColor(shown.width() / 2, shown.height() / 2);
  }
  static bool Near(const QColor& c, int r, int g, int b) {
    return std::abs(c.red() - r) <= 2 && std::abs(c.green() - g) <= 2 && std::abs(c.blue() - b) <= 2;
  }

  RootProfile root;
  std::vector<std::uint8_t> adobe;
};

TEST_F(DisplayProfileTest, TheRootWindowPropertyIsRead) {
  root.set(adobe);
  EXPECT_EQ(ReadX11DisplayProfile(), adobe);
  EXPECT_EQ(ReadDisplayProfile(), adobe);
  root.clear();
  EXPECT_TRUE(ReadX11DisplayProfile().empty());
  EXPECT_TRUE(ReadX11DisplayProfile(":9999").empty());  // no such server
}

TEST_F(DisplayProfileTest, TheViewDrawsInTheDisplaysColours) {
  root.set(adobe);
  auto w = OpenSmall();
  // At actual size.
  EXPECT_TRUE(Near(Centre(*w), 177, 100, 56)) << Centre(*w).name().toStdString();
  // The picture itself keeps its sRGB pixels: saving or copying it gives what the file holds.
  const Graphic* g = w->controls().imgPreview->picture().graphic();
  ASSERT_TRUE(g && g->bitmap());
  EXPECT_EQ(g->bitmap()->pixelRgb(5, 5), 0xC86432u);
  // A large picture, fitted: the view's shrunk copy is converted too (made on a worker thread).
  QTest::mousePress(w->controls().btnNext, Qt::LeftButton);
  QTest::mouseRelease(w->controls().btnNext, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->CurrentFile.endsWith(QStringLiteral("b_large.bmp")); }, 10000));
  EXPECT_TRUE(w->controls().imgPreview->stretched());
  EXPECT_TRUE(QTest::qWaitFor([&] { return Near(Centre(*w), 177, 100, 56); }, 10000)) << Centre(*w).name().toStdString();
}

TEST_F(DisplayProfileTest, WithoutAProfileSrgbIsShownAsItIs) {
  root.clear();
  auto w = OpenSmall();
  EXPECT_TRUE(Near(Centre(*w), 200, 100, 50)) << Centre(*w).name().toStdString();
  // A property that is no profile changes nothing either.
  root.set(std::vector<std::uint8_t>(300, 7));
  auto w2 = OpenSmall();
  EXPECT_TRUE(Near(Centre(*w2), 200, 100, 50)) << Centre(*w2).name().toStdString();
}

}  // namespace
}  // namespace vistrel
