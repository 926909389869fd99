// Vistrel - picture viewer and organiser.
// RunSearch: the tool's worked examples, the three actions, stopping and safe output folders.
#include "tools/search/search_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "support/temp_dir.h"
#include "tools/search/search_messages.h"

namespace vistrel::search {
namespace {

namespace fs = std::filesystem;

// Keeps what RunSearch reports so a test can compare it once the run is over. Only clearFileList
// empties anything, so statuses, failures, replacements and the event count add up over the runs
// of one test.
class Recorder : public SearchObserver {
 public:
  void setStatus(const std::string& text) override { statuses.push_back(text); }
  void clearFileList() override { file_list.clear(); }
  void appendToFileList(const std::string& name) override { file_list.push_back(name); }
  // The flag tells which kind of search reported the failure. It is kept as a suffix, so one
  // vector shows both the file and the route.
  void copyFailed(const std::string& file, bool file_list_search) override {
    failed.push_back(file + (file_list_search ? " (list)" : " (folder)"));
  }
  void deleteFailed(const std::string& file) override { failed.push_back("delete " + file); }
  void replaced(const std::string& target) override { replacements.push_back(target); }
  // Counts first and then runs the hook, so a hook can set stop in the middle of a search;
  // RunSearch sees it through stopRequested.
  void processEvents() override {
    ++events;
    if (on_events) on_events();
  }
  bool stopRequested() const override { return stop; }

  std::vector<std::string> statuses, file_list, failed, replacements;
  int events = 0;
  bool stop = false;
  std::function<void()> on_events;
};

const std::string kContains = kTypeContaining;
const std::string kMatch = kTypeMatching;

class SearchRunTest : public ::testing::Test {
 protected:
  // Creates missing parent folders and returns the full path, the form in which the search reports
  // files. The single content byte shows later which file arrived at a destination.
  std::string Touch(const std::string& relative, std::uint8_t content = 1) {
    const fs::path p = dir.path() / relative;
    fs::create_directories(p.parent_path());
    test::WriteBytes(p.string(), {content});
    return p.string();
  }
  // Searches "pics" and writes to "out", both inside the temporary folder. Neither is created
  // here, so a test makes what it needs with Touch. The recorder is shared, so a second run starts
  // with what the first one left in it.
  void Run(SearchType type, SearchAction action, const std::vector<Criterion>& criteria,
           const std::vector<std::string>& list = {}, bool case_sensitive = false, bool per_phrase = false) {
    SearchOptions options;
    options.type = type;
    options.action = action;
    options.search_folder = dir.file("pics");
    options.output_folder = dir.file("out");
    options.case_sensitive = case_sensitive;
    options.folder_per_phrase = per_phrase;
    RunSearch(options, criteria, list, recorder);
  }
  test::TempDir dir;
  Recorder recorder;
};

TEST_F(SearchRunTest, FindsBlackCatInTheFolderAndCatPngOnlyWithSubs) {
  const std::string black = Touch("pics/Black Cat.jpg");
  Touch("pics/cat.txt");
  const std::string sub = Touch("pics/sub/cat.png");
  // A leftover entry: the exact comparison below holds only if the search empties the list before
  // adding to it.
  recorder.file_list = {"/old/entry.jpg"};
  Run(SearchType::Directory, SearchAction::NewFileList, {{"cat", kContains, "Filename"}});
  // cat.txt contains the phrase too but is not listed, and sub/cat.png is out of reach without
  // subfolders.
  EXPECT_EQ(recorder.file_list, std::vector<std::string>{black});
  EXPECT_EQ(recorder.statuses.front(), "Searching Files");
  EXPECT_EQ(recorder.statuses[1], "Found File Black Cat.jpg");
  EXPECT_EQ(recorder.statuses.back(), "Search Complete");

  Run(SearchType::DirectoryAndSubs, SearchAction::NewFileList, {{"cat", kContains, "Filename"}});
  // The first run gave two events: one folder and one file with one criterion. This run gives
  // four: two folders and two files. cat.txt causes none.
  EXPECT_EQ(recorder.file_list, (std::vector<std::string>{black, sub}));
  // Events run once per folder entered and after each criterion of each file.
  EXPECT_EQ(recorder.events, 2 + 4);
}

TEST_F(SearchRunTest, TheFileListSearchPutsABlankBeforeTheValue) {
  const std::string cat = Touch("pics/cat.jpg");
  const std::string bobcat = Touch("pics/bobcat.jpg");
  // The value tested is " cat.jpg" for the first file, which contains " cat", and " bobcat.jpg"
  // for the second, which does not. The leading blank thus finds names that begin with the word.
  Run(SearchType::FileList, SearchAction::NewFileList, {{" cat", kContains, "Filename"}}, {cat, bobcat});
  EXPECT_EQ(recorder.file_list, std::vector<std::string>{cat});
  // Here the value is plain "cat.jpg", so the same phrase finds nothing.
  Run(SearchType::Directory, SearchAction::NewFileList, {{" cat", kContains, "Filename"}});
  EXPECT_TRUE(recorder.file_list.empty());
}

TEST_F(SearchRunTest, CaseSensitivityAndRepeatedMatches) {
  const std::string a = Touch("pics/A.JPG");
  // An extension is compared with its dot. Without case sensitivity ".jpg" equals ".JPG"; the next
  // run, which passes true, finds no match.
  Run(SearchType::Directory, SearchAction::NewFileList, {{".jpg", kMatch, "Extension"}});
  EXPECT_EQ(recorder.file_list, std::vector<std::string>{a});
  Run(SearchType::Directory, SearchAction::NewFileList, {{".jpg", kMatch, "Extension"}}, {}, true);
  EXPECT_TRUE(recorder.file_list.empty());
  // A file that meets two criteria is listed twice; a row without type never matches.
  Run(SearchType::Directory, SearchAction::NewFileList,
      {{"a", kContains, "Filename"}, {"cat", "", ""}, {".JPG", kMatch, "Extension"}});
  EXPECT_EQ(recorder.file_list, (std::vector<std::string>{a, a}));
}

TEST_F(SearchRunTest, FolderSearchesEmptyTheListEvenWhenCopyingTheListSearchKeepsIt) {
  const std::string cat = Touch("pics/cat.jpg", 7);
  recorder.file_list = {"/old.jpg"};
  Run(SearchType::Directory, SearchAction::Copy, {{"cat", kContains, "Filename"}});
  // The copy empties the old entry and adds none, although a file was found.
  EXPECT_TRUE(recorder.file_list.empty());
  EXPECT_EQ(test::ReadBytes(dir.file("out/cat.jpg")), std::vector<std::uint8_t>{7});

  recorder.file_list = {cat, "/other.jpg"};
  // Run takes the list by reference, so this hands over the recorder's own vector. The move must
  // leave it unchanged.
  Run(SearchType::FileList, SearchAction::Move, {{"cat", kContains, "Filename"}}, recorder.file_list);
  EXPECT_EQ(recorder.file_list, (std::vector<std::string>{cat, "/other.jpg"}));  // moved files stay listed
  EXPECT_FALSE(fs::exists(cat));
  // The copy made by the first run is still in "out", so moving the same name there counts as a
  // replacement.
  EXPECT_EQ(recorder.replacements, std::vector<std::string>{dir.file("out/cat.jpg")});
  EXPECT_TRUE(recorder.failed.empty());
}

TEST_F(SearchRunTest, EachPhraseGetsASafeSubfolderAsItWasTested) {
  Touch("pics/cat.jpg");
  Touch("pics/x..y.jpg");
  Run(SearchType::Directory, SearchAction::Copy, {{"cat", kContains, "Filename"}, {"..", kContains, "Filename"}}, {},
      false, true);
  // Case is ignored in this run, so the phrase is tested in upper case and the folder is named
  // CAT. The case-sensitive run below names it cat.
  EXPECT_TRUE(fs::exists(dir.path() / "out/CAT/cat.jpg"));
  EXPECT_TRUE(fs::exists(dir.path() / "out/__/x..y.jpg"));  // not out/../x..y.jpg
  // This is where "out/.." would lead, so the file would turn up here if the phrase were used as a
  // folder name unchanged.
  EXPECT_FALSE(fs::exists(dir.path() / "x..y.jpg"));
  Run(SearchType::Directory, SearchAction::Copy, {{"cat", kContains, "Filename"}}, {}, true, true);
  EXPECT_TRUE(fs::exists(dir.path() / "out/cat/cat.jpg"));
}

TEST_F(SearchRunTest, MoveCopiesOnceAndDeletesAndNeverDeletesWhatIsAlreadyInTheOutputFolder) {
  const std::string a = Touch("pics/a.jpg", 1);
  const std::string b = Touch("pics/sub/b.jpg", 2);
  const std::string c = Touch("pics/zz/c.jpg", 3);
  // Built by hand because Run always sets the output folder to "out", outside the searched tree.
  SearchOptions options;
  options.type = SearchType::DirectoryAndSubs;
  options.action = SearchAction::Move;
  options.search_folder = dir.file("pics");
  options.output_folder = dir.file("pics/zz");  // inside the tree, entered after the files moved there
  // Both a.jpg and b.jpg are already in zz when the scan enters it, so it meets them again beside
  // c.jpg. Source and destination are then the same file, and deleting the source would lose the
  // picture.
  RunSearch(options, {{".jpg", kMatch, "Extension"}}, {}, recorder);
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(test::ReadBytes(dir.file("pics/zz/a.jpg")), std::vector<std::uint8_t>{1});
  // b.jpg came from "sub" but lands directly in the output folder; the subfolder is not rebuilt
  // there.
  EXPECT_EQ(test::ReadBytes(dir.file("pics/zz/b.jpg")), std::vector<std::uint8_t>{2});
  EXPECT_EQ(test::ReadBytes(c), std::vector<std::uint8_t>{3});  // found where it would be moved to
  EXPECT_TRUE(recorder.failed.empty());
}

TEST_F(SearchRunTest, FailedCopiesAreReportedWhereTheSearchRan) {
  const std::string cat = Touch("pics/cat.jpg");
  Touch("out");  // a file where the output folder should be
  Run(SearchType::Directory, SearchAction::Copy, {{"cat", kContains, "Filename"}});
  Run(SearchType::FileList, SearchAction::Move, {{"cat", kContains, "Filename"}}, {cat});
  EXPECT_EQ(recorder.failed, (std::vector<std::string>{cat + " (folder)", cat + " (list)"}));
  // A move deletes its source only after a copy that worked, so the failed one leaves the picture
  // in place.
  EXPECT_TRUE(fs::exists(cat));
}

TEST_F(SearchRunTest, AStopKeepsTheScanInItsFolderAndTestsOnlyTheFirstCriterion) {
  const std::string a = Touch("pics/a.jpg");
  const std::string b = Touch("pics/b.jpg");
  Touch("pics/sub/c.jpg");
  recorder.on_events = [this] { recorder.stop = true; };  // "&Cancel" as the first folder is entered
  Run(SearchType::DirectoryAndSubs, SearchAction::NewFileList,
      {{".jpg", kMatch, "Extension"}, {"jpg", kContains, "Filename"}});
  // Both names meet both criteria, so an unstopped search would list each twice. After the stop
  // the folder is still finished, but with the first criterion only, and sub/c.jpg is never
  // reached.
  EXPECT_EQ(recorder.file_list, (std::vector<std::string>{a, b}));

  // In the file-list search a stop that arrives after a criterion ends the search after the next.
  recorder.stop = false;
  // The hook is still set, so the first event asks for a stop again. "a" lists a.jpg and "b" lists
  // b.jpg; "jpg" fits both and would list them again if it were reached.
  Run(SearchType::FileList, SearchAction::NewFileList,
      {{"a", kContains, "Filename"}, {"b", kContains, "Filename"}, {"jpg", kContains, "Filename"}}, {a, b});
  EXPECT_EQ(recorder.file_list, (std::vector<std::string>{a, b}));
}

}  // namespace
}  // namespace vistrel::search
