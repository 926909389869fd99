// Vistrel - picture viewer and organiser.
// The Associations dialog driven through its controls on the offscreen platform, and its
// command in the main window.
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/answer_modal.h"
#include "support/eventually.h"
#include "app/fake_prompter.h"
#include "app/tfrm_vistrel.h"
#include "tools/assoc/assoc_fixture.h"
#include "tools/assoc/assoc_prompts.h"
#include "tools/assoc/tfrm_assoc.h"

namespace vistrel::assoc {
namespace {

using vistrel::test::AnswerModal;

// Drives the dialog with mouse, key and menu events and checks what reaches the settings store and
// the desktop's files. Tests of the dialog open it on a store of their choice, change the checks
// through the helpers and mostly finish with OK or Cancel; the last one goes through the main
// window's command instead. Messages are collected here rather than shown, so a failure cannot
// hold up a test and its text can be compared. Row numbers in the tests follow the order of the
// file-type table.
class RecordingPrompts : public AssocPrompts {
 public:
  void showMessage(QWidget*, const QString& text) override { messages << text; }
  QStringList messages;
};

class AssocDialogTest : public AssocTest {
 protected:
  // The dialog works on the caller's store and the fixture's prompts, so the store must outlive
  // the returned pointer. Tests therefore declare their store before the dialog.
  std::unique_ptr<TfrmAssoc> Open(SettingsStore& s) {
    auto dialog = std::make_unique<TfrmAssoc>(Context(s), prompts);
    dialog->show();
    // Positions of rows and buttons are needed for the clicks, so the window has to be on screen
    // first. EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  }
  static QStringList Checked(const TfrmAssoc& d) { return d.checkedExtensions(); }
  // Selects a row with the mouse and toggles its check with the space bar, as a person would.
  static void Toggle(TfrmAssoc& d, int row) {
    QListWidget* list = d.chkLB();
    const QRect rect = list->visualItemRect(list->item(row));
    // Item rectangles are in the viewport's coordinates, so the click goes there, while the key
    // goes to the list itself. The click makes the row current; the space bar then flips its
    // check, so a second call undoes the first.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::keyClick(list, Qt::Key_Space);
  }
  // Opens the list's right-click menu and clicks one of its items.
  static void Choose(TfrmAssoc& d, const char* caption) {
    QListWidget* list = d.chkLB();
    // Row 2 is just a place to click; the commands act on the whole list.
    const QPoint at = list->visualItemRect(list->item(2)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    QMenu* menu = d.popSelect();
    ASSERT_EVENTUALLY(menu->isVisible(), 5000);
    QAction* item = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromLatin1(caption)) item = a;
    ASSERT_NE(item, nullptr) << caption;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EVENTUALLY(!menu->isVisible(), 5000);
  }

  RecordingPrompts prompts;
};

TEST_F(AssocDialogTest, ShowsTheTypesUnchecked) {
  auto d = Open(store);
  EXPECT_EQ(d->windowTitle(), "Associations");
  // Fatal, because the checks below read rows up to 37 and item() gives null for a row that does
  // not exist.
  ASSERT_EQ(d->chkLB()->count(), 38);  // the original 23, then WebP, AVIF, HEIC, HEIF, JPEG XL and 10 camera RAW types
  EXPECT_EQ(d->chkLB()->item(0)->text(), ".411 411 Bitmap");
  EXPECT_EQ(d->chkLB()->item(9)->text(), ".iLIB Image Library");
  EXPECT_EQ(d->chkLB()->item(22)->text(), ".WMF Windows Meta File");
  EXPECT_EQ(d->chkLB()->item(23)->text(), ".WEBP WebP Image");
  EXPECT_EQ(d->chkLB()->item(25)->text(), ".HEIC HEIC Image (iPhone photos)");
  EXPECT_EQ(d->chkLB()->item(27)->text(), ".JXL JPEG XL Image");
  EXPECT_TRUE(Checked(*d).isEmpty());
  QStringList captions;
  for (QAction* a : d->popSelect()->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions.join(','), "Select &All,&Select None,&Invert Selection,-,Select &Unused");
  EXPECT_EQ(d->findChild<QPushButton*>("SpeedButton1")->text(), "&OK");
  EXPECT_EQ(d->findChild<QPushButton*>("SpeedButton2")->text(), "&Cancel");
  EXPECT_EQ(d->minimumSize(), d->maximumSize());  // a fixed-size window
  // Every row is in view.
  EXPECT_EQ(d->chkLB()->item(28)->text(), ".DNG Digital Negative (camera RAW)");
  // Row 37 is the last of the 38. Its rectangle lies inside the viewport only if the list shows it
  // without scrolling.
  const QRect last = d->chkLB()->visualItemRect(d->chkLB()->item(37));
  EXPECT_TRUE(d->chkLB()->viewport()->rect().contains(last)) << last.bottom();
}

TEST_F(AssocDialogTest, TheMenuChecksAllNoneOrTheOthers) {
  auto d = Open(store);
  Choose(*d, "Select &All");
  EXPECT_EQ(Checked(*d).size(), 38);
  // With everything checked, these two calls uncheck .DICOM and .JPG, which leaves 36. Inverting
  // then checks exactly those two.
  Toggle(*d, 5);
  Toggle(*d, 12);
  EXPECT_EQ(Checked(*d).size(), 36);
  Choose(*d, "&Invert Selection");
  EXPECT_EQ(Checked(*d), (QStringList{".DICOM", ".JPG"}));
  Choose(*d, "&Select None");
  EXPECT_TRUE(Checked(*d).isEmpty());
}

TEST_F(AssocDialogTest, SelectUnusedReadsTheSettingsAndTheDesktop) {
  // .JPG counts as used through its class, which has an Open command. The list written below
  // covers the others by MIME type, with and without a closing semicolon.
  store.setValue(kClassesRoot + QStringLiteral("\\.JPG"), {}, {}, QStringLiteral("jpegfile"));
  store.setValue(kClassesRoot + QStringLiteral("\\jpegfile\\shell\\open\\command"), {}, {}, QStringLiteral("x \"%1\""));
  WriteFile(MimeAppsList(), "[Default Applications]\nimage/gif=other.desktop;\nimage/tiff=other.desktop\n");
  auto d = Open(store);
  Toggle(*d, 7);  // .GIF: checked now, and unchecked by the command
  Choose(*d, "Select &Unused");
  const QStringList checked = Checked(*d);
  // 38 rows less four: .JPG by its class, .GIF by its default, and .TIF and .TIFF, which share
  // image/tiff.
  EXPECT_EQ(checked.size(), 34);
  for (const char* used : {".JPG", ".GIF", ".TIF", ".TIFF"}) EXPECT_FALSE(checked.contains(used)) << used;
  EXPECT_TRUE(checked.contains(".JPEG"));  // a class of .JPG alone does not make .JPEG used
}

TEST_F(AssocDialogTest, OkRegistersTheCheckedRowsAndCloses) {
  auto d = Open(store);
  Toggle(*d, 14);  // .PCX
  Toggle(*d, 12);  // .JPG
  QTest::mouseClick(d->findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
  // The click is handled before mouseClick() returns, so the outcome can be read at once.
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(prompts.messages.isEmpty());
  EXPECT_EQ(Setting(".PCX"), "VistrelFile");
  EXPECT_EQ(Setting(".JPG"), "VistrelFile");
  EXPECT_EQ(ReadVerbCommand(store, QStringLiteral(".JPG"), QStringLiteral("Open")), CommandLineFor(program));
  EXPECT_TRUE(ReadFile(MimeAppsList()).contains("image/vnd.zbrush.pcx=vistrel.desktop;"));
  // The two calls are for the whole registration, not for each checked type.
  EXPECT_EQ(runner->calls.size(), 2);

  // Opened again, every row starts unchecked and "Select Unused" leaves both out.
  auto again = Open(store);
  EXPECT_TRUE(Checked(*again).isEmpty());
  Choose(*again, "Select &Unused");
  EXPECT_FALSE(Checked(*again).contains(".PCX"));
  EXPECT_FALSE(Checked(*again).contains(".JPG"));
  EXPECT_FALSE(Checked(*again).contains(".JPEG"));  // image/jpeg now opens in the program
}

TEST_F(AssocDialogTest, AFailureIsShownAndTheDialogStaysOpen) {
  // .BMP needs six writes, so the fourth fails in the middle of its registration. The desktop is
  // not announced to after that, which the empty list of calls shows.
  FailingStore failing(3);
  auto d = Open(failing);
  Toggle(*d, 1);  // .BMP
  QTest::mouseClick(d->findChild<QPushButton*>("SpeedButton1"), Qt::LeftButton);
  EXPECT_EQ(prompts.messages, QStringList{"Failed to set data for ''"});
  EXPECT_TRUE(d->isVisible());
  EXPECT_TRUE(runner->calls.isEmpty());
  // The dialog must remain usable after the failure, so Cancel still has to close it.
  QTest::mouseClick(d->findChild<QPushButton*>("SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(AssocDialogTest, CancelWritesNothing) {
  // Taken before the dialog opens, so that opening it is covered too. The memory store counts
  // writes to the settings, and the snapshot shows changes to files.
  const auto before = Snapshot(sandbox.root());
  MemorySettingsStore memory;
  auto d = Open(memory);
  // Checks every row first, so that there would be something to register if Cancel wrote anything.
  Choose(*d, "Select &All");
  QTest::mouseClick(d->findChild<QPushButton*>("SpeedButton2"), Qt::LeftButton);
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_EQ(memory.writeCount(), 0);
  EXPECT_EQ(Snapshot(sandbox.root()), before);
  EXPECT_TRUE(runner->calls.isEmpty());
}

TEST_F(AssocDialogTest, TheMainWindowsCommandOpensTheDialog) {
  test::FakePrompter window_prompter;
  ViewerServices services;
  services.settings = &store;
  services.prompter = &window_prompter;
  TfrmVistrel window(services, {});
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QAction* item = window.controls().items.value(QStringLiteral("&Associations"));
  ASSERT_TRUE(item->isEnabled());
  // Stays false if the dialog never appears, so the test cannot pass without having seen it.
  bool seen = false;
  // Taken once the window is up, so files written during its start do not count as changes.
  const auto before = Snapshot(sandbox.root());
  AnswerModal<TfrmAssoc>([&] { item->trigger(); }, [&](TfrmAssoc& d) {
    seen = d.windowTitle() == "Associations" && d.parentWidget() == &window && d.checkedExtensions().isEmpty();
    // Closes the dialog through Cancel, so the comparison below expects no file to have changed.
    QTest::mouseClick(d.findChild<QPushButton*>("SpeedButton2"), Qt::LeftButton);
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(Snapshot(sandbox.root()), before);
}

}  // namespace
}  // namespace vistrel::assoc
