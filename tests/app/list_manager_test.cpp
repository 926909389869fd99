// Vistrel - picture viewer and organiser.
// The list manager with long lists, its layout and its place on the screen.
#include <QScreen>
#include <random>

#include "app/list_moves.h"
#include "app/tfrm_list_man.h"
#include "app/viewer_commands_fixture.h"

namespace vistrel::test {
namespace {

using ListManagerTest = ViewerCommandsTest;

QStringList ListItems(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

// Merging gives what putting the names in one at a time gives, equal names (letter case
// ignored) included: the list's own first, then the added ones in their order.
TEST(MergeIntoSorted, EqualsInsertingOneByOne) {
  std::mt19937 random(7);
  const QStringList alphabet = {"a", "A", "b", "B", "ab", "Ab", "c", "/x/a.jpg", "/x/A.JPG", "/x/b.png"};
  for (int round = 0; round < 200; ++round) {
    QStringList sorted, added;
    for (int i = 0; i < static_cast<int>(random() % 8); ++i) {
      const QString name = alphabet[static_cast<int>(random() % alphabet.size())];
      sorted.insert(SortedInsertRow(sorted, name), name);
    }
    for (int i = 0; i < static_cast<int>(random() % 8); ++i) added << alphabet[static_cast<int>(random() % alphabet.size())];
    QStringList expected = sorted;
    for (const QString& name : added) expected.insert(SortedInsertRow(expected, name), name);
    ASSERT_EQ(MergeIntoSorted(sorted, added), expected) << sorted.join(",").toStdString() << " + "
                                                        << added.join(",").toStdString();
  }
}

TEST_F(ListManagerTest, EveryControlIsWholeAndTheDialogIsCentredOnTheScreen) {
  auto w = Open();
  TfrmListMan d(w.get());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_GE(d.width(), 523);
  EXPECT_GE(d.height(), 419);
  const QRect inside = d.rect();
  const QList<QWidget*> controls = {d.SrcLabel,     d.SrcList,      d.chkDrop1,     d.DstLabel,    d.DstList,
                                    d.chkDrop2,     d.IncludeBtn,   d.IncAllBtn,    d.SpeedButton1, d.SpeedButton3,
                                    d.ExcludeBtn,   d.ExAllBtn,     d.SpeedButton2, d.SpeedButton4, d.SpeedButton5,
                                    d.SpeedButton6};
  for (QWidget* c : controls) {
    EXPECT_TRUE(inside.contains(c->geometry())) << c->metaObject()->className();
    EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->metaObject()->className();
    EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->metaObject()->className();
    for (QWidget* other : controls) {
      if (other == c) continue;
      EXPECT_FALSE(c->geometry().intersects(other->geometry())) << c->metaObject()->className();
    }
  }
  EXPECT_EQ(d.SrcList->size(), QSize(245, 375));
  EXPECT_EQ(d.DstList->size(), QSize(245, 375));
  // The eight small buttons stand between the lists, in their order from the top.
  int last_y = -1;
  for (QWidget* b : {d.IncludeBtn, d.IncAllBtn, d.SpeedButton1, d.SpeedButton3, d.ExcludeBtn, d.ExAllBtn,
                     d.SpeedButton2, d.SpeedButton4}) {
    EXPECT_GT(b->x(), d.SrcList->geometry().right());
    EXPECT_LT(b->geometry().right(), d.DstList->x());
    EXPECT_GT(b->y(), last_y);
    last_y = b->y();
  }
  const QPoint centre = w->screen()->availableGeometry().center();
  EXPECT_LE(std::abs(d.geometry().center().x() - centre.x()), 1);
  EXPECT_LE(std::abs(d.geometry().center().y() - centre.y()), 1);
}

// The long-list path keeps the moves exact: ">>" and "<<" on a list with letter-case twins.
TEST_F(ListManagerTest, MovingWholeListsKeepsTheSortedOrderOfTheFileList) {
  TfrmListMan d;
  QStringList files, marked;
  for (int i = 0; i < 500; ++i) files << QStringLiteral("/p/%1.jpg").arg((i * 7919) % 500);
  for (int i = 0; i < 50; ++i) marked << QStringLiteral("/P/%1.JPG").arg(i * 3);
  d.setLists(files, marked);
  QStringList sorted = files;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  ASSERT_EQ(ListItems(d.SrcList), sorted);
  d.ExcAllBtnClick();  // "<<": the marked names go into the file list where each belongs
  QStringList expected = sorted;
  for (const QString& name : marked) expected.insert(SortedInsertRow(expected, name), name);
  EXPECT_EQ(ListItems(d.SrcList), expected);
  EXPECT_TRUE(ListItems(d.DstList).isEmpty());
  d.IncAllBtnClick();  // ">>": appended in the file list's order
  EXPECT_EQ(ListItems(d.DstList), expected);
}

}  // namespace
}  // namespace vistrel::test
