// Vistrel - picture viewer and organiser.
// The slide show driven through the real main window.
#include <QMouseEvent>
#include <stdexcept>

#include "support/eventually.h"
#include "app/tfrm_show_speed.h"
#include "app/viewer_commands_fixture.h"
#include "platform/form_storage.h"

namespace vistrel::test {
namespace {

using SlideShowTest = ViewerCommandsTest;

// Drives the main window's slide show and checks where it leads. Some tests set the file list, the
// index and the library fields by hand and call the tick directly, so their results do not depend
// on time; another shortens the interval and lets the timer run. The others start and stop the
// show by call, menu or middle button and read the timer, the buttons and the window flags. The
// settings store belongs to the fixture and outlives a window, so a test can write before Open()
// and read after close().
TEST_F(SlideShowTest, TickStepsToTheNextEntryAndWrapsAround) {
  auto w = Open();
  const QStringList files = WritePictures({"a.bmp", "b.bmp", "c.bmp"});
  const struct {
    int from;
    int to;
  } cases[] = {{0, 1}, {1, 2}, {2, 0}, {-1, 0}, {7, 0}};
  for (const auto& c : cases) {
    // The previous tick moved the index, so list and index are set afresh for each case. From 2
    // the next index would be 3, past the end, and becomes 0; an index already outside the list,
    // such as 7, also ends at 0.
    w->FileList = files;
    w->CurrentIndex = c.from;
    w->tmrSlideShowTimer();
    EXPECT_EQ(w->CurrentIndex, c.to) << c.from;
    EXPECT_EQ(w->CurrentFile, files[c.to]);
    EXPECT_TRUE(w->windowTitle().startsWith(files[c.to] + QStringLiteral(" (%1 of 3)").arg(c.to + 1)));
    // The timer runs again after each tick, with the play button off.
    EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
    EXPECT_FALSE(w->controls().btnPlay->isEnabled());
    EXPECT_TRUE(w->controls().btnStop->isEnabled());
  }
  // An empty list: the tick does nothing, the show keeps running.
  w->FileList.clear();
  w->CurrentIndex = 0;
  w->tmrSlideShowTimer();
  EXPECT_EQ(w->CurrentIndex, 0);
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
  w->StopSlideShow();
}

TEST_F(SlideShowTest, InAContainerTheTickStepsThroughItsEntriesThenLeavesIt) {
  auto w = Open();
  const QStringList files = WritePictures({"a.bmp", "lib.bmp", "c.bmp"});
  QList<int> shown;
  // Replaces the showing of an entry with a recorder, because no lib.ilib is written here that
  // could be read.
  w->showLibraryEntry_ = [&shown](int index) { shown << index; };
  w->FileList = files;
  w->CurrentIndex = 1;  // the container's own position in the file list
  w->LibraryFile = Path("lib.ilib");
  // Valid entries are 0 to 3, so starting at 2 the first tick reaches the last entry and the
  // second one leaves the container.
  w->LibraryCount = 4;
  w->LibraryIndex = 2;
  w->tmrSlideShowTimer();
  EXPECT_EQ(shown, QList<int>{3});
  EXPECT_EQ(w->LibraryIndex, 3);
  // The position in the file list must stay at 1 meanwhile, since leaving the container continues
  // from it at 2.
  EXPECT_EQ(w->CurrentIndex, 1);
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());

  // Past the last entry: the file after the container is shown and library mode ends.
  w->tmrSlideShowTimer();
  EXPECT_EQ(shown, QList<int>{3});
  EXPECT_EQ(w->CurrentIndex, 2);
  EXPECT_EQ(w->CurrentFile, files[2]);
  EXPECT_TRUE(w->LibraryFile.isEmpty());

  // An entry that cannot be shown stops the show with its message.
  w->LibraryFile = Path("lib.ilib");
  w->LibraryIndex = 0;
  w->showLibraryEntry_ = [](int) { throw std::runtime_error("Entry is damaged"); };
  w->tmrSlideShowTimer();
  EXPECT_FALSE(w->controls().tmrSlideShow->isActive());
  EXPECT_EQ(prompter.messages, QStringList{QStringLiteral("Error: Entry is damaged")});
}

TEST_F(SlideShowTest, StartMakesTheWindowBorderlessAndSuspendsTheSettingsUntilStop) {
  auto w = Open();
  // Taken before the start, because the show maximises the window. Only the size is compared after
  // the stop, not the position.
  const QRect normal = w->geometry();
  w->StartSlideShow();
  EXPECT_TRUE(w->persistenceSuspended());
  EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(w->isMaximized());
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
  EXPECT_EQ(w->controls().tmrSlideShow->interval(), 8000);
  EXPECT_TRUE(w->controls().btnStop->isEnabled());
  EXPECT_FALSE(w->controls().btnPlay->isEnabled());

  w->StopSlideShow();
  EXPECT_FALSE(w->persistenceSuspended());
  EXPECT_FALSE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(w->isMaximized());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->geometry().size(), normal.size());
  EXPECT_FALSE(w->controls().tmrSlideShow->isActive());
  EXPECT_FALSE(w->controls().btnStop->isEnabled());
  EXPECT_TRUE(w->controls().btnPlay->isEnabled());
}

TEST_F(SlideShowTest, ClosingDuringAShowWritesNoSettings) {
  auto w = Open();
  w->StartSlideShow();
  // Counted after the start, so that only writes caused by closing can change the number.
  const int writes = settings.writeCount();
  w->close();
  EXPECT_EQ(settings.writeCount(), writes);

  // The counterpart without a show: it proves that closing normally does write, so the equal count
  // above is not trivially true.
  auto again = Open();
  again->close();  // no show: the settings are stored
  EXPECT_GT(settings.writeCount(), writes);
}

TEST_F(SlideShowTest, TheTimerAdvancesThePicturesOnItsOwn) {
  auto w = Open();
  w->FileList = WritePictures({"a.bmp", "b.bmp", "c.bmp"});
  w->CurrentIndex = 0;
  // The default speed is 8 seconds, so 8 x 2 ms gives 16 ms. It is set before the start, which
  // sets the timer going.
  w->setShowMillisecondsPerSecond(2);  // 16 ms a picture
  w->StartSlideShow();
  // Each index comes round again every three ticks, so one that passes between two checks is met
  // on a later round.
  ASSERT_EVENTUALLY(w->CurrentIndex == 1, 5000);
  ASSERT_EVENTUALLY(w->CurrentIndex == 2, 5000);
  ASSERT_EVENTUALLY(w->CurrentIndex == 0, 5000);
  w->StopSlideShow();
}

TEST_F(SlideShowTest, StoredSpeedBeatsStoredIntervalAndTheDialogSetsIt) {
  FormStorage main(settings, QStringLiteral("Main"));
  // The two stored values disagree on purpose: 3 seconds against 8000 ms. The resulting interval
  // of 3000 shows which one wins.
  main.writeInt(QStringLiteral("seShowSpeed.Value"), 3);
  main.writeInt(QStringLiteral("tmrSlideShow.Interval"), 8000);
  auto w = Open();
  EXPECT_EQ(w->showSpeed(), 3);
  EXPECT_EQ(w->controls().tmrSlideShow->interval(), 3000);

  // The dialog shows the speed; OK with the slider at 30 sets 30 s, also for a running show.
  w->StartSlideShow();
  // Copied out while the dialog is open and checked after it has closed.
  QString shown_label;
  int shown_position = 0;
  ASSERT_TRUE(AnswerDialog<TfrmShowSpeed>([&] { w->AskShowSpeed(); }, [&](TfrmShowSpeed& d) {
    shown_label = d.Label1->text();
    shown_position = d.TrackBar1->value();
    // Moving the slider must update the label at once, before the dialog is accepted.
    d.TrackBar1->setValue(30);
    EXPECT_EQ(d.Label1->text(), QStringLiteral("Show Speed : 30 Seconds"));
    d.Button1->click();
  }));
  EXPECT_EQ(shown_label, QStringLiteral("Show Speed : 3 Seconds"));
  EXPECT_EQ(shown_position, 3);
  EXPECT_EQ(w->showSpeed(), 30);
  EXPECT_EQ(w->controls().tmrSlideShow->interval(), 30000);
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());

  // Cancel changes nothing.
  ASSERT_TRUE(AnswerDialog<TfrmShowSpeed>([&] { w->AskShowSpeed(); }, [](TfrmShowSpeed& d) {
    d.TrackBar1->setValue(5);
    d.Button2->click();
  }));
  EXPECT_EQ(w->showSpeed(), 30);
  EXPECT_EQ(w->controls().tmrSlideShow->interval(), 30000);
  // Stopping comes before closing because a window closed during a show stores nothing, and the 30
  // read below would be missing.
  w->StopSlideShow();
  w->close();
  EXPECT_EQ(main.readInt(QStringLiteral("seShowSpeed.Value"), 0), 30);
}

TEST_F(SlideShowTest, MiddleButtonTogglesOnTheEmptyAreaAtPressAndOnThePictureAtRelease) {
  auto w = Open();
  const QStringList files = WritePictures({"a.bmp", "b.bmp"});
  w->FileList = files;
  w->CurrentIndex = 0;
  w->LoadFile(files[0]);
  QWidget* viewport = w->controls().sc->viewport();
  // The pictures are only 8 x 6 pixels, so a point near the far corner should miss them; the
  // assertion below makes sure of it.
  const QPoint empty = viewport->rect().bottomRight() - QPoint(5, 5);
  ASSERT_FALSE(w->controls().imgPreview->geometry().contains(empty));

  QTest::mousePress(viewport, Qt::MiddleButton, Qt::NoModifier, empty);
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
  // The release must not toggle a second time, or one click would start the show and end it again.
  QTest::mouseRelease(viewport, Qt::MiddleButton, Qt::NoModifier, empty);
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
  QTest::mousePress(viewport, Qt::MiddleButton, Qt::NoModifier, empty);
  EXPECT_FALSE(w->controls().tmrSlideShow->isActive());

  // On the picture the press does nothing; the release toggles.
  PictureView* picture = w->controls().imgPreview;
  QTest::mousePress(picture, Qt::MiddleButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_FALSE(w->controls().tmrSlideShow->isActive());
  QTest::mouseRelease(picture, Qt::MiddleButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
  // Other buttons do not count.
  QTest::mouseClick(picture, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
  w->StopSlideShow();
}

TEST_F(SlideShowTest, MenuItemsStartAndStopTheShow) {
  auto w = Open();
  // Items are looked up by their full text, ampersands included. A text that does not match yields
  // a null pointer, and trigger() on it would crash.
  w->controls().items.value(QStringLiteral("&Start Show"))->trigger();
  EXPECT_TRUE(w->controls().tmrSlideShow->isActive());
  w->controls().items.value(QStringLiteral("&Stop S&how"))->trigger();
  EXPECT_FALSE(w->controls().tmrSlideShow->isActive());
}

}  // namespace
}  // namespace vistrel::test
