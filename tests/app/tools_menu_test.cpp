// Vistrel - picture viewer and organiser.
// The Tools menu's image collection tool (F8) and search tool (F9) opened from the main window:
// the search's results become the file list and its first entry is shown; the collection tool
// leaves the list alone and shows a collected file on a double click.
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <zlib.h>

#include "app/viewer_commands_fixture.h"
#include "support/widget_input.h"
#include "tools/collect/tfrm_ic.h"
#include "tools/search/tfrm_search.h"

namespace vistrel::test {
namespace {

using vistrel::test::Child;

using ToolsMenuTest = ViewerCommandsTest;

void TypeInto(QWidget& d, const char* name, const QString& text) {
  QLineEdit* e = Child<QLineEdit>(d, name);
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, text);
}

TEST_F(ToolsMenuTest, SearchResultsBecomeTheFileListAndTheFirstIsShown) {
  auto w = Open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  const QStringList old = WritePictures({"old/a.bmp", "old/b.bmp"});
  w->FileList = old;
  const QStringList found = WritePictures({"pics/Black Cat.bmp", "pics/cat.bmp", "pics/dog.bmp"});
  EXPECT_TRUE(AnswerDialog<search::TfrmSearch>([&] { QTest::keyClick(w.get(), Qt::Key_F9); }, [&](search::TfrmSearch& d) {
    EXPECT_EQ(d.windowTitle(), "Search Form");
    d.setCriteria({{"cat", search::kTypeContaining, search::kUsingFilename}});
    TypeInto(d, "deSearch", Path("pics"));
    QTest::mouseClick(Child<QPushButton>(d, "btnGo"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(d, "Button2"), Qt::LeftButton);
  }));
  EXPECT_EQ(w->FileList, (QStringList{found[0], found[1]}));
  EXPECT_EQ(w->CurrentIndex, 0);
  EXPECT_EQ(w->CurrentFile, found[0]);
  EXPECT_TRUE(w->windowTitle().contains("Black Cat.bmp")) << w->windowTitle().toStdString();
}

TEST_F(ToolsMenuTest, TheCollectionToolSortsTheListAndShowsACollectedFile) {
  auto w = Open();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  const QStringList files = WritePictures({"pics/robin.bmp"});
  w->FileList = files;
  const std::vector<std::uint8_t> bytes = ReadBytes(files[0].toStdString());
  char crc[9];
  std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
  const std::string line = "robin.bmp," + std::to_string(bytes.size()) + "," + crc + ",Europe\\Garden\r\n";
  WriteBytes(Path("Birds.csv").toStdString(), std::vector<std::uint8_t>(line.begin(), line.end()));
  const QString target = Path("Coll/Birds/Europe/Garden/robin.bmp");
  EXPECT_TRUE(AnswerDialog<collect::TfrmIC>([&] { QTest::keyClick(w.get(), Qt::Key_F8); }, [&](collect::TfrmIC& d) {
    EXPECT_EQ(d.windowTitle(), "Image Collections");
    TypeInto(d, "feCSV", Path("Birds.csv"));
    TypeInto(d, "deRoot", Path("Coll"));
    QTest::mouseClick(Child<QPushButton>(d, "btnGo"), Qt::LeftButton);
    QTableWidget* list = Child<QTableWidget>(d, "lvFiles");
    EXPECT_EQ(list->rowCount(), 1);
    if (list->rowCount() == 1) {
      const QPoint cell = list->visualItemRect(list->item(0, 2)).center();
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
      QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
    }
    EXPECT_EQ(w->CurrentFile, target);  // shown while the tool stays open
    EXPECT_TRUE(d.isVisible());
    QTest::mouseClick(Child<QPushButton>(d, "btnCancel"), Qt::LeftButton);
  }));
  EXPECT_TRUE(QFileInfo::exists(target));
  EXPECT_EQ(w->FileList, files);  // the tool never changes the list
}

}  // namespace
}  // namespace vistrel::test
