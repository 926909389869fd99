// Vistrel - picture viewer and organiser.
// TSHCArchive::Restore on sets the archive wrote: names, times, modes and what stays on disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "archive/snx/dos_time.h"
#include "archive/snx/shc_archive.h"
#include "archive/snx/snx_messages.h"
#include "archive/snx/snx_test_util.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::kFarTimeZone;
using test::ReadBytes;
using test::TempDir;
using test::Text;
using test::WriteBytes;

// Records the error codes a run reports.
struct Recorder {
  std::vector<int> codes;
  // The handler keeps a pointer to this recorder, which must therefore stay in place for as long
  // as the set can report errors.
  void Attach(TSHCArchive& set) {
    set.OnError = [this](int code, const std::string& text) {
      codes.push_back(code);
      // Checks the text along with the code, so each reported error must carry the message that
      // belongs to its number.
      EXPECT_EQ(text, snx_msg::ErrorText(code));
    };
  }
};

// Backup takes files from two folders and Restore puts them into one, so the two pic.jpg members
// meet at the same target. Members are written in set order and the later one replaces the
// earlier.
TEST(SnxRestore, FilesComeBackUnderTheirNamesTheLaterOfTwoNamesakesWinning) {
  TempDir dir;
  fs::create_directories(dir.file("src/one"));
  fs::create_directories(dir.file("src/two"));
  WriteBytes(dir.file("src/one/pic.jpg"), Text("first"));
  WriteBytes(dir.file("src/two/pic.jpg"), Text("second"));
  // More than four blocks of 16,384 bytes (65,536 in all), so the file has to be joined from at
  // least five.
  WriteBytes(dir.file("src/two/other.bmp"), test::NoiseBytes(70000, 3));
  WriteBytes(dir.file("src/two/empty.gif"), {});
  TSHCArchive set;
  ASSERT_TRUE(set.Backup({dir.file("src/one/pic.jpg"), dir.file("src/two/pic.jpg"), dir.file("src/two/other.bmp"),
                          dir.file("src/two/empty.gif")},
                         dir.file("set.snx")));
  fs::create_directories(dir.file("out"));
  // The default mode must replace this file; its content differs from both stored versions, so a
  // skipped member would show.
  WriteBytes(dir.file("out/pic.jpg"), Text("overwritten"));
  std::vector<std::string> restored;
  set.OnFileRestored = [&restored](const std::string& target) { restored.push_back(target); };
  Recorder recorder;
  recorder.Attach(set);
  ASSERT_TRUE(set.Restore(dir.file("set.snx"), dir.file("out")));
  EXPECT_TRUE(recorder.codes.empty());
  // The file list member is never written out.
  EXPECT_EQ(test::FolderNames(dir.file("out")), (std::vector<std::string>{"empty.gif", "other.bmp", "pic.jpg"}));
  EXPECT_EQ(ReadBytes(dir.file("out/pic.jpg")), Text("second"));
  EXPECT_EQ(ReadBytes(dir.file("out/other.bmp")), ReadBytes(dir.file("src/two/other.bmp")));
  EXPECT_TRUE(ReadBytes(dir.file("out/empty.gif")).empty());
  const std::string out = dir.file("out") + "/";
  // Both namesakes are reported, in set order: the first is really written and then replaced, not
  // passed over.
  EXPECT_EQ(restored, (std::vector<std::string>{out + "pic.jpg", out + "pic.jpg", out + "other.bmp", out + "empty.gif"}));

  // A missing set is False without a word; a missing folder is made.
  EXPECT_FALSE(set.Restore(dir.file("none.snx"), dir.file("out")));
  EXPECT_TRUE(recorder.codes.empty());
  ASSERT_TRUE(set.Restore(dir.file("set.snx"), dir.file("new/deep")));
  EXPECT_EQ(ReadBytes(dir.file("new/deep/pic.jpg")), Text("second"));
  // An empty destination throws, unlike a missing set, which just returns false.
  EXPECT_THROW(set.Restore(dir.file("set.snx"), ""), Error);
}

// One file checks the packed fields and the local day, the other the loss of an odd second. Both
// must come back at the right moment, so the conversion has to work in both directions.
TEST(SnxRestore, FileTimesAreStoredAsLocalTimeAndRestored) {
  ASSERT_TRUE(kFarTimeZone);
  TempDir dir;
  WriteBytes(dir.file("a.jpg"), Text("a"));
  WriteBytes(dir.file("b.jpg"), Text("b"));
  // 2021-06-15 10:20:30 UTC is 2021-06-16 00:20:30 here: a different day than in UTC.
  test::SetModificationTime(dir.file("a.jpg"), 1623752430);
  test::SetModificationTime(dir.file("b.jpg"), 946684799);  // 1999-12-31 23:59:59 UTC: odd seconds round down
  TSHCArchive set;
  ASSERT_TRUE(set.Backup({dir.file("a.jpg"), dir.file("b.jpg")}, dir.file("t.snx")));
  const test::RawSet parsed = test::ParseSet(ReadBytes(dir.file("t.snx")));
  // The file list member comes first, ahead of the two pictures, so a.jpg is at index 1.
  ASSERT_EQ(parsed.members.size(), 3u);
  const auto packed = static_cast<std::uint32_t>(parsed.members[1].file_time);
  // The packed form counts years from 1980, so 41 stands for 2021.
  EXPECT_EQ(packed >> 25, 41u);           // 2021
  EXPECT_EQ((packed >> 21) & 15, 6u);     // June
  EXPECT_EQ((packed >> 16) & 31, 16u);    // the 16th, local
  EXPECT_EQ((packed >> 11) & 31, 0u);     // 00:20:30
  EXPECT_EQ((packed >> 5) & 63, 20u);
  // Seconds are stored halved to fit five bits: 15 stands for 30.
  EXPECT_EQ(packed & 31, 15u);
  fs::create_directories(dir.file("out"));
  ASSERT_TRUE(set.Restore(dir.file("t.snx"), dir.file("out")));
  EXPECT_EQ(test::ModificationTime(dir.file("out/a.jpg")), 1623752430);
  // 59 seconds are stored as 29 and come back as 58, one second before the original time.
  EXPECT_EQ(test::ModificationTime(dir.file("out/b.jpg")), 946684798);
}

// Three members meet an older file, a newer file and no file, which is enough to tell the five
// modes apart.
TEST(SnxRestore, RestoreModesDecideWhichMembersAreWritten) {
  TempDir dir;
  WriteBytes(dir.file("a.jpg"), Text("new a"));
  WriteBytes(dir.file("b.jpg"), Text("new b"));
  WriteBytes(dir.file("c.jpg"), Text("new c"));
  // The stored time lies between the two given to the files in the folder, 100 million seconds
  // from either, so two-second rounding cannot change a comparison.
  for (const char* f : {"a.jpg", "b.jpg", "c.jpg"}) test::SetModificationTime(dir.file(f), 1600000000);
  TSHCArchive writer;
  ASSERT_TRUE(writer.Backup({dir.file("a.jpg"), dir.file("b.jpg"), dir.file("c.jpg")}, dir.file("m.snx")));
  // In the folder: a.jpg older than the stored one, b.jpg newer, c.jpg absent.
  const struct {
    TRestoreMode mode;
    // True where the member's data must be in the folder afterwards; for c, which starts absent,
    // where the file must exist.
    bool a, b, c;
  } cases[] = {
      {TRestoreMode::rmAll, true, true, true},
      {TRestoreMode::rmNoOverwrite, false, false, true},
      {TRestoreMode::rmNewer, true, false, true},
      {TRestoreMode::rmExisting, true, true, false},
      {TRestoreMode::rmExistingNewer, true, false, false},
  };
  for (const auto& c : cases) {
    // Each mode starts from the same folder, as the files written by the previous mode would
    // change what counts as existing or newer.
    fs::remove_all(dir.file("out"));
    fs::create_directories(dir.file("out"));
    WriteBytes(dir.file("out/a.jpg"), Text("old"));
    WriteBytes(dir.file("out/b.jpg"), Text("old"));
    test::SetModificationTime(dir.file("out/a.jpg"), 1500000000);
    test::SetModificationTime(dir.file("out/b.jpg"), 1700000000);
    TSHCArchive set;
    set.RestoreMode = c.mode;
    // Members left out because of the mode do not make the restore fail.
    ASSERT_TRUE(set.Restore(dir.file("m.snx"), dir.file("out")));
    const int mode = static_cast<int>(c.mode);
    // Comparing the equality with the flag checks both ways: a false flag demands that the old
    // content is still there.
    EXPECT_EQ(ReadBytes(dir.file("out/a.jpg")) == Text("new a"), c.a) << mode;
    EXPECT_EQ(ReadBytes(dir.file("out/b.jpg")) == Text("new b"), c.b) << mode;
    EXPECT_EQ(fs::exists(dir.file("out/c.jpg")), c.c) << mode;
  }

  // The handler may redirect a member or refuse it.
  TSHCArchive set;
  fs::create_directories(dir.file("elsewhere"));
  // The target is passed by reference and may be changed, even to a folder outside the
  // destination; clearing the flag leaves the member out.
  set.OnRestoreFile = [&dir](std::string& target, std::int32_t, bool& restore) {
    if (target.ends_with("a.jpg")) target = dir.file("elsewhere/renamed.jpg");
    if (target.ends_with("b.jpg")) restore = false;
  };
  // The last mode left a.jpg and b.jpg here, which would spoil the folder listing below.
  fs::remove_all(dir.file("out"));
  ASSERT_TRUE(set.Restore(dir.file("m.snx"), dir.file("out")));
  EXPECT_EQ(ReadBytes(dir.file("elsewhere/renamed.jpg")), Text("new a"));
  EXPECT_EQ(test::FolderNames(dir.file("out")), std::vector<std::string>{"c.jpg"});
}

TEST(SnxRestore, AStoppedRestoreKeepsWhatWasDoneAndNothingHalfWritten) {
  TempDir dir;
  WriteBytes(dir.file("a.bin"), test::NoiseBytes(1000, 1));
  WriteBytes(dir.file("b.bin"), test::NoiseBytes(50000, 2));
  TSHCArchive set;
  ASSERT_TRUE(set.Backup({dir.file("a.bin"), dir.file("b.bin")}, dir.file("s.snx")));
  int calls = 0;
  // Installed after Backup, so that calls made while writing the set are not counted. Calls
  // without a file name are left out too.
  set.OnProgress = [&calls](const std::string& file, int, bool& go_on) {
    if (!file.empty() && ++calls == 3) go_on = false;  // a.bin, then the second block of b.bin
  };
  Recorder recorder;
  recorder.Attach(set);
  fs::create_directories(dir.file("out"));
  EXPECT_FALSE(set.Restore(dir.file("s.snx"), dir.file("out")));
  // Stopping is no error: the result is false and no code is reported.
  EXPECT_TRUE(recorder.codes.empty());
  // b.bin was stopped after part of its data, so neither it nor a temporary file may remain.
  EXPECT_EQ(test::FolderNames(dir.file("out")), std::vector<std::string>{"a.bin"});
}

// The total in the header is used for progress alone, so a wrong one must not disturb the data.
// The values try zero, a negative number and one far too small.
TEST(SnxRestore, AHeaderTotalOfZeroOrLessIsNoDivision) {
  TempDir dir;
  const Bytes data = test::TextBytes(30000, 1);
  for (std::int32_t total : {0, -5, 1}) {
    test::RawSet raw;
    raw.total_bytes = total;
    raw.file_count = 1;
    test::RawMember m;
    m.name = "x.txt";
    // One block of each form, 16,384 and 13,616 bytes long, gives two progress reports before the
    // final one.
    m.blocks = {test::CompressedBlock(Bytes(data.begin(), data.begin() + 16384)),
                test::StoredBlock(Bytes(data.begin() + 16384, data.end()))};
    raw.members.push_back(m);
    WriteBytes(dir.file("z.snx"), test::BuildSet(raw));
    TSHCArchive set;
    std::vector<int> percents;
    set.OnProgress = [&percents](const std::string&, int percent, bool&) { percents.push_back(percent); };
    fs::remove_all(dir.file("out"));
    ASSERT_TRUE(set.Restore(dir.file("z.snx"), dir.file("out")));
    EXPECT_EQ(ReadBytes(dir.file("out/x.txt")), data);
    // With a total of 1 the first block already exceeds it, and the percentage must stop at 100.
    // With 0 or -5 there is nothing to divide by, so it stays at 0 until the closing report of
    // 100.
    const std::vector<int> expected = total == 1 ? std::vector<int>{100, 100, 100} : std::vector<int>{0, 0, 100};
    EXPECT_EQ(percents, expected) << total;
  }
}

}  // namespace
}  // namespace vistrel
