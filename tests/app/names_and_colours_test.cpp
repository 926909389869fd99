// Vistrel - picture viewer and organiser.
// The real main window with a file name that is not UTF-8 (command line, title, stepping, file
// commands), transparency drawn over the picture area's colour, and the stored background colour.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "app/fake_prompter.h"
#include "app/filled_bitmap.h"
#include "app/tfrm_vistrel.h"
#include "formats/bmp.h"
#include "platform/native_names.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

const QString kKey = QStringLiteral("Software\\Tamberlyn\\Vistrel");

class ViewerFidelityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = QString::fromStdString(dir.file("data"));
    services.program_folder = QString::fromStdString(dir.file("program"));
    QDir().mkpath(services.data_folder);
  }

  std::unique_ptr<TfrmVistrel> Open(QStringList args = {}) {
    auto window = std::make_unique<TfrmVistrel>(services, args);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();  // the command line is handled once the window is shown
    return window;
  }

  static void Press(QWidget* button) {
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
  }

  test::TempDir dir;
  MemorySettingsStore settings;
  test::FakePrompter prompter;
  ViewerServices services;
};

bool FileExists(const std::string& bytes) {
  struct stat st {};
  return ::stat(bytes.c_str(), &st) == 0;
}

TEST_F(ViewerFidelityTest, NameThatIsNotUtf8IsListedShownSteppedAndHandled) {
  const std::string folder = dir.file("pics");
  ::mkdir(folder.c_str(), 0700);
  const std::string foreign = folder + "/b\xE9t\xE9.bmp";  // Latin-1, as on an old USB drive
  test::WriteBytes(folder + "/a.bmp", WriteBmp(Filled(3, 3, 10, 10, 10)));
  test::WriteBytes(foreign, WriteBmp(Filled(7, 5, 200, 100, 0)));
  test::WriteBytes(folder + "/c.bmp", WriteBmp(Filled(4, 4, 10, 10, 10)));
  test::WriteBytes(folder + "/d.bmp", WriteBmp(Filled(5, 5, 10, 10, 10)));

  // As the program's main() turns its argv into arguments.
  std::string arg0 = "vistrel", arg1 = foreign;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  auto w = Open(ArgumentsFromArgv(2, argv));
  const QString name = NameFromBytes(QByteArray(foreign.c_str()));
  ASSERT_EQ(w->FileList.size(), 4);
  EXPECT_EQ(w->FileList[1], name);
  EXPECT_EQ(w->windowTitle(), name + QStringLiteral(" (2 of 4) - Windows Bitmap"));
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 7);

  const auto& ui = w->controls();
  Press(ui.btnNext);
  EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("c.bmp (3 of 4) - Windows Bitmap")));
  Press(ui.btnBack);
  EXPECT_EQ(w->windowTitle(), name + QStringLiteral(" (2 of 4) - Windows Bitmap"));
  EXPECT_EQ(w->controls().imgPreview->picture().height(), 5);
  EXPECT_EQ(NativePath(w->CurrentFile), foreign);

  // Copy and delete reach the file by its bytes.
  const std::string copies = dir.file("copies");
  ::mkdir(copies.c_str(), 0700);
  prompter.folders.push_back(QString::fromStdString(copies));
  Press(ui.btnCopyFile);
  EXPECT_EQ(test::ReadBytes(copies + "/b\xE9t\xE9.bmp"), test::ReadBytes(foreign));
  prompter.answers.push_back(true);
  Press(ui.btnDeleteFile);
  EXPECT_FALSE(FileExists(foreign));
  EXPECT_EQ(w->FileList.size(), 3);
  EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("c.bmp (2 of 3) - Windows Bitmap")));
}

// A PNG's transparency is composed over the picture area's colour when it is drawn.
TEST_F(ViewerFidelityTest, TransparentPngShowsThePictureAreaColourThrough) {
  const std::string png = dir.file("rgba8.png");
  test::WriteBytes(png, test::ReadBytes(test::DataPath("png/rgba8.png")));
  prompter.colour = QColor(0, 0, 255);
  auto w = Open();
  w->controls().items.value(QStringLiteral("&Background Color"))->trigger();
  w->CurrentIndex = -1;
  w->LoadFile(QString::fromStdString(png));
  QApplication::processEvents();
  const QImage shown = w->controls().sc->viewport()->grab().toImage();
  // rgba8.png row 0: black at alpha 128, clear red, opaque blue, green at alpha 64.
  const QColor half_black = shown.pixelColor(0, 0);
  EXPECT_EQ(half_black.red(), 0);
  EXPECT_NEAR(half_black.blue(), 127, 1);
  EXPECT_EQ(shown.pixelColor(1, 0), QColor(0, 0, 255));
  EXPECT_EQ(shown.pixelColor(2, 0), QColor(0, 0, 255));
  const QColor quarter_green = shown.pixelColor(3, 0);
  EXPECT_NEAR(quarter_green.green(), 64, 1);
  EXPECT_NEAR(quarter_green.blue(), 191, 1);
  EXPECT_EQ(shown.pixelColor(20, 20), QColor(0, 0, 255));  // the area beside the picture
}

TEST_F(ViewerFidelityTest, BackgroundColourIsStoredOnlyWhenPicked) {
  Open()->close();
  EXPECT_FALSE(settings.value(kKey, QStringLiteral("Main"), QStringLiteral("sc.Color")).has_value());

  prompter.colour = QColor(10, 20, 30);
  {
    auto w = Open();
    w->controls().items.value(QStringLiteral("&Background Color"))->trigger();
    w->close();
  }
  EXPECT_EQ(settings.value(kKey, QStringLiteral("Main"), QStringLiteral("sc.Color")), QStringLiteral("#0a141e"));
  // A later run that picks nothing keeps the stored choice.
  Open()->close();
  EXPECT_EQ(settings.value(kKey, QStringLiteral("Main"), QStringLiteral("sc.Color")), QStringLiteral("#0a141e"));
}

}  // namespace
}  // namespace vistrel
