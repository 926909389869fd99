// Vistrel - picture viewer and organiser.
// The search tool's three windows driven through their controls on the offscreen platform.
#include "tools/search/tfrm_search.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>

#include "platform/settings_store.h"
#include "support/answer_modal.h"
#include "support/temp_dir.h"
#include "support/widget_input.h"
#include "tools/search/criteria_file.h"
#include "tools/search/search_prompts.h"
#include "tools/search/tfrm_entry.h"
#include "tools/search/tfrm_script_loader.h"

// Readable texts in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vistrel::search {
// GoogleTest finds PrintTo through the namespace of the argument's type, so this must stand
// outside the unnamed namespace below.
inline void PrintTo(const Criterion& c, std::ostream* os) { *os << "{" << c.phrase << "|" << c.type << "|" << c.search_using << "}"; }

namespace {

using vistrel::test::AnswerModal;
using vistrel::test::Child;
using vistrel::test::Type;

namespace fs = std::filesystem;

// Answers at once in place of real message boxes and file choosers, so no test waits for a user,
// and keeps each text shown for comparison. Set the answers before the click that leads to the
// question.
class FakePrompts : public SearchPrompts {
 public:
  void showMessage(QWidget*, const QString& text) override { messages << text; }
  bool askYesNo(QWidget*, const QString& text) override {
    questions << text;
    return yes;
  }
  // Hands out the queued answers in order. With none left it returns nullopt, as if the user had
  // cancelled, which differs from an answer that is an empty string.
  std::optional<QString> askText(QWidget*, const QString& title, const QString& prompt, const QString& initial) override {
    questions << title + "|" + prompt + "|" + initial;
    if (answers.empty()) return std::nullopt;
    // Copied before the pop, which destroys the element that front() refers to.
    const QString a = answers.front();
    answers.pop_front();
    return a;
  }
  QString chooseOpenFile(QWidget*, const QString&, const QString& filter) override {
    filters << filter;
    return open_file;
  }
  QString chooseFolder(QWidget*, const QString&) override { return folder; }
  QStringList messages, questions, filters;
  std::deque<QString> answers;
  QString open_file, folder;
  // No is the default, so a file is not overwritten unless a test asks for it.
  bool yes = false;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Radio buttons and check boxes take clicks on their indicator and caption only: click near
// their left edge rather than in the middle of a stretched button.
void Click(QWidget& d, const char* name) {
  QWidget* w = Child<QWidget>(d, name);
  const bool toggle = qobject_cast<QRadioButton*>(w) || qobject_cast<QCheckBox*>(w);
  QTest::mouseClick(w, Qt::LeftButton, {}, toggle ? QPoint(8, w->height() / 2) : w->rect().center());
}

// A double click as a hand makes it: a click, then the second press that doubles it.
void DoubleClick(QWidget* w, const QPoint& at) {
  QTest::mouseClick(w, Qt::LeftButton, {}, at);
  QTest::mouseDClick(w, Qt::LeftButton, {}, at);
}

// Fills the entry window with real keys: the phrase, then each list moved down `type` and
// `using_` rows from nothing chosen (0: left unchosen).
void AnswerEntry(TfrmEntry& entry, const QString& phrase, int type, int using_, bool ok = true) {
  QLineEdit* text = Child<QLineEdit>(entry, "txtPhrase");
  text->setFocus();
  // Typing replaces the selection, so a phrase already in the box when editing does not stay in
  // front of the new one.
  text->selectAll();
  QTest::keyClicks(text, phrase);
  for (const auto& [name, steps] : {std::pair{"cboType", type}, std::pair{"cboSearchUsing", using_}}) {
    QComboBox* combo = Child<QComboBox>(entry, name);
    combo->setFocus();
    // Each key press moves one row on from the current choice. From -1, one press reaches row 0;
    // in a window opened for editing the count starts at the stored choice.
    for (int i = 0; i < steps; ++i) QTest::keyClick(combo, Qt::Key_Down);
  }
  Click(entry, ok ? "btnOK" : "btnCancel");
}

class SearchDialogTest : public ::testing::Test {
 protected:
  // The last name outlives the window that set it. Without clearing it, a test would be offered
  // the name loaded by an earlier one.
  void SetUp() override { LastCriteriaName().clear(); }

  std::string Touch(const std::string& relative) {
    const fs::path p = dir.path() / relative;
    fs::create_directories(p.parent_path());
    vistrel::test::WriteBytes(p.string(), {1});
    return p.string();
  }
  // Each window gets the fixture's own settings, prompts and file list, so a second window in the
  // same test sees what the first one stored. The criteria folder is only named here, not created.
  std::unique_ptr<TfrmSearch> Open() {
    TfrmSearch::Services services;
    services.settings = &settings;
    services.prompts = &prompts;
    services.criteria_folder = Q(dir.file("data/Criteria"));
    auto d = std::make_unique<TfrmSearch>(file_list, services);
    d->show();
    // Clicks are aimed by the position of the controls, so the window has to be on screen first.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    return d;
  }
  // Gives the phrase, type and search field of a row. The row must exist, since item() returns
  // null for a cell that is not there; the tests check the row count first where it is in doubt.
  static QStringList Row(TfrmSearch& d, int row) {
    QTableWidget* list = Child<QTableWidget>(d, "lvCriteria");
    QStringList texts;
    for (int c = 0; c < 3; ++c) texts << list->item(row, c)->text();
    return texts;
  }
  static void SelectRow(TfrmSearch& d, int row) {
    QTableWidget* list = Child<QTableWidget>(d, "lvCriteria");
    // Item rectangles are measured from the viewport and not from the table with its header, so
    // the click goes to the viewport.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row, 0)).center());
  }
  // Opens the criteria list's menu with a right click and clicks the item of that caption.
  static void MenuItem(TfrmSearch& d, const QString& caption) {
    // Through the window, so that the right button brings up the context menu as it does for a hand.
    QTableWidget* list = Child<QTableWidget>(d, "lvCriteria");
    // The click is sent to the window, so the point, a little inside the list, is converted to
    // window coordinates.
    const QPoint at = list->viewport()->mapTo(&d, QPoint(20, 20));
    QTest::mouseClick(d.windowHandle(), Qt::RightButton, {}, at);
    QMenu* menu = d.popSearches();
    // The menu appears only as events are handled, so this waits up to two seconds. A failed
    // ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
    for (QAction* a : menu->actions()) {
      // The caption must include its "&", as text() returns it that way. A caption that matches no
      // item ends in the failure below the loop.
      if (a->text() == caption) {
        // A menu takes a click only after the mouse has moved over it, as a hand would.
        QTest::mouseMove(menu, menu->actionGeometry(a).center() - QPoint(0, 2));
        QTest::mouseMove(menu, menu->actionGeometry(a).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        // Returning here is what keeps the failure below for captions that were not found.
        return;
      }
    }
    ADD_FAILURE() << caption.toStdString();
  }
  static QString Status(TfrmSearch& d) { return Child<QStatusBar>(d, "sbar")->currentMessage(); }

  vistrel::test::TempDir dir;
  MemorySettingsStore settings;
  FakePrompts prompts;
  QStringList file_list;
};

TEST_F(SearchDialogTest, ShowsItsControls) {
  auto d = Open();
  EXPECT_EQ(d->windowTitle(), "Search Form");
  EXPECT_TRUE(Child<QRadioButton>(*d, "rdoType0")->isChecked());
  EXPECT_EQ(Child<QRadioButton>(*d, "rdoType2")->text(), "Search In Filelist");
  EXPECT_TRUE(Child<QRadioButton>(*d, "rdoAction0")->isChecked());
  EXPECT_EQ(Child<QRadioButton>(*d, "rdoAction2")->text(), "Move Results to a directory");
  EXPECT_EQ(Child<QCheckBox>(*d, "chkSub")->text(), "Create sub directory for each seach");
  EXPECT_EQ(Child<QPushButton>(*d, "btnGo")->text(), "&Search");
  EXPECT_EQ(Child<QPushButton>(*d, "Button2")->text(), "&Cancel");
  QTableWidget* list = Child<QTableWidget>(*d, "lvCriteria");
  EXPECT_EQ(list->columnWidth(0), 200);
  EXPECT_EQ(list->horizontalHeaderItem(2)->text(), "Search Using");
  QStringList captions;
  // Separators become "-", so the one comparison below checks the captions, their order and the
  // position of the line.
  for (QAction* a : d->popSearches()->actions()) captions << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(captions.join(","), "&Load Search Criteria,&Save Search Criteria,-,Load List From &Text File");
  EXPECT_EQ(d->minimumSize(), d->maximumSize());  // fixed size
}

TEST_F(SearchDialogTest, AddsEditsAndDeletesCriteriaThroughTheEntryWindow) {
  auto d = Open();
  // The first function opens the entry window and the second works in it. The click on "btnAdd"
  // returns only after the entry window is closed, so the second has to press one of its buttons.
  EXPECT_TRUE(AnswerModal<TfrmEntry>([&] { Click(*d, "btnAdd"); }, [](TfrmEntry& e) {
    EXPECT_EQ(e.windowTitle(), "Search Entry");
    EXPECT_EQ(Child<QComboBox>(e, "cboType")->currentIndex(), -1);
    EXPECT_EQ(Child<QComboBox>(e, "cboSearchUsing")->count(), 4);
    // One press down picks the first type and two pick the second search field, which gives the
    // row "cat", "Containing", "Filename" checked below.
    AnswerEntry(e, "cat", 1, 2);
  }));
  // With no presses both lists stay unchosen. The row is still added, with an empty type and
  // search field.
  EXPECT_TRUE(AnswerModal<TfrmEntry>([&] { Click(*d, "btnAdd"); }, [](TfrmEntry& e) { AnswerEntry(e, "dog", 0, 0); }));
  // Cancelled after being filled in, so only two rows are expected.
  EXPECT_TRUE(AnswerModal<TfrmEntry>([&] { Click(*d, "btnAdd"); }, [](TfrmEntry& e) { AnswerEntry(e, "x", 1, 1, false); }));
  ASSERT_EQ(Child<QTableWidget>(*d, "lvCriteria")->rowCount(), 2);
  EXPECT_EQ(Row(*d, 0), (QStringList{"cat", "Search Entries Containing Phrase", "Filename"}));
  EXPECT_EQ(Row(*d, 1), (QStringList{"dog", "", ""}));

  SelectRow(*d, 0);
  // The window opens with the values of the selected row, and OK writes back to that same row
  // instead of adding one.
  EXPECT_TRUE(AnswerModal<TfrmEntry>([&] { Click(*d, "btnEdit"); }, [](TfrmEntry& e) {
    EXPECT_EQ(Child<QLineEdit>(e, "txtPhrase")->text(), "cat");
    EXPECT_EQ(Child<QComboBox>(e, "cboType")->currentText(), "Search Entries Containing Phrase");
    EXPECT_EQ(Child<QComboBox>(e, "cboSearchUsing")->currentText(), "Filename");
    AnswerEntry(e, "kitten", 1, 0);  // Down from "Containing" chooses "That Match"
  }));
  EXPECT_EQ(Row(*d, 0), (QStringList{"kitten", "Search Entries That Match Phrase", "Filename"}));
  SelectRow(*d, 1);
  Click(*d, "btnDelete");
  EXPECT_EQ(Child<QTableWidget>(*d, "lvCriteria")->rowCount(), 1);
}

TEST_F(SearchDialogTest, SearchesAFolderIntoTheFileListAndStopsOnCancel) {
  const std::string black = Touch("pics/Black Cat.jpg");
  Touch("pics/cat.txt");
  const std::string sub = Touch("pics/sub/cat.png");
  file_list = {"/old/list.jpg"};
  auto d = Open();
  d->setCriteria({{"cat", kTypeContaining, kUsingFilename}});
  Type(*d, "deSearch", Q(dir.file("pics")));
  // The click returns when the search is over, so the list can be checked at once.
  Click(*d, "btnGo");
  // The old entry is gone, cat.txt is left out and sub/cat.png lies below the searched folder.
  EXPECT_EQ(file_list, QStringList{Q(black)});
  EXPECT_EQ(Status(*d), "Search Complete");

  Click(*d, "rdoType1");
  // A zero timer fires when events are next handled, which is inside the search started by the
  // click on "btnGo" below. It must be set before that click, because the click does not return
  // until the search has ended.
  QTimer::singleShot(0, d.get(), [&] {
    EXPECT_TRUE(d->searching());
    EXPECT_FALSE(Child<QPushButton>(*d, "btnAdd")->isEnabled());  // only "&Cancel" works meanwhile
    EXPECT_FALSE(Child<QPushButton>(*d, "btnGo")->isEnabled());
    Click(*d, "Button2");  // reaches the search as it enters the first folder
  });
  Click(*d, "btnGo");
  EXPECT_EQ(file_list, QStringList{Q(black)});  // the subfolder was not entered
  // "Button2" has two uses: during a search it stops the search and leaves the window open,
  // otherwise it closes the window, as at the end of this test.
  EXPECT_TRUE(d->isVisible());
  // The earlier stop does not carry over: the same search now runs through and enters the
  // subfolder.
  Click(*d, "btnGo");
  EXPECT_EQ(file_list, (QStringList{Q(black), Q(sub)}));
  Click(*d, "Button2");
  EXPECT_FALSE(d->isVisible());
}

TEST_F(SearchDialogTest, CopiesFromTheFileListAndReportsFailuresInAMessage) {
  const std::string cat = Touch("pics/cat.jpg");
  // The second file does not exist. A list search goes by the name, so the entry still matches,
  // and the failure comes only when it is copied.
  file_list = {Q(cat), Q(dir.file("pics/gone cat.jpg"))};
  auto d = Open();
  d->setCriteria({{"cat", kTypeContaining, kUsingFilename}});
  Click(*d, "rdoType2");
  Click(*d, "rdoAction1");
  // No output folder has been entered yet, so the click brings only the request for one.
  Click(*d, "btnGo");
  EXPECT_EQ(prompts.messages, QStringList{"Please choose an Output Directory for the results."});
  prompts.messages.clear();
  Type(*d, "deDest", Q(dir.file("out")));
  Click(*d, "chkSub");
  Click(*d, "btnGo");
  // "chkSub" makes a folder for the phrase, in upper case because "chkCase" is off.
  EXPECT_TRUE(fs::exists(dir.path() / "out/CAT/cat.jpg"));
  EXPECT_EQ(prompts.messages, QStringList{"Unable to copy file\n\r" + Q(dir.file("pics/gone cat.jpg"))});
  EXPECT_EQ(file_list.size(), 2);  // kept when copying
  prompts.messages.clear();
  // The same copy again: the missing file fails as before, and cat.jpg now replaces the copy from
  // the first run. The failure is reported first and the replaced files after it, hence index 1
  // below.
  Click(*d, "btnGo");
  ASSERT_EQ(prompts.messages.size(), 2);
  EXPECT_EQ(prompts.messages[1], "These files in the output directory were replaced:\n" + Q(dir.file("out/CAT/cat.jpg")));
}

TEST_F(SearchDialogTest, SavesAndLoadsCriteriaFiles) {
  auto d = Open();
  // The second phrase begins with a tab and uses another type and field, so the file has to keep
  // white space and each column apart.
  const std::vector<Criterion> rows = {{"cat", kTypeContaining, kUsingFilename}, {"\tb", kTypeMatching, kUsingPath}};
  d->setCriteria(rows);
  prompts.answers = {"my/set?"};
  MenuItem(*d, "&Save Search Criteria");
  // The last part is the suggested name, empty because SetUp cleared it.
  EXPECT_EQ(prompts.questions, QStringList{"Vistrel|Enter Criteria Name|"});
  const std::string saved = dir.file("data/Criteria/my_set_.vssh");
  // Read back directly from disk, so the check does not depend on the window's own load command.
  // The typed "my/set?" has become my_set_.vssh, a file in the criteria folder and not in a
  // subfolder "my".
  EXPECT_EQ(LoadCriteria(saved), rows);

  prompts.answers = {"my/set?"};
  MenuItem(*d, "&Save Search Criteria");  // exists: asked, answered No
  EXPECT_EQ(prompts.questions.last(), "Script Exists, overwrite current script?");
  EXPECT_EQ(prompts.messages, QStringList{"Script Not Saved"});
  prompts.answers = {""};
  MenuItem(*d, "&Save Search Criteria");  // an empty name does nothing
  prompts.answers = {"cats.old"};
  d->setCriteria({rows[0]});
  MenuItem(*d, "&Save Search Criteria");
  EXPECT_EQ(LoadCriteria(dir.file("data/Criteria/cats.vssh")), std::vector<Criterion>{rows[0]});

  // Emptied so that the rows compared after loading can only have come from the file.
  d->setCriteria({});
  EXPECT_TRUE(AnswerModal<TfrmScriptLoader>([&] { MenuItem(*d, "&Load Search Criteria"); }, [](TfrmScriptLoader& l) {
    EXPECT_EQ(l.windowTitle(), "Load Search Criteria");
    QListWidget* files = Child<QListWidget>(l, "lbFiles");
    // Only my_set_.vssh and cats.vssh: the empty name saved nothing.
    ASSERT_EQ(files->count(), 2);
    EXPECT_EQ(files->item(0)->text(), "cats.vssh");
    // Row 1 is my_set_.vssh, since the names are sorted. The double click loads it and closes the
    // window.
    DoubleClick(files->viewport(), files->visualItemRect(files->item(1)).center());
  }));
  EXPECT_EQ(d->criteria(), rows);
  EXPECT_EQ(LastCriteriaName(), "my_set_.vssh");
  // With no answer queued the save is cancelled; only the suggested name matters here, now that of
  // the loaded file.
  prompts.answers = {};
  MenuItem(*d, "&Save Search Criteria");
  EXPECT_EQ(prompts.questions.last(), "Vistrel|Enter Criteria Name|my_set_.vssh");

  // A damaged file is refused with its reason and the list stays as it was.
  vistrel::test::WriteBytes(dir.file("data/Criteria/bad.vssh"), {'T', 'P', 'F', '0'});
  EXPECT_TRUE(AnswerModal<TfrmScriptLoader>([&] { MenuItem(*d, "&Load Search Criteria"); }, [](TfrmScriptLoader& l) {
    QListWidget* files = Child<QListWidget>(l, "lbFiles");
    DoubleClick(files->viewport(), files->visualItemRect(files->item(0)).center());
    if (l.isVisible()) l.reject();  // never leave the test waiting on the window
  }));
  // Only the beginning is compared because the reason follows it.
  EXPECT_TRUE(prompts.messages.last().startsWith("Invalid criteria file")) << prompts.messages.last().toStdString();
  EXPECT_EQ(d->criteria(), rows);
}

TEST_F(SearchDialogTest, TurnsATextFileIntoCriteria) {
  const std::string text = dir.file("words.txt");
  // Mixes both kinds of line end, has an empty line and does not end with a line break. That makes
  // four lines: "cat", "dog", "" and "black bird".
  const std::string lines = "cat\r\ndog\n\nblack bird";
  vistrel::test::WriteBytes(text, std::vector<std::uint8_t>(lines.begin(), lines.end()));
  prompts.open_file = Q(text);
  auto d = Open();
  d->setCriteria({{"first", kTypeMatching, kUsingPath}});
  MenuItem(*d, "Load List From &Text File");
  EXPECT_EQ(prompts.filters, QStringList{"Text Files (*.txt)"});
  // The four lines are added after the row already there. The empty line counts too and becomes
  // row 3 with an empty phrase.
  ASSERT_EQ(d->criteria().size(), 5u);
  EXPECT_EQ(Row(*d, 1), (QStringList{"cat", "Search Entries Containing Phrase", "Full Filename"}));
  EXPECT_EQ(Row(*d, 3)[0], "");
  EXPECT_EQ(Row(*d, 4)[0], "black bird");
}

TEST_F(SearchDialogTest, RestoresItsStoredValues) {
  {
    auto d = Open();
    Click(*d, "rdoType1");
    Click(*d, "rdoAction2");
    Click(*d, "chkCase");
    Click(*d, "chkSub");
    Type(*d, "deSearch", "/search/here");
    // The fake chooser returns this folder when "deDestButton" is clicked, and it ends up in
    // "deDest".
    prompts.folder = "/out/there";
    Click(*d, "deDestButton");
    d->setCriteria({{"cat", kTypeContaining, kUsingFilename}});
    // Escape closes the window and its values are kept, just as after a normal close. The block
    // then destroys it, so the second window can get them only from the settings.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
  }
  auto d = Open();
  EXPECT_TRUE(Child<QRadioButton>(*d, "rdoType1")->isChecked());
  EXPECT_TRUE(Child<QRadioButton>(*d, "rdoAction2")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(*d, "chkCase")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>(*d, "chkSub")->isChecked());
  EXPECT_EQ(Child<QLineEdit>(*d, "deSearch")->text(), "/search/here");
  EXPECT_EQ(Child<QLineEdit>(*d, "deDest")->text(), "/out/there");
  EXPECT_TRUE(d->criteria().empty());  // criteria are not stored with the window
  // The window's left position is not among the stored values.
  EXPECT_FALSE(settings.value("Software\\Tamberlyn\\Vistrel", "Search", "Left").has_value());
}

}  // namespace
}  // namespace vistrel::search
