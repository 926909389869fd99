// Vistrel - picture viewer and organiser.
// The image collection dialog driven through its controls on the offscreen platform.
#include "tools/collect/tfrm_ic.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <filesystem>

#include "collect_fixture.h"
#include "platform/settings_store.h"
#include "support/widget_input.h"
#include "tools/collect/collect_prompts.h"

namespace vistrel::collect {
namespace {

using vistrel::test::Child;
using vistrel::test::Type;

namespace fs = std::filesystem;
using namespace test;

class FakePrompts : public CollectPrompts {
 public:
  QStringList chooseOpenFiles(QWidget*, const QString&, const QString& filter) override {
    filters << filter;
    if (files.empty()) return {};
    QStringList f = files.front();
    files.pop_front();
    return f;
  }
  QString chooseFolder(QWidget*, const QString&) override { return folder; }
  void showMessage(QWidget*, const QString& text) override { messages << text; }
  std::deque<QStringList> files;
  QString folder;
  QStringList filters;
  QStringList messages;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

class CollectDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "pics");
    for (int i = 0; i < 3; ++i) {
      const std::string path = dir.file("pics/p" + std::to_string(i) + ".jpg");
      WriteBytes(path, Content(200 + static_cast<std::size_t>(i), i));
      files << Q(path);
      lines.push_back("p" + std::to_string(i) + ".jpg," + std::to_string(200 + i) + "," +
                      CrcOf(Content(200 + static_cast<std::size_t>(i), i)) + ",Set\\");
    }
    first = dir.file("lists/First.csv");
    second = dir.file("lists/Second.csv");
    WriteCatalogue(first, lines);
    WriteCatalogue(second, lines);
  }

  std::unique_ptr<TfrmIC> Open() {
    TfrmIC::Services services;
    services.settings = &settings;
    services.prompts = &prompts;
    services.show_file = [this](const QString& f) { shown << f; };
    services.recycle = [](const std::string&) { return false; };
    auto d = std::make_unique<TfrmIC>(files, services);
    d->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
  }
  // Radio buttons and check boxes take clicks on their indicator and caption only.
  static void Click(QWidget& d, const char* name) {
    QWidget* w = Child<QWidget>(d, name);
    const bool toggle = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, toggle ? QPoint(8, w->height() / 2) : w->rect().center());
  }
  static QStringList Column(QWidget& d, int column) {
    QTableWidget* list = Child<QTableWidget>(d, "lvFiles");
    QStringList texts;
    for (int r = 0; r < list->rowCount(); ++r) texts << list->item(r, column)->text();
    return texts;
  }

  TempDir dir;
  MemorySettingsStore settings;
  FakePrompts prompts;
  QStringList files;
  QStringList shown;
  std::vector<std::string> lines;
  std::string first, second;
};

TEST_F(CollectDialogTest, ShowsItsControls) {
  auto d = Open();
  EXPECT_EQ(d->windowTitle(), "Image Collections");
  EXPECT_TRUE(Child<QRadioButton>(*d, "rdoOpts1")->isChecked());
  EXPECT_EQ(Child<QRadioButton>(*d, "rdoOpts0")->text(), "Move Files");
  EXPECT_FALSE(Child<QCheckBox>(*d, "chkDeleteDuplications")->isChecked());
  EXPECT_EQ(Child<QCheckBox>(*d, "chkDeleteDuplications")->text(), "Delete Du&plicates");
  EXPECT_EQ(Child<QPushButton>(*d, "btnGo")->text(), "&Go");
  QTableWidget* list = Child<QTableWidget>(*d, "lvFiles");
  QStringList headers;
  for (int c = 0; c < list->columnCount(); ++c) headers << list->horizontalHeaderItem(c)->text();
  EXPECT_EQ(headers.join(","), "Type,Source File,Destination,Status");
  EXPECT_EQ(list->columnWidth(0), 75);
  EXPECT_FALSE(Child<QWidget>(*d, "lbStor")->isVisible());
}

TEST_F(CollectDialogTest, RunsTheChosenCataloguesAndShowsAFoundFileOnDoubleClick) {
  auto d = Open();
  prompts.files.push_back({Q(first)});
  Click(*d, "feCSVButton");
  EXPECT_EQ(prompts.filters, QStringList{"CSV Files (*.csv)"});
  EXPECT_EQ(Child<QLineEdit>(*d, "feCSV")->text(), Q(first));
  Type(*d, "deRoot", Q(dir.file("Coll")));
  Click(*d, "btnGo");
  EXPECT_EQ(Column(*d, 3), (QStringList{"File Copied", "File Copied", "File Copied"}));
  EXPECT_EQ(Column(*d, 2)[1], Q(dir.file("Coll/First/Set/p1.jpg")));
  EXPECT_EQ(d->windowTitle(), "Finished - Vistrel");
  EXPECT_EQ(Child<QProgressBar>(*d, "pbar")->value(), 0);
  EXPECT_EQ(Child<QProgressBar>(*d, "pbar2")->value(), 0);

  QTableWidget* list = Child<QTableWidget>(*d, "lvFiles");
  const QRect cell = list->visualItemRect(list->item(1, 2));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(shown, QStringList{Q(dir.file("Coll/First/Set/p1.jpg"))});

  // Again: every file is now a duplicate, left alone; the list starts afresh.
  Click(*d, "btnGo");
  EXPECT_EQ(Column(*d, 0), (QStringList{"Duplicate", "Duplicate", "Duplicate"}));
  EXPECT_EQ(Column(*d, 3), (QStringList{"Left Due To Options", "Left Due To Options", "Left Due To Options"}));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0, 2)).center());
  EXPECT_EQ(shown.size(), 1);  // a duplicate row names no destination
}

TEST_F(CollectDialogTest, CancelStopsTheFirstCatalogueAndTheSecondRunsInFull) {
  auto d = Open();
  prompts.files.push_back({Q(first), Q(second)});
  Click(*d, "feCSVButton");
  EXPECT_EQ(Child<QLineEdit>(*d, "feCSV")->text(), "\"" + Q(first) + "\" \"" + Q(second) + "\"");
  Type(*d, "deRoot", Q(dir.file("Coll")));
  QStringList titles;
  QTimer::singleShot(0, d.get(), [&] {
    titles << d->windowTitle();
    EXPECT_TRUE(d->running());
    EXPECT_FALSE(Child<QPushButton>(*d, "btnGo")->isEnabled());  // only "&Cancel" works meanwhile
    EXPECT_FALSE(Child<QLineEdit>(*d, "feCSV")->isEnabled());
    Click(*d, "btnCancel");  // reaches the run while it lets events through after the first file
  });
  Click(*d, "btnGo");
  EXPECT_EQ(titles, QStringList{"Checking - (0 / 3) - First.csv"});
  EXPECT_TRUE(fs::exists(dir.path() / "Coll/First/Set/p0.jpg"));
  EXPECT_FALSE(fs::exists(dir.path() / "Coll/First/Set/p1.jpg"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(dir.path() / ("Coll/Second/Set/p" + std::to_string(i) + ".jpg")));
  EXPECT_EQ(Column(*d, 3).size(), 4);
  EXPECT_TRUE(Child<QPushButton>(*d, "btnGo")->isEnabled());
  EXPECT_TRUE(d->isVisible());
  Click(*d, "btnCancel");  // idle: closes
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(d->result(), QDialog::Rejected);
}

TEST_F(CollectDialogTest, ClosingDuringARunStopsEveryCatalogueThenCloses) {
  auto d = Open();
  prompts.files.push_back({Q(first), Q(second)});
  Click(*d, "feCSVButton");
  Type(*d, "deRoot", Q(dir.file("Coll")));
  QTimer::singleShot(0, d.get(), [&] { QTest::keyClick(d.get(), Qt::Key_Escape); });
  Click(*d, "btnGo");
  EXPECT_FALSE(d->isVisible());
  EXPECT_TRUE(fs::exists(dir.path() / "Coll/First/Set/p0.jpg"));
  EXPECT_FALSE(fs::exists(dir.path() / "Coll/First/Set/p1.jpg"));
  EXPECT_FALSE(fs::exists(dir.path() / "Coll/Second"));
}

TEST_F(CollectDialogTest, RestoresTheStoredValuesAndChosenCatalogues) {
  {
    auto d = Open();
    prompts.files.push_back({Q(first), Q(second)});
    Click(*d, "feCSVButton");
    Type(*d, "deRoot", Q(dir.file("Coll")));
    Click(*d, "rdoOpts0");
    Click(*d, "chkDeleteDuplications");
    Click(*d, "btnCancel");
  }
  const auto stored = [this](const char* name) {
    return settings.value("Software\\Tamberlyn\\Vistrel", "ICMan", QString::fromLatin1(name)).value_or("(none)");
  };
  EXPECT_EQ(stored("rdoOpts.ItemIndex"), "0");
  EXPECT_EQ(stored("chkDeleteDuplications.Checked"), "1");
  EXPECT_EQ(stored("deRoot.Text"), Q(dir.file("Coll")));
  EXPECT_EQ(stored("lbStor.Items"), "2");

  auto d = Open();
  EXPECT_TRUE(Child<QRadioButton>(*d, "rdoOpts0")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(*d, "chkDeleteDuplications")->isChecked());
  EXPECT_EQ(Child<QLineEdit>(*d, "deRoot")->text(), Q(dir.file("Coll")));
  EXPECT_EQ(d->chosenFiles(), (QStringList{Q(first), Q(second)}));
}

TEST_F(CollectDialogTest, ATypedCatalogueCountsAndAnEmptyRootIsRefused) {
  auto d = Open();
  Type(*d, "feCSV", Q(second));
  EXPECT_EQ(d->chosenFiles(), QStringList{Q(second)});
  Click(*d, "btnGo");
  EXPECT_EQ(prompts.messages, QStringList{"Please choose a Root Directory for the collections."});
  EXPECT_EQ(Column(*d, 0).size(), 0);
  prompts.folder = Q(dir.file("Coll"));
  Click(*d, "deRootButton");
  Click(*d, "rdoOpts0");  // move
  Click(*d, "btnGo");
  EXPECT_EQ(Column(*d, 3), (QStringList{"File Moved", "File Moved", "File Moved"}));
  EXPECT_FALSE(fs::exists(files[0].toStdString()));
}

}  // namespace
}  // namespace vistrel::collect
