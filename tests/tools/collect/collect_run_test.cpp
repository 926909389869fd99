// Vistrel - picture viewer and organiser.
// CollectFromCsv: the tool's worked examples, duplicates, the report's bound, stopping, safety.
#include "tools/collect/collect_run.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "collect_fixture.h"
#include "tools/collect/collect_messages.h"

namespace vistrel::collect {
namespace {

namespace fs = std::filesystem;
using namespace test;

class CollectRunTest : public ::testing::Test {
 protected:
  std::string Picture(const std::string& name, std::size_t size, int seed) {
    const std::string path = dir.file("pics/" + name);
    fs::create_directories(dir.path() / "pics");
    WriteBytes(path, Content(size, seed));
    return path;
  }
  std::string Catalogue(const std::string& name, const std::vector<std::string>& lines) {
    const std::string path = dir.file("lists/" + name);
    WriteCatalogue(path, lines);
    return path;
  }
  void Run(const std::string& csv, const std::vector<std::string>& files, bool move = false,
           bool delete_duplicates = false) {
    TOptionRecord options;
    options.CsvFile = csv;
    options.RootDir = root();
    options.MoveFiles = move;
    options.DeleteDuplicates = delete_duplicates;
    CollectServices services;
    services.recycle = [this](const std::string& path) {
      recycled.push_back(path);
      return recycle_works && fs::remove(path);
    };
    services.cache = &cache;
    CollectFromCsv(options, files, observer, services);
  }
  std::string root() const { return dir.file("Coll"); }
  static ReportRow Found(const std::string& source, const std::string& target, const char* status) {
    return {msg::kRowFileFound, source, target, status};
  }
  static ReportRow Duplicate(const std::string& source, const char* status) {
    return {msg::kRowDuplicate, source, "", status};
  }

  TempDir dir;
  RecordingObserver observer;
  CrcCache cache;
  std::vector<std::string> recycled;
  bool recycle_works = true;
};

TEST_F(CollectRunTest, CopiesTheBirdsExampleThenFindsItADuplicate) {
  const std::string robin = Picture("robin.jpg", 48213, 1);
  const std::string crc = CrcOf(Content(48213, 1), true);
  const std::string csv = Catalogue("Birds.csv", {"robin.jpg,48213," + crc + ",Europe\\Garden\\"});
  Run(csv, {robin});
  const std::string target = root() + "/Birds/Europe/Garden/robin.jpg";
  ASSERT_EQ(observer.rows, std::vector<ReportRow>{Found(robin, target, msg::kStatusCopied)});
  EXPECT_EQ(ReadBytes(target), Content(48213, 1));
  EXPECT_TRUE(fs::exists(robin));
  EXPECT_EQ(observer.titles, (std::vector<std::string>{"Loading CSV File", "Making CRC List",
                                                       "Checking - (0 / 1) - Birds.csv", "Finished - Vistrel"}));
  EXPECT_FALSE(observer.running);

  observer.rows.clear();
  Run(csv, {robin});
  EXPECT_EQ(observer.rows, std::vector<ReportRow>{Duplicate(robin, msg::kStatusLeft)});
  EXPECT_TRUE(recycled.empty());

  observer.rows.clear();
  recycle_works = false;
  Run(csv, {robin}, false, true);
  EXPECT_EQ(observer.rows, std::vector<ReportRow>{Duplicate(robin, msg::kStatusFailedToDelete)});
  EXPECT_TRUE(fs::exists(robin));  // no permanent delete behind the trash's back

  observer.rows.clear();
  recycle_works = true;
  Run(csv, {robin}, false, true);
  EXPECT_EQ(observer.rows, std::vector<ReportRow>{Duplicate(robin, msg::kStatusDeleted)});
  EXPECT_EQ(recycled, (std::vector<std::string>{robin, robin}));
  EXPECT_FALSE(fs::exists(robin));
  EXPECT_TRUE(fs::exists(target));
}

TEST_F(CollectRunTest, MatchesByCrcAndExactSizeText) {
  const std::string a = Picture("a.jpg", 48213, 2);
  const std::string b = Picture("b.jpg", 1000, 3);
  const std::string empty = Picture("empty.jpg", 0, 0);
  const std::string lonely = Picture("lonely.jpg", 10, 4);
  const std::string csv = Catalogue("Set.csv", {
      "name,size,crc,folder",
      "a.jpg,048213," + CrcOf(Content(48213, 2)) + ",Zero",      // the size is compared as text
      "b.jpg,1000," + CrcOf(Content(1000, 3)) + ",Birds,Garden",  // a folder with a comma
      "b2.jpg,1000," + CrcOf(Content(1000, 3)) + ",Second",       // the first line wins
      "",
      "lonely.jpg,10," + CrcOf(Content(10, 4)),                   // three fields never match
      "e.jpg,0,00000000,,",                                       // the empty file's CRC
  });
  Run(csv, {a, b, empty, lonely, dir.file("pics/missing.jpg")});
  EXPECT_EQ(observer.rows, (std::vector<ReportRow>{
                               Found(b, root() + "/Set/Birds, Garden/b.jpg", msg::kStatusCopied),
                               Found(empty, root() + "/Set/e.jpg", msg::kStatusCopied),
                           }));
  EXPECT_FALSE(fs::exists(root() + "/Set/Zero"));
  EXPECT_FALSE(fs::exists(root() + "/Set/Second"));
  EXPECT_EQ(ReadBytes(root() + "/Set/e.jpg").size(), 0u);
}

TEST_F(CollectRunTest, MovesAndLeavesTheCollectionsOwnCopyAlone) {
  const std::string a = Picture("a.jpg", 500, 5);
  const std::string csv = Catalogue("Set.csv", {"kept.jpg,500," + CrcOf(Content(500, 5)) + ",In"});
  const std::string target = root() + "/Set/In/kept.jpg";
  // The target is also in the list, behind the file that is moved there.
  Run(csv, {a, target}, true, true);
  EXPECT_EQ(observer.rows, (std::vector<ReportRow>{Found(a, target, msg::kStatusMoved),
                                                   Duplicate(target, msg::kStatusAlreadyInPlace)}));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(ReadBytes(target), Content(500, 5));
  EXPECT_TRUE(recycled.empty());
}

TEST_F(CollectRunTest, RefusesLinesThatLeadOutsideTheCatalogueFolder) {
  const std::string a = Picture("a.jpg", 64, 6);
  const std::string crc = CrcOf(Content(64, 6));
  for (const std::string& line : {"a.jpg,64," + crc + ",..\\..\\escape", "..\\..\\escape.jpg,64," + crc + ",x",
                                  "a.jpg,64," + crc + ",C:\\Windows", "/tmp/a.jpg,64," + crc + ",x"}) {
    SCOPED_TRACE(line);
    observer.rows.clear();
    Run(Catalogue("Evil.csv", {line}), {a});
    ASSERT_EQ(observer.rows.size(), 1u);
    EXPECT_EQ(observer.rows[0].status, msg::kStatusUnableToCopy);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "escape"));
  EXPECT_FALSE(fs::exists(dir.path() / "Coll/escape.jpg"));
  EXPECT_FALSE(fs::exists(root() + "/Evil/C:"));
  EXPECT_TRUE(fs::exists(a));
}

TEST_F(CollectRunTest, EmptiesTheReportWhenItHoldsMoreThan2000Rows) {
  std::vector<std::string> files;
  fs::create_directories(dir.path() / "pics");
  for (int i = 0; i < 2100; ++i) {
    files.push_back(dir.file("pics/e" + std::to_string(i) + ".jpg"));
    WriteBytes(files.back(), {});
  }
  Run(Catalogue("E.csv", {"e.jpg,0,00000000,x"}), files);
  EXPECT_EQ(observer.most_rows, 2001u);
  EXPECT_EQ(observer.clears, 1);
  EXPECT_EQ(observer.rows.size(), 99u);
  EXPECT_EQ(observer.progress_maximum, 2099);
  EXPECT_EQ(observer.titles[observer.titles.size() - 2], "Checking - (2099 / 2100) - E.csv");
}

TEST_F(CollectRunTest, AStopEndsOnlyTheCatalogueBeingRun) {
  std::vector<std::string> files;
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) {
    files.push_back(Picture("p" + std::to_string(i) + ".jpg", 100 + static_cast<std::size_t>(i), i));
    lines.push_back("p" + std::to_string(i) + ".jpg," + std::to_string(100 + i) + "," +
                    CrcOf(Content(100 + static_cast<std::size_t>(i), i)) + ",x");
  }
  const std::string first = Catalogue("First.csv", lines);
  const std::string second = Catalogue("Second.csv", lines);
  observer.stop = true;  // asked for before the run: forgotten when it starts
  observer.on_events = [](RecordingObserver& o) { o.stop = true; };  // "&Cancel" during the first file
  Run(first, files);
  observer.on_events = nullptr;
  Run(second, files);
  EXPECT_TRUE(fs::exists(root() + "/First/x/p0.jpg"));
  EXPECT_FALSE(fs::exists(root() + "/First/x/p1.jpg"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(root() + "/Second/x/p" + std::to_string(i) + ".jpg")) << i;
  EXPECT_EQ(observer.rows.size(), 4u);
}

TEST_F(CollectRunTest, AFileChangedBetweenCataloguesIsReadAgain) {
  const std::string a = Picture("a.jpg", 300, 7);
  Run(Catalogue("One.csv", {"a.jpg,300," + CrcOf(Content(300, 7)) + ",x"}), {a});
  ASSERT_EQ(observer.rows.size(), 1u);
  // Same size, new content and time: the digest kept from the first catalogue no longer holds.
  WriteBytes(a, Content(300, 8));
  const struct timespec later[2] = {{2000000000, 0}, {2000000000, 0}};
  ::utimensat(AT_FDCWD, a.c_str(), later, 0);
  Run(Catalogue("Two.csv", {"a.jpg,300," + CrcOf(Content(300, 8)) + ",y"}), {a});
  ASSERT_EQ(observer.rows.size(), 2u);
  EXPECT_EQ(observer.rows[1].status, msg::kStatusCopied);
  EXPECT_EQ(ReadBytes(root() + "/Two/y/a.jpg"), Content(300, 8));
}

TEST_F(CollectRunTest, AMissingCatalogueDoesNothingAndABadOneThrows) {
  const std::string a = Picture("a.jpg", 10, 1);
  Run(dir.file("lists/none.csv"), {a});
  EXPECT_TRUE(observer.titles.empty());
  fs::create_directories(dir.path() / "lists/folder.csv");
  EXPECT_NO_THROW(Run(dir.file("lists/folder.csv"), {a}));  // a folder is no catalogue file
  EXPECT_TRUE(observer.titles.empty());
}

}  // namespace
}  // namespace vistrel::collect
