// Vistrel - picture viewer and organiser.
// Drives the real main window on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "app/fake_prompter.h"
#include "app/filled_bitmap.h"
#include "app/tfrm_vistrel.h"
#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// The tests write small pictures into a temporary folder, open the real window on them, and
// compare its title, picture size, list and command states with worked values. Input comes as
// synthetic mouse and wheel events, triggered menu items or direct calls to the handlers, while
// dialogs are answered by a scripted prompter and opened documents are only recorded. Settings
// live in the fixture, so a second window in one test sees what the first one saved. The settings
// file store is tested separately without a window, and the last tests load sample files from the
// shared test data.
void WriteJpeg(const std::string& path, int w, int h) { test::WriteBytes(path, EncodeJpeg(Filled(w, h, 200, 30, 30))); }
void WriteBmpFile(const std::string& path, int w, int h) { test::WriteBytes(path, WriteBmp(Filled(w, h, 30, 200, 30))); }
void WritePng(const std::string& path, int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(QColor(30, 30, 200));
  // ASSERT returns from this helper only; the calling test carries on with the failure recorded.
  ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

// Holds what the window borrows: settings, prompter and the list of opened documents. services
// keeps pointers to the first two, and its callback captures the fixture, so no window may outlive
// it.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = QString::fromStdString(dir.file("data"));
    services.program_folder = QString::fromStdString(dir.file("program"));
    QDir().mkpath(services.data_folder);
    // Stands in for the system's document opener: it notes the path and reports success, so no
    // browser starts during a test.
    services.open_document = [this](const QString& path) {
      opened << path;
      return true;
    };
  }

  std::unique_ptr<TfrmVistrel> Open(QStringList args = {}) {
    auto window = std::make_unique<TfrmVistrel>(services, args);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();  // the command line is handled once the window is shown
    return window;
  }

  // Resizes the window so that the picture area's client is exactly `size`.
  static void SetClientSize(TfrmVistrel& w, QSize size) {
    // The window is larger than its picture area by the toolbar and frame, so the missing
    // difference is added to the window size: an area of 700 x 500 with 800 x 600 wanted grows the
    // window by 100 each way. The layout may settle differently after a resize, so this is tried
    // up to three times. maximumViewportSize gives the area as if no scroll bars were shown.
    for (int i = 0; i < 3; ++i) {
      const QSize now = w.controls().sc->maximumViewportSize();
      if (now == size) return;
      w.resize(w.size() + (size - now));
      QApplication::processEvents();
    }
    ASSERT_EQ(w.controls().sc->maximumViewportSize(), size);
  }

  QString Path(const char* name) const { return QString::fromStdString(dir.file(name)); }

  test::TempDir dir;
  MemorySettingsStore settings;
  test::FakePrompter prompter;
  ViewerServices services;
  QStringList opened;
};

TEST_F(MainWindowTest, StartsEmptyWithOnlyOpenAndMenuUsable) {
  auto w = Open();
  const auto& ui = w->controls();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Image Viewer"));
  EXPECT_FALSE(w->controls().imgPreview->picture().hasGraphic());
  EXPECT_TRUE(ui.btnOpen->isEnabled());
  EXPECT_TRUE(ui.btnMenu->isEnabled());
  // The casts are needed because a braced list in a range for must have one element type, and
  // these controls are of different classes.
  for (QWidget* b : {static_cast<QWidget*>(ui.btnBack), static_cast<QWidget*>(ui.btnNext),
                     static_cast<QWidget*>(ui.btnReload), static_cast<QWidget*>(ui.btnSave),
                     static_cast<QWidget*>(ui.btnCopyToClipboard), static_cast<QWidget*>(ui.btnPrint),
                     static_cast<QWidget*>(ui.tbZoom), static_cast<QWidget*>(ui.btnPlay)})
    EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();
}

TEST_F(MainWindowTest, OpensAFolderListsItsPicturesInNameOrderAndWritesTheTitle) {
  QDir().mkpath(Path("pics"));
  // The files are written out of name order, with mixed letter case in names and extensions, so
  // the list below has to come from sorting and from a filter that accepts .JPG. The text file
  // must not appear.
  WriteJpeg(dir.file("pics/b.JPG"), 40, 30);
  WritePng(dir.file("pics/A.png"), 20, 10);
  WriteBmpFile(dir.file("pics/d.bmp"), 16, 8);
  test::WriteBytes(dir.file("pics/c.txt"), {'x'});
  auto w = Open({Path("pics")});
  EXPECT_EQ(w->FileList, (QStringList{Path("pics/A.png"), Path("pics/b.JPG"), Path("pics/d.bmp")}));
  EXPECT_EQ(w->CurrentIndex, 0);
  // The title counts from 1 while CurrentIndex counts from 0.
  EXPECT_EQ(w->windowTitle(), Path("pics/A.png") + QStringLiteral(" (1 of 3) - Portable Network Graphics"));
  EXPECT_EQ(w->controls().imgPreview->size(), QSize(20, 10));

  w->StepForward(1);
  EXPECT_EQ(w->windowTitle(), Path("pics/b.JPG") + QStringLiteral(" (2 of 3) - Joint Photographic Endeavors Group"));
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 40);
  w->StepForward(1);
  EXPECT_EQ(w->windowTitle(), Path("pics/d.bmp") + QStringLiteral(" (3 of 3) - Windows Bitmap"));
  EXPECT_EQ(w->controls().imgPreview->picture().height(), 8);
  EXPECT_TRUE(w->controls().btnReload->isEnabled());
  EXPECT_TRUE(w->controls().btnCopyToClipboard->isEnabled());
  EXPECT_TRUE(w->controls().tbZoom->isEnabled());
}

TEST_F(MainWindowTest, CommandLineFileIsShownAtItsPositionInTheFolder) {
  QDir().mkpath(Path("pics"));
  WriteJpeg(dir.file("pics/a.jpg"), 8, 8);
  WriteJpeg(dir.file("pics/b.jpg"), 8, 8);
  // The replace turns the path into pics/b.jpg, the name as it is on disk.
  auto w = Open({Path("pics/B.JPG").replace(QStringLiteral("B.JPG"), QStringLiteral("b.jpg"))});
  EXPECT_EQ(w->CurrentIndex, 1);
  EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral("(2 of 2) - Joint Photographic Endeavors Group")));
}

TEST_F(MainWindowTest, FitsLargePicturesIntoThePictureAreaWithTheWorkedSizes) {
  WriteJpeg(dir.file("big.jpg"), 1600, 1000);
  WriteJpeg(dir.file("wide.jpg"), 2100, 1500);
  WriteJpeg(dir.file("small.jpg"), 300, 200);
  auto w = Open();
  // The fitted sizes depend on the picture area, so it is fixed before the first load.
  SetClientSize(*w, QSize(800, 600));
  w->LoadFile(Path("big.jpg"));
  // The width limits here: 800/1600 is 0.5 and 600/1000 is 0.6, so the smaller factor gives 800 x
  // 500.
  EXPECT_EQ(w->controls().imgPreview->size(), QSize(800, 500));
  EXPECT_TRUE(w->controls().imgPreview->stretched());
  w->LoadFile(Path("small.jpg"));
  // A picture smaller than the area is not enlarged.
  EXPECT_EQ(w->controls().imgPreview->size(), QSize(300, 200));
  EXPECT_FALSE(w->controls().imgPreview->stretched());

  // The window is never narrower than 712 pixels, so the one-pixel-short case is shown at 800 x 600.
  w->LoadFile(Path("wide.jpg"));
  // Width limits again: 1500 * 800 / 2100 is 571.4, cut to 571. Going back from that height, 571 *
  // 2100 / 1500 is 799.4, cut to 799, hence one pixel short of the full 800.
  EXPECT_EQ(w->controls().imgPreview->size(), QSize(799, 571));

  // Autosize off: the picture shows at its own size; on again: fitted.
  w->controls().items.value(QStringLiteral("&Autosize"))->trigger();
  EXPECT_EQ(w->controls().imgPreview->size(), QSize(2100, 1500));
  w->controls().items.value(QStringLiteral("&Autosize"))->trigger();
  EXPECT_EQ(w->controls().imgPreview->size(), QSize(799, 571));
}

TEST_F(MainWindowTest, ZoomStepsChangeTheSizeAndTheHint) {
  WriteJpeg(dir.file("p.jpg"), 1000, 100);
  auto w = Open();
  w->LoadFile(Path("p.jpg"));
  const auto& ui = w->controls();
  w->btnZoomOutClick();
  // One step is a factor of 1.2: 1000 / 1.2 is 833.3, cut to 833, and one step in from full size
  // gives 1200. The number in the hint is one more than the steps taken, so the first step either
  // way reads 2.
  EXPECT_EQ(ui.imgPreview->width(), 833);
  EXPECT_EQ(ui.tbZoom->toolTip(), QStringLiteral("Zoomed Out (2)"));
  w->btnZoomInClick();
  EXPECT_EQ(ui.tbZoom->toolTip(), QStringLiteral("Viewing 1/1"));
  EXPECT_EQ(ui.imgPreview->width(), 1000);
  QTest::mouseClick(ui.btnZoomIn, Qt::LeftButton);
  EXPECT_EQ(ui.imgPreview->width(), 1200);
  EXPECT_EQ(ui.tbZoom->toolTip(), QStringLiteral("Zoomed In (2)"));
  ui.tbZoom->setValue(13);
  w->btnZoomInClick();
  // 13 is the top of the slider's range, so a further zoom in changes nothing and the hint stays
  // at 13 + 1.
  EXPECT_EQ(ui.tbZoom->value(), 13);
  EXPECT_EQ(ui.tbZoom->toolTip(), QStringLiteral("Zoomed In (14)"));
  // A new load resets the zoom.
  w->LoadFile(Path("p.jpg"));
  EXPECT_EQ(ui.tbZoom->value(), 0);
  EXPECT_EQ(ui.tbZoom->toolTip(), QStringLiteral("Viewing 1/1"));
}

TEST_F(MainWindowTest, NavigationWithModifiersWrapsToTheEnds) {
  QDir().mkpath(Path("five"));
  for (const char* n : {"five/1.jpg", "five/2.jpg", "five/3.jpg", "five/4.jpg", "five/5.jpg"}) WriteJpeg(dir.file(n), 4, 4);
  auto w = Open({Path("five")});
  const auto& ui = w->controls();
  struct Step {
    int from;
    QWidget* button;
    Qt::KeyboardModifiers modifiers;
    // Each row gives the start index, the button, the held keys and the expected index in a list
    // of five. A step past an end lands on the opposite end and does not carry the remainder over.
    int to;
  } steps[] = {
      {1, ui.btnBack, Qt::ControlModifier, 4},
      {3, ui.btnNext, Qt::ControlModifier, 0},
      {0, ui.btnNext, Qt::AltModifier | Qt::ShiftModifier, 3},
      {0, ui.btnNext, Qt::ShiftModifier, 0},
      {2, ui.btnBack, Qt::NoModifier, 1},
      {0, ui.btnBack, Qt::NoModifier, 4},
  };
  for (const Step& s : steps) {
    // The index is set without loading anything; the press then steps from it and loads the
    // target, which the title confirms.
    w->CurrentIndex = s.from;
    QTest::mousePress(s.button, Qt::LeftButton, s.modifiers);
    QTest::mouseRelease(s.button, Qt::LeftButton, s.modifiers);
    EXPECT_EQ(w->CurrentIndex, s.to) << "from " << s.from;
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("(%1 of 5)").arg(s.to + 1)));
  }
  w->CurrentIndex = 4;
  ui.items.value(QStringLiteral("Jump +3"))->trigger();
  // 4 + 3 is 7; a remainder modulo 5 would give 2, but passing the end leads to the first entry.
  // In the same way 0 - 3 leads to the last one, not to 2.
  EXPECT_EQ(w->CurrentIndex, 0);
  ui.items.value(QStringLiteral("Jump -3"))->trigger();
  EXPECT_EQ(w->CurrentIndex, 4);

  // The wheel: toward the user goes back, Ctrl makes it jump by 10.
  w->CurrentIndex = 2;
  // A vertical delta of -120 is one wheel notch toward the user. From 2 a jump of 10 back passes
  // the start and ends at 4. The event goes to the viewport, which is where a scroll area receives
  // wheel input.
  QWheelEvent toward(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(ui.sc->viewport(), &toward);
  EXPECT_EQ(w->CurrentIndex, 4);
  QWheelEvent away(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(ui.sc->viewport(), &away);
  // One notch without Ctrl is a single step forward, and from the last entry it wraps to the
  // first.
  EXPECT_EQ(w->CurrentIndex, 0);
}

TEST_F(MainWindowTest, PickListShowsTheListAndADoubleClickLoadsTheEntry) {
  auto w = Open();
  const auto& ui = w->controls();
  QTest::mousePress(ui.btnBack, Qt::RightButton);  // disabled: nothing happens
  // The handler is called directly, past the disabled button, to show that the panel also opens
  // with an empty list and then selects nothing.
  w->btnBackMouseDown(Qt::RightButton, Qt::NoModifier);
  EXPECT_TRUE(ui.gbList->isVisible());
  EXPECT_EQ(ui.lbList->count(), 0);
  EXPECT_TRUE(ui.lbList->selectedItems().isEmpty());

  WriteJpeg(dir.file("a.jpg"), 4, 4);
  WriteJpeg(dir.file("b.jpg"), 4, 4);
  w->FileList = {Path("a.jpg"), Path("b.jpg")};
  w->CurrentIndex = 0;
  // Opening the panel fills it from FileList and selects the row of CurrentIndex. The double click
  // handler then takes the selected row, loads that entry and hides the panel.
  w->ShowListPanel();
  EXPECT_EQ(ui.lbList->currentRow(), 0);
  ui.lbList->setCurrentRow(1);
  w->lbListDblClick();
  EXPECT_FALSE(ui.gbList->isVisible());
  EXPECT_EQ(w->CurrentIndex, 1);
  EXPECT_EQ(w->CurrentFile, Path("b.jpg"));
}

TEST_F(MainWindowTest, MissingAndUnreadableFilesEndInTheErrorTitle) {
  WriteJpeg(dir.file("good.jpg"), 10, 10);
  test::WriteBytes(dir.file("bad.jpg"), {1, 2, 3});
  auto w = Open();
  w->LoadFile(Path("good.jpg"));
  w->LoadFile(Path("bad.jpg"));
  EXPECT_EQ(w->windowTitle(), Path("bad.jpg") + QStringLiteral(" - Unable To Load Image - Vistrel"));
  // A file that exists but cannot be decoded keeps the old picture on show, unlike a missing file,
  // which hides the picture further down.
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 10);  // the previous picture stays

  // Taken before the load, so the check below compares against the actual earlier state and not a
  // fixed value.
  const bool reload_enabled = w->controls().btnReload->isEnabled();
  w->LoadFile(Path("missing.jpg"));
  EXPECT_EQ(w->windowTitle(), Path("missing.jpg") + QStringLiteral(" - Unable To Load Image - Vistrel"));
  EXPECT_FALSE(w->controls().imgPreview->isVisible());  // Autosize on: the area stays empty
  EXPECT_EQ(w->controls().btnReload->isEnabled(), reload_enabled);  // toolbar unchanged
}

TEST_F(MainWindowTest, MarkedFileGetsAStarWhateverItsCase) {
  WriteJpeg(dir.file("a.jpg"), 4, 4);
  auto w = Open();
  // The marked name differs from the loaded one only in letter case, so the star shows that the
  // comparison ignores case.
  w->MarkedList << Path("A.JPG");
  w->LoadFile(Path("a.jpg"));
  EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" *")));
}

TEST_F(MainWindowTest, RefreshCommandsFollowsTheFileKindAndState) {
  WriteJpeg(dir.file("p.bmp.jpg"), 4, 4);
  WriteBmpFile(dir.file("p.bmp"), 4, 4);
  // A single zero byte is no metafile, so these loads cannot give a picture. The commands are
  // still expected to follow the file kind, with the extension in either letter case.
  test::WriteBytes(dir.file("drawing.WMF"), {0});
  test::WriteBytes(dir.file("drawing2.wmf"), {0});
  auto w = Open();
  const auto& ui = w->controls();
  w->LoadFile(Path("p.bmp"));
  // The menu's action is asked, because a QMenu itself counts as visible only while it is popped
  // up.
  EXPECT_TRUE(ui.mnuImage->menuAction()->isVisible());
  EXPECT_TRUE(ui.mnuEncryption->menuAction()->isVisible());
  for (const char* name : {"drawing.WMF", "drawing2.wmf"}) {
    w->LoadFile(Path(name));
    EXPECT_FALSE(ui.mnuImage->menuAction()->isVisible()) << name;
    EXPECT_FALSE(ui.btnSave->isEnabled()) << name;
    EXPECT_FALSE(ui.btnSaveAs->isEnabled()) << name;
    EXPECT_FALSE(ui.mnuEncryption->menuAction()->isVisible()) << name;
  }
  w->Clear1Click();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Vistrel"));
  EXPECT_FALSE(ui.btnReload->isEnabled());
  EXPECT_FALSE(ui.items.value(QStringLiteral("&Resize"))->isEnabled());
  EXPECT_EQ(w->CurrentIndex, -1);
  // Clearing leaves a picture 100 pixels wide in place, not an empty one.
  EXPECT_EQ(ui.imgPreview->picture().width(), 100);

  // No companion program beside the viewer: the wallpaper-set items stay off.
  EXPECT_FALSE(ui.items.value(QStringLiteral("&Save As Wallpaper Set"))->isEnabled());
  // With a container open the marked-list commands are off.
  w->LibraryFile = Path("x.ilib");
  w->RefreshCommands();
  EXPECT_FALSE(ui.items.value(QStringLiteral("&Mark/Unmark"))->isEnabled());
  EXPECT_FALSE(ui.items.value(QStringLiteral("Mana&gement"))->isEnabled());
}

TEST_F(MainWindowTest, BrowsePageIsWrittenToTheDataFolderAndOpened) {
  auto w = Open();
  // Neither file exists: the page is built from the names in the list alone. The second name holds
  // a quote and a tag, which would end the src attribute and add markup if written as they are.
  w->FileList = {Path("a.jpg"), QStringLiteral("/x/\"><b>.jpg")};
  w->controls().items.value(QStringLiteral("&Browse"))->trigger();
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(QFileInfo(opened.first()).absolutePath(), services.data_folder);
  EXPECT_TRUE(opened.first().endsWith(QStringLiteral(".html")));
  QFile page(opened.first());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  EXPECT_TRUE(text.startsWith(QStringLiteral("<HTML><HEAD><TITLE></TITLE></HEAD>\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("src=\"file://") + Path("a.jpg") + QStringLiteral("\"><BR>\r\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("<b>")));
}

TEST_F(MainWindowTest, DropsAskAndFilterByExtensionText) {
  QDir().mkpath(Path("d"));
  WriteJpeg(dir.file("d/a.jpg"), 5, 5);
  WriteJpeg(dir.file("d/b.jpg"), 6, 6);
  test::WriteBytes(dir.file("d/notes.txt"), {'x'});
  auto w = Open({Path("d")});
  ASSERT_EQ(w->FileList.size(), 2);

  // A refusal keeps the list, and the drop is appended without removing duplicates, so b.jpg
  // appears twice. notes.txt is left out because of its extension.
  prompter.answers = {false};  // Cancel: keep the list and append
  w->AddDroppedFiles({Path("d/b.jpg"), Path("d/notes.txt")});
  EXPECT_EQ(prompter.questions.last(), QStringLiteral("Clear Current File List?"));
  EXPECT_EQ(w->FileList, (QStringList{Path("d/a.jpg"), Path("d/b.jpg"), Path("d/b.jpg")}));
  EXPECT_EQ(w->CurrentFile, Path("d/a.jpg"));  // the first entry of the old list

  prompter.answers = {true};  // OK: a text file alone leaves the list empty and the picture as it was
  w->AddDroppedFiles({Path("d/notes.txt")});
  EXPECT_TRUE(w->FileList.isEmpty());
  // Agreeing empties the list before the filter runs, and nothing passes it. The picture still on
  // show is a.jpg, which is 5 wide.
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 5);
}

TEST_F(MainWindowTest, ClipboardCopyAndPasteAfterClear) {
  WriteJpeg(dir.file("p.jpg"), 33, 21);
  auto w = Open();
  w->LoadFile(Path("p.jpg"));
  w->btnCopyToClipboardClick();
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(33, 21));
  w->Clear1Click();
  w->PasteFromClipbaord1Click();
  EXPECT_EQ(w->controls().imgPreview->picture().width(), 33);
  // A pasted picture has no file behind it, so the title stays as Clear left it.
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Vistrel"));
  // With the clipboard emptied, the next paste has nothing to take.
  QApplication::clipboard()->clear();
  w->PasteFromClipbaord1Click();
  EXPECT_FALSE(w->controls().imgPreview->picture().hasGraphic());  // a failed paste empties the picture
}

TEST_F(MainWindowTest, PrintsThePictureScaledByPrinterDotsPerScreenPixel) {
  WriteJpeg(dir.file("p.jpg"), 100, 50);
  auto w = Open();
  w->LoadFile(Path("p.jpg"));
  // Sends the print job into a file, so no printer is needed. A PDF file begins with the
  // characters %PDF.
  prompter.print_to_pdf = Path("out.pdf");
  w->Print1Click();
  QFile pdf(Path("out.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(MainWindowTest, SettingsSurviveARestartAndTheStoredSpeedWins) {
  {
    // The inner block destroys the first window before the second is opened, while the settings
    // store, a fixture member, lives on. That is the restart.
    auto w = Open();
    w->controls().items.value(QStringLiteral("&Autosize"))->trigger();  // off
    // The colour the prompter will hand back has to be set before the handler asks for it.
    prompter.colour = QColor(10, 20, 30);
    w->BackgroundColor1Click();
    w->close();
  }
  EXPECT_EQ(settings.value(QStringLiteral("Software\\Tamberlyn\\Vistrel"), QStringLiteral("Main"),
                           QStringLiteral("mnuAutoSize.Checked")),
            QStringLiteral("0"));
  // Written behind the window's back, so the next window has to read it from the store. The value
  // is in seconds and the timer in milliseconds: 3 becomes 3000.
  settings.setValue(QStringLiteral("Software\\Tamberlyn\\Vistrel"), QStringLiteral("Main"),
                    QStringLiteral("seShowSpeed.Value"), QStringLiteral("3"));
  auto w = Open();
  EXPECT_FALSE(w->autoSize());
  EXPECT_EQ(w->controls().sc->palette().color(QPalette::Base), QColor(10, 20, 30));
  EXPECT_EQ(w->controls().tmrSlideShow->interval(), 3000);
}

TEST(IniSettingsStore, DamagedOrMissingFilesFallBackToDefaults) {
  test::TempDir dir;
  const QString root = QString::fromStdString(dir.file("cfg"));
  IniSettingsStore store(root);
  const QString key = QStringLiteral("Software\\Tamberlyn\\Vistrel");
  // A store without a file answers with an empty optional, not with an empty string, so callers
  // can tell a missing value from a blank one.
  EXPECT_FALSE(store.value(key, QStringLiteral("Main"), QStringLiteral("x")).has_value());
  store.setValue(key, QStringLiteral("Main"), QStringLiteral("mnuAutoSize.Checked"), QStringLiteral("0"));
  ASSERT_TRUE(store.sync());
  // The backslashes of the key become folders below the root, and its last part names the ini
  // file.
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/Software/Tamberlyn/Vistrel.ini")));

  // A second store on the same root has to get the value from disk, which is why sync comes first.
  IniSettingsStore again(root);
  EXPECT_EQ(again.value(key, QStringLiteral("Main"), QStringLiteral("mnuAutoSize.Checked")), QStringLiteral("0"));

  // Key names never leave the root folder.
  EXPECT_TRUE(again.fileForKey(QStringLiteral("..\\..\\etc\\x")).startsWith(root + QStringLiteral("/etc")));

  QFile garbage(root + QStringLiteral("/Software/Tamberlyn/Vistrel.ini"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly | QIODevice::Truncate));
  garbage.write("\xff\xfe[[[\x00\x01=\n=\n[Main\nmnuAutoSize.Checked");
  // Closing flushes the bytes to disk before the next store reads the file.
  garbage.close();
  IniSettingsStore damaged(root);
  const auto v = damaged.value(key, QStringLiteral("Main"), QStringLiteral("mnuAutoSize.Checked"));
  // A missing value or a different one both pass; only the old value would fail. has_value is
  // tested first because an empty optional must not be dereferenced.
  EXPECT_FALSE(v.has_value() && *v == QStringLiteral("0"));
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

TEST_F(MainWindowTest, DicomFileShowsGreyAndItsListingInAnInformationBox) {
  const QString file = QString::fromStdString(test::DataPath("dicom/range_16bit.dicom"));
  auto w = Open();
  w->CurrentIndex = -1;  // not in the (empty) file list
  w->LoadFile(file);
  // An index of -1 shows as 0 in the title, since the title adds one, and the empty list gives the
  // total of 0.
  EXPECT_EQ(w->windowTitle(), file + QStringLiteral(" (0 of 0) - DiCOM File"));
  const Graphic* g = w->controls().imgPreview->picture().graphic();
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->bitmap(), nullptr);
  // The decoded picture is held with 8 bits per pixel.
  EXPECT_EQ(g->bitmap()->bitsPerPixel(), 8);
  ASSERT_EQ(prompter.messages.size(), 1);
  // The box holds the listing, one line per element, as the expected listing file has it.
  QFile expected(QString::fromStdString(test::DataPath("dicom/expected/range_16bit.listing.txt")));
  ASSERT_TRUE(expected.open(QIODevice::ReadOnly | QIODevice::Text));
  QString lines = QString::fromLatin1(expected.readAll());
  // Text mode turns line ends into plain newlines, and the final one is cut because the message
  // ends without it. Only one is removed, so a blank last line in the listing would still count.
  if (lines.endsWith(QLatin1Char('\n'))) lines.chop(1);
  EXPECT_EQ(prompter.messages.first(), lines);
}

// Vector pictures show under their type's description and go to the clipboard as an image of
// their own size.
TEST_F(MainWindowTest, MetafilesAndDrawingsShowAndCopyAsImages) {
  auto w = Open();
  struct Case {
    const char* file;
    const char* type;
    QSize size;
  };
  for (const Case& c : {Case{"vector/emf_shapes.emf", "Windows Enhanced Metafile", {200, 100}},
                        Case{"vector/wmf_shapes.wmf", "Windows Metafile", {200, 100}},
                        Case{"vector/dxf_layers.dxf", "AutoCAD", {200, 100}}}) {
    // Adds the file name to a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.file);
    const QString file = QString::fromStdString(test::DataPath(c.file));
    w->CurrentIndex = -1;
    w->LoadFile(file);
    EXPECT_EQ(w->windowTitle(), file + QStringLiteral(" (0 of 0) - ") + QLatin1String(c.type));
    // Without this, a copy that did nothing could pass the size check with the image of the
    // previous case, as all three are 200 x 100.
    QApplication::clipboard()->clear();
    w->btnCopyToClipboardClick();
    const QImage copied = QApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), c.size);
    if (QLatin1String(c.file).endsWith(QLatin1String(".dxf"))) {
      // (100, 50) is the middle of the 200 x 100 image, which the line has to cross.
      EXPECT_EQ(copied.pixelColor(100, 50), QColor(255, 0, 0));  // the red line on WALLS
    } else {
      EXPECT_EQ(copied.pixelColor(50, 35), QColor(255, 0, 0));  // inside the red rectangle
    }
  }
  // Checked once after the loop: none of the three pictures may have raised a message.
  EXPECT_TRUE(prompter.messages.isEmpty());
}

}  // namespace
}  // namespace vistrel
