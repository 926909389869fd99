// Vistrel - picture viewer and organiser.
// Restoring damaged and hostile sets built byte by byte: every fault is a clear error, nothing
// half-written stays under a final name, and nothing is written outside the destination.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <set>

#include "archive/snx/shc_archive.h"
#include "archive/snx/snx_messages.h"
#include "archive/snx/snx_test_util.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::RawBlock;
using test::RawMember;
using test::RawSet;
using test::ReadBytes;
using test::TempDir;
using test::Text;
using test::WriteBytes;

// Leaves the time at 0, the marker at EC2 plus its zero byte and the closing length in place, so a
// test changes just the field it wants to damage.
RawMember Member(const std::string& name, const std::vector<RawBlock>& blocks) {
  RawMember m;
  m.name = name;
  m.blocks = blocks;
  return m;
}

struct Outcome {
  bool result = false;
  std::vector<int> codes;
  std::string thrown;
};

// The handler refers to the local outcome, so it is valid just for the length of this call;
// calling again with the same set installs a new one. An Error is turned into its text, while
// another exception type passes through and fails the test. An empty thrown therefore goes with a
// Restore that returned normally.
Outcome RestoreInto(const std::string& set_path, const std::string& folder, TSHCArchive& set) {
  Outcome outcome;
  set.OnError = [&outcome](int code, const std::string&) { outcome.codes.push_back(code); };
  try {
    outcome.result = set.Restore(set_path, folder);
  } catch (const Error& e) {
    outcome.thrown = e.what();
  }
  return outcome;
}

// Every name in the folder must be a complete file of the set: no temporary files.
void ExpectNoTemporaryFiles(const std::string& folder) {
  // Searching from position 0 makes rfind a prefix test. A folder that cannot be listed gives no
  // names, so this check passes for it too.
  for (const std::string& name : test::FolderNames(folder)) EXPECT_NE(name.rfind(".SNX", 0), 0u) << name;
}

// An intact member stands before the fault in each case, so one run shows both the code reported
// for the fault and that the file finished earlier survives it. A block that zlib refuses gives
// code 6; the other faults here give 1.
TEST(SnxCrafted, DamagedSetsFailWithTheirErrorCodeAndKeepOnlyCompleteFiles) {
  TempDir dir;
  const Bytes good = test::TextBytes(16000, 1);
  const RawMember first = Member("C:\\Pics\\first.txt", {test::CompressedBlock(good)});
  const Bytes too_long = test::TextBytes(16385, 2);  // compresses well, so its stream fits a block
  Bytes garbage = test::CompressedBlock(good).bytes;
  // The first two bytes of a zlib stream are its header, so byte 5 lies in the data behind it. The
  // size is unchanged, so the length field still matches and the fault shows up only on inflating.
  garbage[5] ^= 0xFF;
  RawMember bad_marker = Member("second.txt", {test::StoredBlock(Text("x"))});
  bad_marker.marker = Text("EC3");
  // Text adds no terminator, so the zero brings the marker to its four bytes. With three, the
  // length field behind it would be read one byte off and another fault would be tested.
  bad_marker.marker.push_back(0);

  // Blocks are limited to 16,384 bytes in both forms, so 16385 and -16385 are one too many.
  // INT_MIN has no positive counterpart in 32 bits, so a reader has to refuse it before turning
  // the sign.
  const struct {
    const char* what;
    std::vector<RawMember> members;
    int code;  // 0: no error code
    const char* thrown;
  } cases[] = {
      {"block longer than 16,384", {first, Member("second.txt", {{16385, Bytes(16385, 'a')}})}, 1, ""},
      {"stored block longer than 16,384", {first, Member("second.txt", {{-16385, Bytes(16385, 'a')}})}, 1, ""},
      {"the most negative length", {first, Member("second.txt", {{INT_MIN, {}}})}, 1, ""},
      {"length past the end of the file", {first, Member("second.txt", {{-9000, Bytes(10, 'a')}})}, 1, ""},
      {"block inflating past 16,384 bytes", {first, Member("second.txt", {test::CompressedBlock(too_long)})}, 1, ""},
      {"zlib rejects the block", {first, Member("second.txt", {{static_cast<std::int32_t>(garbage.size()), garbage}})}, 6, ""},
      {"marker of a written member", {first, bad_marker}, 1, ""},
  };
  for (const auto& c : cases) {
    RawSet raw;
    raw.members = c.members;
    // The row is picked by its description, so rewording that text changes the set that is built.
    // Without the end record, 14 bytes follow the length field of -9000: ten of data and the
    // closing zero.
    const bool truncated = std::string(c.what).find("past the end") != std::string::npos;
    raw.end_record = !truncated;
    Bytes bytes = test::BuildSet(raw);
    WriteBytes(dir.file("d.snx"), bytes);
    // A first.txt left by the previous case would hide a restore that wrote nothing. The folder is
    // not made again here, so Restore has to create it.
    fs::remove_all(dir.file("out"));
    TSHCArchive set;
    const Outcome o = RestoreInto(dir.file("d.snx"), dir.file("out"), set);
    EXPECT_FALSE(o.result) << c.what;
    // Comparing the whole list also fails when one fault is reported twice or is followed by a
    // second code.
    EXPECT_EQ(o.codes, std::vector<int>{c.code}) << c.what;
    EXPECT_EQ(o.thrown, c.thrown) << c.what;
    // The member before the damage stays; the damaged one is not there at all.
    EXPECT_EQ(test::FolderNames(dir.file("out")), std::vector<std::string>{"first.txt"}) << c.what;
    EXPECT_EQ(ReadBytes(dir.file("out/first.txt")), good) << c.what;
  }
}

// A cut in the header throws, because there is no usable set yet. Later cuts make Restore return
// false with a code: 1 inside a member's data, 3 where the next record should be. Members
// completed before the cut stay.
TEST(SnxCrafted, ATruncatedSetFailsWhereverItEnds) {
  TempDir dir;
  RawSet raw;
  raw.file_count = 2;
  const Bytes a = test::NoiseBytes(20000, 3);
  // The 20,000 bytes go into two stored blocks, 16,384 and 3,616 bytes long; the cut points below
  // are computed from these sizes.
  raw.members = {Member("a.bin", {test::StoredBlock(Bytes(a.begin(), a.begin() + 16384)),
                                  test::StoredBlock(Bytes(a.begin() + 16384, a.end()))}),
                 Member("b.bin", {test::CompressedBlock(test::TextBytes(5000, 1))})};
  const Bytes whole = test::BuildSet(raw);
  // Cut points: in the header, inside a's data, right after a's data, inside b's name, after b.
  const struct {
    // Counted from the start: 12 header bytes, 4 + 5 for the name a.bin, 4 for the time, 4 for the
    // marker and 4 for the first length make 33. The second cut is thus at 133, 100 bytes into the
    // first block. The third, at 20041, falls just behind a's closing zero, and six bytes more end
    // the file two letters into b.bin. The last cut removes the four-byte end record, which fails
    // the restore although both files are complete.
    std::size_t cut;
    int code;
    bool thrown;
    std::vector<std::string> files;
  } cases[] = {
      {6, 0, true, {}},
      {12 + 4 + 5 + 4 + 4 + 4 + 100, 1, false, {}},
      {12 + 4 + 5 + 4 + 4 + 4 + 16384 + 4 + 3616 + 4, 3, false, {"a.bin"}},
      {12 + 4 + 5 + 4 + 4 + 4 + 16384 + 4 + 3616 + 4 + 6, 3, false, {"a.bin"}},
      {whole.size() - 4, 3, false, {"a.bin", "b.bin"}},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.file("t.snx"), Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.cut)));
    fs::remove_all(dir.file("out"));
    fs::create_directories(dir.file("out"));
    TSHCArchive set;
    const Outcome o = RestoreInto(dir.file("t.snx"), dir.file("out"), set);
    EXPECT_FALSE(o.result) << c.cut;
    EXPECT_EQ(!o.thrown.empty(), c.thrown) << c.cut;
    if (c.thrown) {
      EXPECT_EQ(o.thrown, "Cannot read archive");
    }
    // A code of 0 stands for an empty list: the handler must not have been called, as the failure
    // came as an exception.
    EXPECT_EQ(o.codes, c.code ? std::vector<int>{c.code} : std::vector<int>{}) << c.cut;
    EXPECT_EQ(test::FolderNames(dir.file("out")), c.files) << c.cut;
  }
}

// The byte rows hold little-endian numbers. FF FF 0 0 is a title of 65,535 bytes, 0 0 0 80 is the
// most negative length, FE FF FF FF is -2, and 0 0 0 10 is a name of 268,435,456 bytes. Title
// faults throw, as no member can be found after them; name faults report code 3.
TEST(SnxCrafted, DamagedRecordsAndSkippedMembers) {
  TempDir dir;
  RawMember no_marker = Member("skipped.txt", {test::StoredBlock(Text("x"))});
  // Four bytes like the proper marker, so the fields behind it keep their places. On a member that
  // is skipped this throws, whereas a wrong marker on a member being written gives code 1.
  no_marker.marker = Text("ZIP!");
  const struct {
    const char* what;
    Bytes bytes;
    int code;
    const char* thrown;
  } cases[] = {
      {"title longer than the file", {0xFF, 0xFF, 0, 0, 0, 0}, 0, "Cannot read archive"},
      {"negative title length", {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "Cannot read archive"},
      {"negative name length", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, 3, ""},
      {"name longer than the file", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 'a'}, 3, ""},
      {"member skipped without its marker", test::BuildSet({"", 0, 0, {no_marker}, "", true}), 0, "Invalid archive type"},
      {"continuation outside a member", test::BuildSet({"", 0, 0, {}, "NEXT:DISK002", true}), 3, ""},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.file("r.snx"), c.bytes);
    TSHCArchive set;
    set.RestoreMode = TRestoreMode::rmExisting;  // nothing exists: every member is skipped
    // rmExisting passes over a member just as long as no file of its name is there, so the folder
    // has to be gone before the run.
    fs::remove_all(dir.file("out"));
    const Outcome o = RestoreInto(dir.file("r.snx"), dir.file("out"), set);
    EXPECT_FALSE(o.result) << c.what;
    EXPECT_EQ(o.codes, c.code ? std::vector<int>{c.code} : std::vector<int>{}) << c.what;
    EXPECT_EQ(o.thrown, c.thrown) << c.what;
  }
}

// Names with both kinds of separator, drives, absolute paths and parent steps are restored twice,
// first by file name alone and then with their folders.
TEST(SnxCrafted, StoredNamesNeverLeadOutOfTheDestination) {
  TempDir dir;
  const std::vector<std::string> names = {"../../escape1.txt", "C:\\..\\..\\escape2.txt", "/etc/escape3.txt",
                                          "C:\\Pics\\sub\\deep.txt", "/home/user/./pics/posix.txt",
                                          "C:\\Pics\\..\\up.txt", "relative\\..\\..\\rel.txt"};
  RawSet raw;
  // Each member holds its own name as data, so a file's content tells which member it came from.
  for (const std::string& n : names) raw.members.push_back(Member(n, {test::StoredBlock(Text(n))}));
  WriteBytes(dir.file("n.snx"), test::BuildSet(raw));
  // Two levels below the temporary folder, so that a followed ../../ would land in that folder,
  // where the checks at the end can see it.
  const std::string out = dir.file("box/out");

  TSHCArchive flat;
  ASSERT_TRUE(flat.Restore(dir.file("n.snx"), out));
  EXPECT_EQ(test::FolderNames(out), (std::vector<std::string>{"deep.txt", "escape1.txt", "escape2.txt", "escape3.txt",
                                                               "posix.txt", "rel.txt", "up.txt"}));
  EXPECT_EQ(ReadBytes(out + "/escape1.txt"), Text(names[0]));

  // Several names come out the same in both runs, up.txt for one, so files left from the flat run
  // would satisfy the checks below.
  fs::remove_all(out);
  TSHCArchive full;
  full.RestoreFullPath = true;
  ASSERT_TRUE(full.Restore(dir.file("n.snx"), out));
  // Drives and leading separators go; a name with a parent step keeps only its file name.
  for (const char* f : {"escape1.txt", "escape2.txt", "etc/escape3.txt", "Pics/sub/deep.txt", "home/user/pics/posix.txt",
                        "up.txt", "rel.txt"})
    EXPECT_TRUE(fs::is_regular_file(out + "/" + f)) << f;
  // This catches a climb of one level, into box; the next check catches a climb of two.
  EXPECT_EQ(test::FolderNames(dir.file("box")), std::vector<std::string>{"out"});
  EXPECT_FALSE(fs::exists(dir.file("escape1.txt")));
}

// Two links are laid out: one in place of a file the flat restore writes, the other in place of
// the folder the full-path restore needs.
TEST(SnxCrafted, LinksInTheDestinationAreNeverFollowed) {
  TempDir dir;
  fs::create_directories(dir.file("out"));
  fs::create_directories(dir.file("outside"));
  WriteBytes(dir.file("outside/victim.txt"), Text("keep me"));
  fs::create_symlink(dir.file("outside/victim.txt"), dir.file("out/a.txt"));
  fs::create_directory_symlink(dir.file("outside"), dir.file("out/Pics"));
  RawSet raw;
  // With full paths these would go through the Pics link and arrive as outside/a.txt and
  // outside/victim.txt.
  raw.members = {Member("C:\\Pics\\a.txt", {test::StoredBlock(Text("new a"))}),
                 Member("C:\\Pics\\victim.txt", {test::StoredBlock(Text("evil"))})};
  WriteBytes(dir.file("l.snx"), test::BuildSet(raw));

  // The link named like a member is replaced by the member, not written through.
  TSHCArchive flat;
  ASSERT_TRUE(flat.Restore(dir.file("l.snx"), dir.file("out")));
  EXPECT_FALSE(fs::is_symlink(dir.file("out/a.txt")));
  EXPECT_EQ(ReadBytes(dir.file("out/a.txt")), Text("new a"));
  EXPECT_EQ(ReadBytes(dir.file("outside/victim.txt")), Text("keep me"));

  // A linked folder below the destination is not entered: the member is skipped.
  TSHCArchive full;
  full.RestoreFullPath = true;
  // A skipped member does not count as a failure, so the result is still true.
  ASSERT_TRUE(full.Restore(dir.file("l.snx"), dir.file("out")));
  EXPECT_EQ(ReadBytes(dir.file("outside/victim.txt")), Text("keep me"));
  // The unchanged victim alone would not show that a.txt had been written beside it.
  EXPECT_EQ(test::FolderNames(dir.file("outside")), std::vector<std::string>{"victim.txt"});
  ExpectNoTemporaryFiles(dir.file("out"));
}

TEST(SnxCrafted, TheSetItselfIsNeverOverwritten) {
  TempDir dir;
  RawSet raw;
  // With its folders dropped, the member's target is self.snx in the destination, which is the
  // very set being read.
  raw.members = {Member("C:\\sets\\self.snx", {test::StoredBlock(Text("overwrite"))})};
  const Bytes bytes = test::BuildSet(raw);
  WriteBytes(dir.file("self.snx"), bytes);
  TSHCArchive set;
  const Outcome o = RestoreInto(dir.file("self.snx"), dir.path().string(), set);
  EXPECT_FALSE(o.result);
  EXPECT_EQ(o.codes, std::vector<int>{snx_msg::kOverwritingFailed});
  // The bytes are compared as well, since an error reported after the file was cut short would
  // still give the expected code.
  EXPECT_EQ(ReadBytes(dir.file("self.snx")), bytes);
  ExpectNoTemporaryFiles(dir.path().string());
}

TEST(SnxCrafted, ContinuationVolumesMustFollowInOrderBesideTheSet) {
  TempDir dir;
  const Bytes part1 = test::NoiseBytes(16384, 1), part2 = test::NoiseBytes(100, 2);
  // Builds the first volume: one full block, a closing zero, then the record naming the next
  // volume. That zero ends this volume's part, not the file; the record behind it says that the
  // data goes on.
  const auto first_volume = [&](const std::string& next) {
    RawSet raw;
    RawMember m = Member("C:\\x\\split.bin", {test::StoredBlock(part1)});
    raw.members = {m};
    raw.next_disk = next;
    return test::BuildSet(raw);
  };
  // A continuation volume: the marker, the rest of the member, then the next record.
  Bytes second = {'E', 'C', '2', 0};
  RawSet tail;
  // The name x is not used, but its single letter is part of the offset of 25 skipped below; a
  // longer name would move the data.
  tail.members = {Member("x", {test::StoredBlock(part2)})};
  Bytes tail_bytes = test::BuildSet(tail);
  // Take the member's data (after header 12, name 4 + 1, time 4) without its marker.
  second.insert(second.end(), tail_bytes.begin() + 12 + 5 + 4 + 4, tail_bytes.end());

  // The record must carry exactly three digits, and they must be the number after the current
  // volume, which is 002 here.
  const struct {
    const char* next;
    bool make_volume;
    bool ok;
    int code;
  } cases[] = {
      {"NEXT:DISK002", true, true, 0},
      {"NEXT:DISK002", false, false, 3},  // missing, and nobody to ask
      {"NEXT:DISK02", true, false, 3},
      {"NEXT:DISK0002", true, false, 3},
      {"NEXT:DISK003", true, false, 3},   // volumes follow one another
      {"NEXT:DISK001", true, false, 3},   // the set itself again would loop
      {"NEXT:DISK/..", true, false, 3},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.file("v"));
    fs::create_directories(dir.file("v"));
    WriteBytes(dir.file("v/set.snx"), first_volume(c.next));
    // Volumes 001, 002 and 003 all exist with usable content, so DISK001 and DISK003 are turned
    // down for their number and not for a missing file.
    if (c.make_volume) {
      WriteBytes(dir.file("v/set.002"), second);
      WriteBytes(dir.file("v/set.003"), second);
      WriteBytes(dir.file("v/set.001"), second);
    }
    TSHCArchive set;
    const Outcome o = RestoreInto(dir.file("v/set.snx"), dir.file("v/out"), set);
    EXPECT_EQ(o.result, c.ok) << c.next;
    // No OnNeedDisk handler is set, so a missing volume is reported as code 3 instead of being
    // asked for.
    EXPECT_EQ(o.codes, c.code ? std::vector<int>{c.code} : std::vector<int>{}) << c.next;
    if (c.ok) {
      // The parts must join without a gap: 16,384 + 100 bytes make a file of 16,484.
      Bytes whole = part1;
      whole.insert(whole.end(), part2.begin(), part2.end());
      EXPECT_EQ(ReadBytes(dir.file("v/out/split.bin")), whole);
    } else {
      // The first part was read in full, but a member without its continuation must not appear
      // under its final name.
      EXPECT_FALSE(fs::exists(dir.file("v/out/split.bin"))) << c.next;
    }
  }

  // Asked for the volume: the question repeats until it is there, or the user declines.
  fs::remove_all(dir.file("v"));
  fs::create_directories(dir.file("v"));
  WriteBytes(dir.file("v/set.snx"), first_volume("NEXT:DISK002"));
  TSHCArchive asking;
  std::vector<std::string> asked;
  // The handler receives the three digits, not a path. The first call changes nothing, so the same
  // question comes again; the second puts the file in place before agreeing to go on.
  asking.OnNeedDisk = [&](const std::string& volume, bool& go_on) {
    asked.push_back(volume);
    if (asked.size() == 2) WriteBytes(dir.file("v/set.002"), second);
    go_on = true;
  };
  EXPECT_TRUE(RestoreInto(dir.file("v/set.snx"), dir.file("v/out"), asking).result);
  EXPECT_EQ(asked, (std::vector<std::string>{"002", "002"}));
  // With set.002 still there the volume would be found and the declining handler would not be
  // asked.
  fs::remove(dir.file("v/set.002"));
  TSHCArchive declining;
  declining.OnNeedDisk = [](const std::string&, bool& go_on) { go_on = false; };
  fs::remove_all(dir.file("v/out"));
  const Outcome declined = RestoreInto(dir.file("v/set.snx"), dir.file("v/out"), declining);
  EXPECT_FALSE(declined.result);
  // Declining is the user's choice, so the result is false but no error code is reported.
  EXPECT_TRUE(declined.codes.empty());
  EXPECT_FALSE(fs::exists(dir.file("v/out/split.bin")));
}

}  // namespace
}  // namespace vistrel

namespace vistrel {
namespace {

// The restore fuzzer's findings, restored as the fuzzer does: nothing outside the destination,
// no temporary file left, no crash.
TEST(SnxFuzzFindings, KeptInputsRestoreSafely) {
  const std::string folder = test::DataPath("snx/fuzz");
  std::vector<std::string> inputs = test::FolderNames(folder);
  // FolderNames gives an empty list for a missing folder, and without this check the test would
  // then pass having tried nothing.
  ASSERT_FALSE(inputs.empty());
  for (const std::string& input : inputs) {
    TempDir dir;
    const Bytes data = ReadBytes(folder + "/" + input);
    // The first two bytes steer the run and the rest is the set, so shorter inputs hold nothing to
    // restore.
    if (data.size() < 2) continue;
    const std::size_t length = data.size() - 2;
    // Bit 0 asks for two volumes, and the second byte sets the cut in 256ths of the length: 1000
    // bytes with a value of 128 are split at 500. Multiplying before dividing keeps the fraction.
    const std::size_t split = (data[0] & 1) ? length * data[1] / 256 : length;
    WriteBytes(dir.file("set.snx"), Bytes(data.begin() + 2, data.begin() + 2 + static_cast<std::ptrdiff_t>(split)));
    if (data[0] & 1) WriteBytes(dir.file("set.002"), Bytes(data.begin() + 2 + static_cast<std::ptrdiff_t>(split), data.end()));
    fs::create_directories(dir.file("out"));
    TSHCArchive set;
    set.RestoreFullPath = (data[0] & 2) != 0;
    // The bits above the lowest two choose the mode, and the remainder keeps it within 0 to 4. A
    // first byte of 14 gives one volume, full paths and mode 3.
    set.RestoreMode = static_cast<TRestoreMode>((data[0] >> 2) % 5);
    std::set<std::string> restored;
    // Paths are brought to one canonical form here and in the check below, so that a different
    // spelling of the same file still matches.
    set.OnFileRestored = [&restored](const std::string& target) { restored.insert(fs::weakly_canonical(target).string()); };
    // A damaged input may end in an Error; other exceptions are not caught and fail the test.
    try {
      set.Restore(dir.file("set.snx"), dir.file("out"));
    } catch (const Error&) {
    }
    // The three names are those the test itself creates, so another entry here was written outside
    // the destination.
    for (const std::string& name : test::FolderNames(dir.path().string()))
      EXPECT_TRUE(name == "set.snx" || name == "set.002" || name == "out") << input << ": " << name;
    // Every file there is a member reported complete: no temporary file, no stray write.
    for (const auto& e : fs::recursive_directory_iterator(dir.file("out"))) {
      EXPECT_FALSE(e.is_symlink()) << input;
      // Folders made for full paths are not looked up, because the set collects the targets of
      // restored files.
      if (!e.is_directory()) {
        EXPECT_EQ(restored.count(fs::weakly_canonical(e.path()).string()), 1u) << input << ": " << e.path();
      }
    }
  }
}

}  // namespace
}  // namespace vistrel
