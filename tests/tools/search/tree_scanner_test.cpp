// Vistrel - picture viewer and organiser.
// The folder scan: name order without regard to case (whatever the locale), folder by folder,
// links, stopping, and the name filter.
#include "tools/search/tree_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>

#include "support/temp_dir.h"

namespace vistrel::search {
namespace {

namespace fs = std::filesystem;

class TreeScannerTest : public ::testing::Test {
 protected:
  void Touch(const std::string& relative) {
    const fs::path p = dir.path() / relative;
    fs::create_directories(p.parent_path());
    test::WriteBytes(p.string(), {1});
  }
  // Relative names in the order reported; "[" marks each folder entered.
  std::vector<std::string> Scan(bool recursive, const std::string& start = {},
                                std::function<bool(std::string_view)> filter = {}) {
    std::vector<std::string> seen;
    ScanCallbacks callbacks;
    callbacks.folder_entered = [&] { seen.push_back("["); };
    callbacks.file_found = [&](const std::string& file) {
      // Cuts off the temporary folder and the slash after it. This works only for files below that
      // folder, reported with the same spelling of its path.
      seen.push_back(file.substr(dir.path().string().size() + 1));
    };
    callbacks.name_passes = std::move(filter);
    // An empty start stands for the temporary folder here, so the test of an empty start calls
    // ScanTree itself.
    ScanTree(start.empty() ? dir.path().string() : start, recursive, callbacks);
    return seen;
  }
  test::TempDir dir;
};

TEST_F(TreeScannerTest, ReportsEachFoldersFilesInNameOrderBeforeItsSubfolders) {
  for (const char* f : {"b.JPG", "A.png", "C.bmp", "a2.gif", ".hidden.jpg", "_x.jpg", "sub/z.jpg", "sub/Y.jpg",
                        "Sub2/deep/d.jpg", "Sub2/c.jpg", "alpha/a.jpg"})
    Touch(f);
  // Names are compared in upper case: "." sorts before "2", so A.png precedes a2.gif, and "_"
  // comes after "Z", so _x.jpg is last. Compared in lower case, "_" would come before the letters.
  const std::vector<std::string> flat = {"[", ".hidden.jpg", "A.png", "a2.gif", "b.JPG", "C.bmp", "_x.jpg"};
  const std::vector<std::string> tree = {"[", ".hidden.jpg", "A.png", "a2.gif", "b.JPG", "C.bmp", "_x.jpg",
                                         "[", "alpha/a.jpg",
                                         "[", "sub/Y.jpg", "sub/z.jpg",
                                         "[", "Sub2/c.jpg",
                                         "[", "Sub2/deep/d.jpg"};
  // The order must not depend on the locale the program runs in.
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    // The locale belongs to the whole process, so it is set back after the loop for the tests that
    // follow.
    std::setlocale(LC_ALL, locale);
    EXPECT_EQ(Scan(false), flat);
    EXPECT_EQ(Scan(true), tree);
  }
  std::setlocale(LC_ALL, "C");
}

TEST_F(TreeScannerTest, ReportsLinksToFilesAndNeverFollowsLinksToFolders) {
  Touch("real/a.jpg");
  fs::create_symlink(dir.path() / "real/a.jpg", dir.path() / "link.jpg");
  fs::create_symlink(dir.path() / "nowhere.jpg", dir.path() / "dangling.jpg");
  fs::create_directory_symlink(dir.path(), dir.path() / "real/loop");  // a loop back to the top
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.jpg").c_str(), 0600), 0);
  // A link to a file is listed under its own name. The dangling link and the pipe are left out
  // despite their ".jpg", and the two "[" show that the loop was not entered.
  EXPECT_EQ(Scan(true), (std::vector<std::string>{"[", "link.jpg", "[", "real/a.jpg"}));
}

TEST_F(TreeScannerTest, TheFilterLeavesNamesOutAndAStopEntersNoFurtherFolder) {
  for (const char* f : {"a.jpg", "b.txt", "c.jpg", "sub/d.jpg"}) Touch(f);
  // "sub" does not pass this filter yet is entered, so the filter applies to files only.
  EXPECT_EQ(Scan(true, {}, [](std::string_view n) { return n.ends_with(".jpg"); }),
            (std::vector<std::string>{"[", "a.jpg", "c.jpg", "[", "sub/d.jpg"}));

  std::vector<std::string> seen;
  bool stop = false;
  // Callbacks that are not needed may stay empty. Without a name filter b.txt is reported as well.
  ScanCallbacks callbacks;
  callbacks.file_found = [&](const std::string& file) {
    seen.push_back(fs::path(file).filename().string());
    stop = true;  // asked for at the first file: the folder's other files still come
  };
  callbacks.stop_requested = [&] { return stop; };
  ScanTree(dir.path().string(), true, callbacks);
  // sub/d.jpg is missing because the stop is looked at before the next folder is entered.
  EXPECT_EQ(seen, (std::vector<std::string>{"a.jpg", "b.txt", "c.jpg"}));
}

TEST_F(TreeScannerTest, StartsInTheCurrentFolderWhenNoneIsGiven) {
  Touch("here.jpg");
  const fs::path saved = fs::current_path();
  fs::current_path(dir.path());
  std::vector<std::string> seen;
  ScanCallbacks callbacks;
  callbacks.file_found = [&](const std::string& file) { seen.push_back(file); };
  ScanTree("", false, callbacks);
  ScanTree(".", false, callbacks);
  // Restored before the checks, so a failed ASSERT cannot leave later tests in a deleted folder.
  // It also means that a relative name in seen would no longer lead to the file.
  fs::current_path(saved);
  ASSERT_EQ(seen.size(), 2u);
  // Both sides are made canonical because the temporary path may itself contain links.
  EXPECT_EQ(fs::canonical(seen[0]), fs::canonical(dir.path() / "here.jpg"));
  EXPECT_EQ(seen[0].front(), '/');  // full names
  EXPECT_EQ(fs::canonical(seen[1]), fs::canonical(dir.path() / "here.jpg"));
}

}  // namespace
}  // namespace vistrel::search
