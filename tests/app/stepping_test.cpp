// Vistrel - picture viewer and organiser.
// Stepping through the list as a person does: presses on the toolbar, the wheel, the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "app/fake_prompter.h"
#include "app/filled_bitmap.h"
#include "app/navigation.h"
#include "app/tfrm_vistrel.h"
#include "app/window_placement.h"
#include "archive/zlb/zlb_archive.h"
#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "platform/form_storage.h"
#include "platform/settings_store.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// Sends mouse, wheel and key events to a main window opened on a temporary folder of small
// pictures, then reads the list index, the current file and the panels. The fixture fills the
// services before a window is built, and OpenFolder() returns only after waiting for the list and
// the first picture. Tests then often set the index by hand to get a known start. The wheel's
// counting and the placing of windows on screens are also checked on their own with tables of
// values, without a window.
class SteppingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The services hold pointers to the fixture's own members, so a window must not outlive the
    // test body that opened it.
    services.settings = &settings;
    services.prompter = &prompter;
    services.data_folder = Path("data");
    services.program_folder = Path("program");
    QDir().mkpath(services.data_folder);
  }

  // A window showing the first of `count` small pictures of a folder.
  std::unique_ptr<TfrmVistrel> OpenFolder(int count) {
    QDir().mkpath(Path("pics"));
    // Numbering from 10 keeps the names at two digits, so name order equals creation order: entry
    // 1 is 11.bmp. The differing widths and colours tell the pictures apart.
    for (int i = 0; i < count; ++i)
      test::WriteBytes(dir.file("pics/" + std::to_string(10 + i) + ".bmp"),
                       WriteBmp(Filled(8 + i, 6, static_cast<std::uint8_t>(20 * i), 90, 40)));
    auto w = std::make_unique<TfrmVistrel>(services, QStringList{Path("pics")});
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // These are EXPECT and not ASSERT because a fatal assertion cannot be used in a function that
    // returns a value. After a timeout the window is still returned and the test goes on.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->FileList.size() == count; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->CurrentFile.isEmpty(); }, 5000));
    return w;
  }

  static void Wheel(QWidget* target, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    // A notch of an ordinary wheel is 120 units of angle delta. The pixel delta stays empty, so
    // only the angle can cause a step.
    QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
  }

  QString Path(const std::string& name) const { return QString::fromStdString(dir.file(name)); }

  // Members are destroyed in reverse order, so the services go before the store and the prompter
  // they point to, and the folder goes last.
  test::TempDir dir;
  MemorySettingsStore settings;
  test::FakePrompter prompter;
  ViewerServices services;
};

TEST_F(SteppingTest, RightPressOnBackOrNextShowsThePickListAndTheLibraryContents) {
  auto w = OpenFolder(3);
  const auto& ui = w->controls();
  for (PressButton* button : {ui.btnNext, ui.btnBack}) {
    // Hidden again for each button, so that the second one has to open the panel itself.
    ui.gbList->hide();
    w->CurrentIndex = 1;
    QTest::mousePress(button, Qt::RightButton);
    QTest::mouseRelease(button, Qt::RightButton);
    QApplication::processEvents();
    EXPECT_TRUE(ui.gbList->isVisible()) << button->toolTip().toStdString();
    EXPECT_EQ(ui.lbList->count(), 3);
    EXPECT_EQ(ui.lbList->currentRow(), 1);
    EXPECT_EQ(w->CurrentIndex, 1);  // no step
  }
  // A left press on the toolbar's background still hides it.
  QTest::mousePress(ui.tbMain, Qt::LeftButton, Qt::NoModifier, QPoint(ui.tbMain->width() - 2, 2));
  EXPECT_FALSE(ui.gbList->isVisible());

  // In library mode the right press lists the container's entries.
  std::vector<std::string> entries;
  for (const char* name : {"e0.jpg", "e1.jpg"}) {
    entries.push_back(dir.file(name));
    test::WriteBytes(entries.back(), EncodeJpeg(Filled(9, 9, 1, 2, 3)));
  }
  TZLBArchive zlb;
  zlb.CreateArchive(dir.file("lib.ilib"));
  zlb.AddFiles(entries);
  // The archive is closed before the window loads it.
  zlb.CloseArchive();
  w->LoadFile(Path("lib.ilib"));
  ASSERT_FALSE(w->LibraryFile.isEmpty());
  QTest::mousePress(ui.btnNext, Qt::RightButton);
  QApplication::processEvents();
  EXPECT_TRUE(ui.gbiLib->isVisible());
  // Two entries, while the folder has three files, so the container's own list is the one shown.
  EXPECT_EQ(ui.lbiLib->count(), 2);
}

TEST(WheelAccumulator, StepsOncePerNotchAndStartsAgainWhenTurnedBack) {
  struct Case {
    std::vector<int> deltas;
    std::vector<int> steps;  // per delta
  };
  // In the third row 60 + 50 = 110 gives no step; -15 drops that and counts anew: -15, -75, -120,
  // one step back. In the last row 240 gives two steps, 130 gives one and keeps 10, 100 makes 110,
  // and 10 completes the next notch.
  const Case cases[] = {
      {{120, 120, -120}, {1, 1, -1}},
      {{15, 15, 15, 15, 15, 15, 15, 15}, {0, 0, 0, 0, 0, 0, 0, 1}},
      {{60, 50, -15, -60, -45}, {0, 0, 0, 0, -1}},  // 110 forward forgotten when turned back
      {{-90, -30, -120}, {0, -1, -1}},
      {{240, 0, 130, 100, 10}, {2, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    // A fresh one for each case, since the remainder of an unfinished notch is kept between calls.
    WheelAccumulator wheel;
    for (std::size_t i = 0; i < c.deltas.size(); ++i) EXPECT_EQ(wheel.add(c.deltas[i]), c.steps[i]) << "delta #" << i;
  }
}

TEST_F(SteppingTest, WheelStepsOncePerNotchAlsoInSmallDeltasAndReversal) {
  auto w = OpenFolder(6);
  QWidget* area = w->controls().sc->viewport();
  w->CurrentIndex = 2;
  w->LoadFile(w->FileList[2]);
  for (int i = 0; i < 8; ++i) Wheel(area, 15);  // a high-resolution wheel's notch
  EXPECT_EQ(w->CurrentIndex, 3);
  for (int i = 0; i < 7; ++i) Wheel(area, 15);  // 105: not yet a notch
  EXPECT_EQ(w->CurrentIndex, 3);
  for (int i = 0; i < 7; ++i) Wheel(area, -15);  // turned back: the count starts again
  EXPECT_EQ(w->CurrentIndex, 3);
  // Now -120 in total, one step back. Had the 105 forward been kept, the sum would be only -15 and
  // nothing would move.
  Wheel(area, -15);
  EXPECT_EQ(w->CurrentIndex, 2);
  // 2 + 5 = 7 is past the last index 5. The result is the first entry, not 7 modulo 6, which would
  // be 1.
  Wheel(area, 120, Qt::ShiftModifier);  // a full notch with Shift jumps by 5, wrapping to 0
  EXPECT_EQ(w->CurrentIndex, 0);
  Wheel(w.get(), -120);  // on the window itself too: back from 0 lands on the last entry
  EXPECT_EQ(w->CurrentIndex, 5);
  EXPECT_EQ(w->CurrentFile, w->FileList[5]);

  // An index past the end of the list (callers may leave one) is no harm to reading ahead.
  w->CurrentIndex = 9;
  w->LoadFile(w->FileList[1]);
  EXPECT_EQ(w->CurrentFile, w->FileList[1]);
}

TEST_F(SteppingTest, KeysStepGoToTheEndsAndLeaveTheMenuShortcutsAlone) {
  auto w = OpenFolder(5);
  const auto& ui = w->controls();
  struct Row {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int from;
    // Equal to `from` where the key must not step, as for Alt+Right and Up.
    int to;
  };
  const Row rows[] = {
      {Qt::Key_Right, Qt::NoModifier, 1, 2},     {Qt::Key_Space, Qt::NoModifier, 1, 2},
      {Qt::Key_PageDown, Qt::NoModifier, 4, 0},  {Qt::Key_Left, Qt::NoModifier, 1, 0},
      {Qt::Key_Backspace, Qt::NoModifier, 3, 2}, {Qt::Key_PageUp, Qt::NoModifier, 0, 4},
      {Qt::Key_Home, Qt::NoModifier, 3, 0},      {Qt::Key_End, Qt::NoModifier, 1, 4},
      {Qt::Key_Right, Qt::AltModifier, 1, 1},    {Qt::Key_Up, Qt::NoModifier, 2, 2},
  };
  for (const Row& r : rows) {
    w->CurrentIndex = r.from;
    // Makes the current file match the index first, so the file check below also holds for keys
    // that do not step.
    w->LoadFile(w->FileList[r.from]);
    ui.sc->setFocus();
    QTest::keyClick(ui.sc, r.key, r.modifiers);
    EXPECT_EQ(w->CurrentIndex, r.to) << QKeySequence(r.key).toString().toStdString() << " from " << r.from;
    EXPECT_EQ(w->CurrentFile, w->FileList[r.to]);
  }
  // The menu's shortcuts are not among these keys.
  for (QAction* item : ui.items)
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Space, Qt::Key_Backspace, Qt::Key_PageUp,
                              Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_F11, Qt::Key_Escape})
      EXPECT_NE(item->shortcut(), QKeySequence(key)) << item->text().toStdString();
  EXPECT_EQ(ui.items.value(QStringLiteral("Go &Next"))->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
  EXPECT_EQ(ui.items.value(QStringLiteral("Zoom &In"))->shortcut(), QKeySequence(Qt::Key_F2));

  // In the open pick list the arrows move its selection; Escape closes it.
  w->CurrentIndex = 1;
  w->ShowListPanel();
  // The selection moves from 1 to 2 while the window's index stays at 1: browsing the panel does
  // not load a picture.
  QTest::keyClick(ui.lbList, Qt::Key_Down);
  EXPECT_EQ(ui.lbList->currentRow(), 2);
  EXPECT_EQ(w->CurrentIndex, 1);
  QTest::keyClick(ui.lbList, Qt::Key_Escape);
  EXPECT_FALSE(ui.gbList->isVisible());
}

TEST_F(SteppingTest, ArrowsScrollAPictureWiderThanTheViewInsteadOfStepping) {
  auto w = OpenFolder(3);
  const auto& ui = w->controls();
  // Overwritten only after the folder was opened, so the file must be loaded again to show the
  // wide picture.
  test::WriteBytes(dir.file("pics/11.bmp"), WriteBmp(Filled(3000, 200, 10, 10, 10)));  // the middle entry
  w->CurrentIndex = 1;
  w->LoadFile(w->FileList[1]);
  ui.items.value(QStringLiteral("&Autosize"))->trigger();  // off: shown at its own size
  QApplication::processEvents();
  // Without a scroll range the arrow would have nothing to scroll, and the checks below would
  // prove nothing.
  ASSERT_GT(ui.sc->horizontalScrollBar()->maximum(), 0);
  ui.sc->setFocus();
  QTest::keyClick(ui.sc, Qt::Key_Right);
  EXPECT_EQ(w->CurrentIndex, 1);
  EXPECT_GT(ui.sc->horizontalScrollBar()->value(), 0);
  QTest::keyClick(ui.sc, Qt::Key_Space);  // not an arrow: steps
  EXPECT_EQ(w->CurrentIndex, 2);
}

TEST_F(SteppingTest, EscapeEndsTheShowLeavesFullScreenAndHidesThePanels) {
  auto w = OpenFolder(3);
  const auto& ui = w->controls();
  ASSERT_TRUE(ui.btnPlay->isEnabled());
  QTest::mousePress(ui.btnPlay, Qt::LeftButton);
  QTest::mouseRelease(ui.btnPlay, Qt::LeftButton);
  ASSERT_TRUE(ui.tmrSlideShow->isActive());
  ASSERT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
  ASSERT_TRUE(w->persistenceSuspended());
  // Opens the pick list during the show, so that a single Escape has the show, the frameless
  // window and a panel to clear away.
  QTest::mousePress(ui.btnNext, Qt::RightButton);
  ASSERT_TRUE(ui.gbList->isVisible());
  ui.sc->setFocus();
  QTest::keyClick(ui.sc, Qt::Key_Escape);
  EXPECT_FALSE(ui.tmrSlideShow->isActive());
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(w->persistenceSuspended());
  EXPECT_TRUE(ui.btnPlay->isEnabled());
  EXPECT_FALSE(ui.btnStop->isEnabled());
  EXPECT_FALSE(ui.gbList->isVisible());

  // F11 toggles full screen; Escape also leaves it.
  QTest::keyClick(ui.sc, Qt::Key_F11);
  // The window system may apply the change later, so the state is waited for, not read at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->isFullScreen(); }, 5000));
  QTest::keyClick(ui.sc, Qt::Key_F11);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isFullScreen(); }, 5000));
  QTest::keyClick(ui.sc, Qt::Key_F11);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->isFullScreen(); }, 5000));
  QTest::keyClick(ui.sc, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isFullScreen(); }, 5000));
}

TEST(PlaceOnScreens, KeepsWindowsOnAScreenThatExistsAndNoLargerThanIt) {
  const QList<QRect> screens = {QRect(0, 0, 1280, 1000), QRect(1280, 0, 1920, 1040)};
  struct Case {
    QRect wanted;
    QRect placed;
  };
  // For the unplugged screen, QRect::center() of the primary is (639, 499), so 872 x 643 goes to
  // 639 - 436 = 203 and 499 - 321 = 178. In the last case x runs from 1200 to 1600: 80 pixels on
  // the first screen and 320 on the second, so it moves to 1280.
  for (const Case& c : {Case{{100, 80, 872, 643}, {100, 80, 872, 643}},          // fits where it is
                        Case{{1500, 100, 872, 643}, {1500, 100, 872, 643}},       // on the second screen
                        Case{{4000, 3000, 872, 643}, {203, 178, 872, 643}},       // screen unplugged: centred on the primary
                        Case{{-2000, -900, 600, 400}, {339, 299, 600, 400}},
                        Case{{10, 10, 1744, 1286}, {0, 0, 1280, 1000}},           // too large: as large as the screen
                        Case{{1200, 500, 400, 300}, {1280, 500, 400, 300}}}) {    // mostly on the second: moved onto it
    EXPECT_EQ(PlaceOnScreens(c.wanted, screens), c.placed) << c.wanted.x() << "," << c.wanted.y();
  }
  // With no screens known the wanted rectangle comes back unchanged.
  EXPECT_EQ(PlaceOnScreens(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10));
  EXPECT_EQ(MinimumWidthOnScreen(712, QRect(0, 0, 640, 512)), 640);
  EXPECT_EQ(MinimumWidthOnScreen(712, QRect(0, 0, 1280, 1000)), 712);
}

TEST_F(SteppingTest, AStoredPlacementOffEveryScreenIsMovedOntoThePrimaryOne) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  FormStorage storage(settings, QStringLiteral("Main"));
  storage.writePlacement(QRect(screen.right() + 3000, screen.bottom() + 2000, 720, 500));
  {
    TfrmVistrel w(services, {});
    EXPECT_TRUE(screen.contains(w.geometry())) << w.geometry().x() << "," << w.geometry().y();
    // The stored size survives the move unless the screen is smaller in that direction.
    EXPECT_EQ(w.size(), QSize(720, 500).boundedTo(screen.size()));
  }
  storage.writePlacement(QRect(0, 0, screen.width() + 900, screen.height() + 700));
  // A new window is needed, because the stored placement is applied while the window is
  // constructed.
  TfrmVistrel w(services, {});
  EXPECT_LE(w.width(), screen.width());
  EXPECT_LE(w.height(), screen.height());
  EXPECT_TRUE(screen.contains(w.geometry()));
}

}  // namespace
}  // namespace vistrel
