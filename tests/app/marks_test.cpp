// Vistrel - picture viewer and organiser.
// The marked list commands and the list manager.
#include "app/list_moves.h"
#include "app/tfrm_list_man.h"
#include "app/viewer_commands_fixture.h"

namespace vistrel::test {
namespace {

using MarksTest = ViewerCommandsTest;

// Row texts from top to bottom, so comparing against a literal list checks the order as well as
// the contents.
QStringList Items(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// Scans by row, so the numbers come out ascending whatever order the items were selected in.
QList<int> SelectedRows(const QListWidget* list) {
  QList<int> rows;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) rows << i;
  return rows;
}

TEST_F(MarksTest, MarkingTwiceRestoresTheListAndTheTitleAndBeepsBothTimes) {
  auto w = Open();
  const QStringList files = WritePictures({"a.bmp", "b.bmp"});
  w->FileList = files;
  w->CurrentIndex = 1;
  w->LoadFile(files[1]);
  // The position in the title is one-based: index 1 of two files reads "(2 of 2)".
  const QString plain = files[1] + QStringLiteral(" (2 of 2) - Windows Bitmap");
  ASSERT_EQ(w->windowTitle(), plain);
  // One other file is marked beforehand, so the second toggle has to remove just the shown file
  // and not empty the list.
  w->MarkedList = {files[0]};

  w->ToggleMark();
  EXPECT_EQ(w->MarkedList, (QStringList{files[0], files[1]}));
  EXPECT_EQ(w->windowTitle(), plain + QStringLiteral(" *"));
  EXPECT_EQ(prompter.beeps, 1);
  w->ToggleMark();
  EXPECT_EQ(w->MarkedList, QStringList{files[0]});
  EXPECT_EQ(w->windowTitle(), plain);
  // The fake prompter's count is a running total, so 2 here means one beep for each toggle.
  EXPECT_EQ(prompter.beeps, 2);
}

TEST_F(MarksTest, MarkLookupsIgnoreLetterCase) {
  auto w = Open();
  const QStringList files = WritePictures({"Pics/A.bmp"});
  w->FileList = files;
  w->CurrentIndex = 0;
  // Marked under another spelling: the shown file counts as marked ...
  w->MarkedList = {files[0].toUpper()};
  // The mark is in place before the file loads, so the star has to come from the lookup during
  // loading, not from ToggleMark.
  w->LoadFile(files[0]);
  EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" *")));
  // ... and marking it again unmarks it.
  w->ToggleMark();
  // A lookup that respected letter case would have appended a second spelling and left two
  // entries.
  EXPECT_TRUE(w->MarkedList.isEmpty());
  EXPECT_FALSE(w->windowTitle().endsWith(QStringLiteral(" *")));
}

TEST_F(MarksTest, ClearAndAssignMarkedList) {
  auto w = Open();
  const QStringList files = WritePictures({"a.bmp", "b.bmp", "c.bmp"});
  w->FileList = files;
  w->CurrentIndex = 0;
  w->LoadFile(files[0]);
  // Marked in the opposite order to the file list, so the assignment shows that marking order is
  // kept.
  w->MarkedList = {files[2], files[1]};
  // Index 2 would lie past the end of the two-entry list about to be assigned; the command has to
  // reset it to 0.
  w->CurrentIndex = 2;
  w->AssignMarkedToFilelist1Click();
  EXPECT_EQ(w->FileList, (QStringList{files[2], files[1]}));
  EXPECT_EQ(w->MarkedList, (QStringList{files[2], files[1]}));
  EXPECT_EQ(w->CurrentIndex, 0);
  EXPECT_EQ(w->CurrentFile, files[2]);

  // Clearing keeps the title; assigning the empty list empties the file list and shows nothing new.
  w->ToggleMark();  // unmark c
  w->ToggleMark();  // mark c again: title ends with " *"
  const QString title = w->windowTitle();
  w->ClearMarkedList1Click();
  EXPECT_TRUE(w->MarkedList.isEmpty());
  // The title still ends with " *" although nothing is marked any more, because clearing does not
  // rebuild it.
  EXPECT_EQ(w->windowTitle(), title);
  w->AssignMarkedToFilelist1Click();
  EXPECT_TRUE(w->FileList.isEmpty());
  // CurrentFile can therefore name a picture that the file list no longer holds.
  EXPECT_EQ(w->CurrentFile, files[2]);
}

TEST(ListMoves, ArithmeticOfMovesAndSelection) {
  // Highest row first, so that taking one out does not shift those still waiting. Removing row 1
  // of {1, 3} first would turn the old row 3 into row 2.
  EXPECT_EQ(MoveOrder({1, 3}), (QList<int>{3, 1}));
  EXPECT_EQ(MoveOrder({4, 0, 2}), (QList<int>{4, 2, 0}));
  // Each case holds the first selected row before the move, the rows left after it, and the row to
  // select. Row 1 of 3 stays 1, row 3 of 3 is past the end and becomes 2, no selection (-1) gives
  // row 0, and an empty list gives -1.
  const struct {
    int first, count, row;
  } cases[] = {{-1, 3, 0}, {1, 3, 1}, {3, 3, 2}, {5, 1, 0}, {0, 0, -1}, {-1, 0, -1}};
  for (const auto& c : cases) EXPECT_EQ(SelectAfterMoveRow(c.first, c.count), c.row) << c.first << " " << c.count;
  EXPECT_EQ(SortedInsertRow({QStringLiteral("a"), QStringLiteral("C")}, QStringLiteral("b")), 1);
  // By character code "D" sorts before "a" and would land at row 0; ignoring letter case puts it
  // at the end.
  EXPECT_EQ(SortedInsertRow({QStringLiteral("a"), QStringLiteral("C")}, QStringLiteral("D")), 2);
}

TEST_F(MarksTest, ListManagerMovesSelectedItemsInReverseAndSelectsTheNextOne) {
  TfrmListMan d;
  d.setLists({QStringLiteral("e"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("D"), QStringLiteral("c")},
             {QStringLiteral("z")});
  // Asserted, because the next lines dereference item(1) and item(3), which are null in a shorter
  // list.
  ASSERT_EQ(Items(d.SrcList), (QStringList{"a", "B", "c", "D", "e"}));  // sorted, letter case ignored
  d.SrcList->item(1)->setSelected(true);
  d.SrcList->item(3)->setSelected(true);
  EXPECT_EQ(TfrmListMan::FirstSelected(d.SrcList), 1);
  d.IncludeBtnClick();
  // D leaves row 3 before B leaves row 1, and each is appended after z, hence the reversed order.
  EXPECT_EQ(Items(d.DstList), (QStringList{"z", "D", "B"}));
  EXPECT_EQ(Items(d.SrcList), (QStringList{"a", "c", "e"}));
  // The first selected row was 1 and three rows remain, so row 1 is selected again, now holding
  // "c".
  EXPECT_EQ(SelectedRows(d.SrcList), QList<int>{1});

  // Back with "<": the file list keeps its order; the last row is selected in the marked list.
  d.DstList->item(2)->setSelected(true);
  d.ExcludeBtnClick();
  EXPECT_EQ(Items(d.SrcList), (QStringList{"a", "B", "c", "e"}));
  EXPECT_EQ(Items(d.DstList), (QStringList{"z", "D"}));
  // The moved row was 2 and only two rows remain, so the selection falls back to row 1.
  EXPECT_EQ(SelectedRows(d.DstList), QList<int>{1});

  // ">>" then the move buttons follow the emptied list.
  d.IncAllBtnClick();
  EXPECT_TRUE(Items(d.SrcList).isEmpty());
  // Moving everything appends from top to bottom, unlike the reversed order of moving a selection.
  EXPECT_EQ(Items(d.DstList), (QStringList{"z", "D", "a", "B", "c", "e"}));
  EXPECT_FALSE(d.IncludeBtn->isEnabled());
  EXPECT_FALSE(d.IncAllBtn->isEnabled());
  EXPECT_TRUE(d.ExcludeBtn->isEnabled());
  d.ExcAllBtnClick();
  // z started in the marked list but is sorted in with the rest.
  EXPECT_EQ(Items(d.SrcList), (QStringList{"a", "B", "c", "D", "e", "z"}));
  EXPECT_FALSE(d.ExAllBtn->isEnabled());
  EXPECT_TRUE(d.IncludeBtn->isEnabled());
  EXPECT_EQ(SelectedRows(d.SrcList), QList<int>{});
}

TEST_F(MarksTest, ListManagerTrimClearAndDrops) {
  TfrmListMan d;
  d.setLists({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {QStringLiteral("x"), QStringLiteral("y")});
  d.SrcList->item(0)->setSelected(true);
  d.SrcList->item(2)->setSelected(true);
  d.SpeedButton3Click();  // "_" keeps the selected ones
  EXPECT_EQ(Items(d.SrcList), (QStringList{"a", "c"}));
  d.SpeedButton4Click();  // nothing selected: the list empties
  EXPECT_TRUE(Items(d.DstList).isEmpty());
  d.SpeedButton1Click();
  EXPECT_TRUE(Items(d.SrcList).isEmpty());

  // Exactly one drop box is checked; the box decides where dropped pictures go.
  EXPECT_TRUE(d.chkDrop1->isChecked());
  EXPECT_FALSE(d.chkDrop2->isChecked());
  d.AddDroppedToLists({QStringLiteral("/p/q.JPG"), QStringLiteral("/p/notes.txt"), QStringLiteral("/p/b.png"),
                       QStringLiteral("/p/noext")});
  // The .txt file and the name without an extension are dropped, ".JPG" passes in capitals, and
  // the file list sorts what it receives.
  EXPECT_EQ(Items(d.SrcList), (QStringList{"/p/b.png", "/p/q.JPG"}));
  d.chkDrop2->click();
  EXPECT_FALSE(d.chkDrop1->isChecked());
  d.AddDroppedToLists({QStringLiteral("/p/z.gif"), QStringLiteral("/p/a.pcx"), QStringLiteral("/p/c.ilib")});
  // The marked list keeps the order of the drop, so z stays ahead of a; the .ilib container is not
  // taken.
  EXPECT_EQ(Items(d.DstList), (QStringList{"/p/z.gif", "/p/a.pcx"}));
  d.chkDrop1->click();
  EXPECT_FALSE(d.chkDrop2->isChecked());
}

TEST_F(MarksTest, ListManagerKeysEnterForOkAndEscapeForCancel) {
  for (const auto& [key, accepted] : {std::pair{Qt::Key_Return, true}, std::pair{Qt::Key_Escape, false}}) {
    TfrmListMan d;
    // Neither Accepted (1) nor Rejected (0), so a key that fails to close the dialog fails the
    // check.
    int result = -1;
    QObject::connect(&d, &QDialog::finished, [&result](int r) { result = r; });
    // Shown without exec(), which would block before the key could be sent.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QTest::keyClick(&d, key);
    EXPECT_EQ(result, accepted ? QDialog::Accepted : QDialog::Rejected);
  }
}

TEST_F(MarksTest, ManagementTakesTheListsBackOnlyWithOk) {
  auto w = Open();
  const QStringList files = WritePictures({"c.bmp", "A.bmp", "b.bmp"});
  w->FileList = files;
  w->MarkedList = {};
  w->CurrentIndex = 2;
  ASSERT_TRUE(AnswerDialog<TfrmListMan>([&] { w->mnuManagementClick(); }, [](TfrmListMan& d) {
    d.SrcList->item(2)->setSelected(true);  // c.bmp
    d.IncludeBtn->click();
    // Cancels, so the move made inside the dialog must not reach the window's lists.
    d.SpeedButton6->click();
  }));
  EXPECT_EQ(w->FileList, files);
  EXPECT_TRUE(w->MarkedList.isEmpty());
  EXPECT_EQ(w->CurrentIndex, 2);

  // OK with nothing moved still sorts the file list, then shows its first entry.
  ASSERT_TRUE(AnswerDialog<TfrmListMan>([&] { w->mnuManagementClick(); }, [](TfrmListMan& d) { d.SpeedButton5->click(); }));
  // The files were written as c, A, b, so sorting without regard to case gives indexes 1, 2, 0.
  EXPECT_EQ(w->FileList, (QStringList{files[1], files[2], files[0]}));
  EXPECT_EQ(w->CurrentIndex, 0);
  EXPECT_EQ(w->CurrentFile, files[1]);

  ASSERT_TRUE(AnswerDialog<TfrmListMan>([&] { w->mnuManagementClick(); }, [](TfrmListMan& d) {
    // Row 0 is A.bmp, the picture on show; once it is moved out, b.bmp becomes the first entry and
    // is shown.
    d.SrcList->item(0)->setSelected(true);
    d.IncludeBtn->click();
    d.SpeedButton5->click();
  }));
  EXPECT_EQ(w->FileList, (QStringList{files[2], files[0]}));
  EXPECT_EQ(w->MarkedList, QStringList{files[1]});
  EXPECT_EQ(w->CurrentFile, files[2]);
}

TEST_F(MarksTest, MarkCommandsAreUnavailableWhileAContainerIsOpen) {
  auto w = Open();
  w->LibraryFile = Path("x.ilib");
  // Needed after each direct change of LibraryFile, so that the menu items follow it.
  w->RefreshCommands();
  // Items are looked up by their exact caption, "&" included; a caption missing from the map would
  // yield a null pointer here.
  for (const char* caption : {"&Mark/Unmark", "&Clear Marked List", "&Assign Marked To Filelist", "Mana&gement"})
    EXPECT_FALSE(w->controls().items.value(QString::fromLatin1(caption))->isEnabled()) << caption;
  w->LibraryFile.clear();
  w->RefreshCommands();
  for (const char* caption : {"&Mark/Unmark", "&Clear Marked List", "&Assign Marked To Filelist", "Mana&gement"})
    EXPECT_TRUE(w->controls().items.value(QString::fromLatin1(caption))->isEnabled()) << caption;
}

}  // namespace
}  // namespace vistrel::test
