// Vistrel - picture viewer and organiser.
// TSHCArchive::Backup: the bytes it writes, checked by parsing them with zlib directly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <sstream>

#include "archive/snx/archive_flag.h"
#include "archive/snx/dos_time.h"
#include "archive/snx/shc_archive.h"
#include "archive/snx/snx_messages.h"
#include "archive/snx/snx_test_util.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::kFarTimeZone;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// 2021-06-15 10:20:30 UTC, which is 2021-06-16 00:20:30 at UTC+14.
constexpr std::time_t kMoment = 1623752430;
// The date fills the high word: 2021 - 1980 = 41, month 6, day 16 give 0x52D0. The time fills the
// low word: hour 0, minute 20 and 30 / 2 = 15, as seconds are kept in steps of two, give 0x028F.
// Together that is 0x52D0028F, in local time at UTC+14.
constexpr std::int32_t kMomentDos = static_cast<std::int32_t>(((41u << 9 | 6u << 5 | 16u) << 16) | (0u << 11 | 20u << 5 | 15u));

// The FILE:LIST member carries the time of the backup. With a fixed clock, two backups of the same
// files can be compared byte for byte.
TSHCArchive FixedClockArchive() {
  TSHCArchive set;
  set.Now = [] { return kMoment; };
  return set;
}

TEST(SnxBackup, AnEmptyListWritesTheEmptySetByteForByte) {
  // DOS times are local, so kMomentDos is right only in the UTC+14 zone. Stopping here avoids a
  // puzzling difference in the bytes further down.
  ASSERT_TRUE(kFarTimeZone);
  TempDir dir;
  TSHCArchive set = FixedClockArchive();
  ASSERT_TRUE(set.Backup({}, dir.file("empty.snx")));
  // After twelve zero bytes comes 9, the length of "FILE:LIST", as a 32-bit number with the low
  // byte first, and then the name itself without a terminator.
  Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 'F', 'I', 'L', 'E', ':', 'L', 'I', 'S', 'T'};
  // The low byte goes first here too: 8F 02 D0 52. The shift is done on the unsigned value.
  for (int i = 0; i < 4; ++i) expected.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(kMomentDos) >> (8 * i)));
  // The marker EC2 with its zero byte and eight more zero bytes end the set, which is 25 + 4 + 12
  // = 41 bytes long.
  for (std::uint8_t b : Bytes{'E', 'C', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0}) expected.push_back(b);
  EXPECT_EQ(ReadBytes(dir.file("empty.snx")), expected);
  EXPECT_EQ(snx::DosTimeFromUnix(kMoment), kMomentDos);
}

TEST(SnxBackup, AFileOf40000BytesTakesThreeBlocksAndIsListed) {
  TempDir dir;
  const Bytes text = test::TextBytes(40000, 3);
  WriteBytes(dir.file("doc.txt"), text);
  test::SetModificationTime(dir.file("doc.txt"), kMoment);
  TSHCArchive set = FixedClockArchive();
  ASSERT_TRUE(set.Backup({dir.file("doc.txt")}, dir.file("a.snx")));

  const test::RawSet parsed = test::ParseSet(ReadBytes(dir.file("a.snx")));
  ASSERT_EQ(parsed.members.size(), 2u);
  // One line of the file list: the full path, a tab, the DOS time, "=", the size and CR LF.
  const std::string line = dir.file("doc.txt") + "\t" + std::to_string(kMomentDos) + "=40000\r\n";
  EXPECT_EQ(parsed.title, "");
  EXPECT_EQ(parsed.file_count, 1);
  // The total includes the text of the file list, although the file count above leaves that member
  // out.
  EXPECT_EQ(parsed.total_bytes, static_cast<std::int32_t>(40000 + line.size()));
  EXPECT_EQ(parsed.members[0].name, "FILE:LIST");
  EXPECT_EQ(parsed.members[0].file_time, kMomentDos);
  const Bytes listed = test::MemberData(parsed.members[0]);
  EXPECT_EQ(std::string(listed.begin(), listed.end()), line);

  const test::RawMember& doc = parsed.members[1];
  EXPECT_EQ(doc.name, dir.file("doc.txt"));
  EXPECT_EQ(doc.file_time, kMomentDos);
  EXPECT_EQ(doc.marker, (Bytes{'E', 'C', '2', 0}));
  ASSERT_EQ(doc.blocks.size(), 3u);
  // 40000 = 2 * 16384 + 7232, so the third block is short.
  const std::size_t sizes[] = {16384, 16384, 7232};
  std::size_t offset = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // A positive length means a compressed block and counts its compressed bytes, not the bytes it
    // unpacks to.
    ASSERT_GT(doc.blocks[i].length, 0) << i;
    EXPECT_LE(doc.blocks[i].length, 16384);
    const Bytes part(text.begin() + static_cast<std::ptrdiff_t>(offset),
                     text.begin() + static_cast<std::ptrdiff_t>(offset + sizes[i]));
    // Each block is a complete stream of its own and unpacks without the blocks before it.
    EXPECT_EQ(test::Inflate(doc.blocks[i].bytes, sizes[i]), part) << i;
    offset += sizes[i];
  }
}

TEST(SnxBackup, AnIncompressibleJpegIsStoredWithNegativeLengths) {
  TempDir dir;
  // A photo-like JPEG (see tests/data/snx/README.md): only its first block, which holds the
  // headers, and the short last one can come out compressed.
  const Bytes jpeg = ReadBytes(test::DataPath("snx/photo.jpg"));
  ASSERT_EQ(jpeg.size(), 93134u);
  WriteBytes(dir.file("photo.jpg"), jpeg);
  TSHCArchive set;
  ASSERT_TRUE(set.Backup({dir.file("photo.jpg")}, dir.file("j.snx")));
  const test::RawSet parsed = test::ParseSet(ReadBytes(dir.file("j.snx")));
  ASSERT_EQ(parsed.members.size(), 2u);
  const test::RawMember& m = parsed.members[1];
  // 93134 = 5 * 16384 + 11214, which makes six blocks.
  ASSERT_EQ(m.blocks.size(), 6u);
  // Only blocks 1 to 4 must be stored. The first and the last may come out either way, so the test
  // makes no claim about their lengths and relies on the check of the whole member below.
  for (std::size_t i = 1; i < 5; ++i) {
    // The minus sign marks a block stored as it is, and the amount is the number of raw bytes that
    // follow.
    EXPECT_EQ(m.blocks[i].length, -16384) << i;
    EXPECT_TRUE(std::equal(m.blocks[i].bytes.begin(), m.blocks[i].bytes.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(16384 * i)));
  }
  EXPECT_EQ(test::MemberData(m), jpeg);
}

TEST(SnxBackup, CompressionLevelsDecideWhichBlocksAreStored) {
  TempDir dir;
  const Bytes text = test::TextBytes(40000, 4);
  WriteBytes(dir.file("t.txt"), text);
  const struct {
    TCompressionLevel level;
    bool full_blocks_stored;
  } cases[] = {{TCompressionLevel::clNone, true}, {TCompressionLevel::clFastest, false},
               {TCompressionLevel::clDefault, false}, {TCompressionLevel::clMax, false}};
  for (const auto& c : cases) {
    TSHCArchive set;
    set.CompressionLevel = c.level;
    // Without the file list the set holds just t.txt, which gives one member and a total of
    // exactly 40000.
    set.SaveFileID = false;
    ASSERT_TRUE(set.Backup({dir.file("t.txt")}, dir.file("l.snx")));
    const test::RawSet parsed = test::ParseSet(ReadBytes(dir.file("l.snx")));
    ASSERT_EQ(parsed.members.size(), 1u);
    EXPECT_EQ(parsed.total_bytes, 40000);
    const auto& blocks = parsed.members[0].blocks;
    ASSERT_EQ(blocks.size(), 3u);
    // A level-0 stream of a whole block is longer than the block; the short last one still fits.
    EXPECT_EQ(blocks[0].length < 0, c.full_blocks_stored);
    EXPECT_EQ(blocks[1].length < 0, c.full_blocks_stored);
    // At level 0 the stream for these 7232 bytes is a few bytes longer than the data, yet it is
    // not stored raw. The limit is thus the full block size of 16384, not the length of the part.
    EXPECT_GT(blocks[2].length, 0);
    EXPECT_EQ(test::MemberData(parsed.members[0]), text);
  }
}

TEST(SnxBackup, BlocksCompressedOnSeveralThreadsGiveTheSequentialBytes) {
  TempDir dir;
  std::vector<std::string> files;
  // The sizes lie around the block limit: an empty file, one byte, one below, exactly at and one
  // above 16384. The large ones give more blocks than there are threads: 300001 bytes make 19
  // blocks.
  const std::size_t sizes[] = {0, 1, 16383, 16384, 16385, 100000, 300001, 7};
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const std::string path = dir.file("f" + std::to_string(i));
    // Noise and text take turns, so that blocks which compress badly and blocks which compress
    // well both pass through the threads.
    WriteBytes(path, i % 2 ? test::NoiseBytes(sizes[i], static_cast<unsigned>(i)) : test::TextBytes(sizes[i], static_cast<unsigned>(i)));
    files.push_back(path);
  }
  Bytes reference;
  // The single thread has to come first, as its result is the reference for the other runs.
  for (int threads : {1, 2, 3, 8}) {
    TSHCArchive set = FixedClockArchive();
    set.CompressionThreads = threads;
    ASSERT_TRUE(set.Backup(files, dir.file("p.snx")));
    const Bytes bytes = ReadBytes(dir.file("p.snx"));
    if (threads == 1) {
      reference = bytes;
      const test::RawSet parsed = test::ParseSet(bytes);
      ASSERT_EQ(parsed.members.size(), files.size() + 1);
      // Member 0 is the file list, so file i is member i + 1.
      for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(test::MemberData(parsed.members[i + 1]), ReadBytes(files[i]));
    } else {
      // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of thousands of bytes.
      EXPECT_TRUE(bytes == reference) << threads << " threads";
    }
  }
}

TEST(SnxBackup, ListItemsAreFilesMasksAndRecursiveMasks) {
  TempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories(dir.file("p/sub/deeper"));
  for (const char* name : {"p/b.JPG", "p/a.jpg", "p/.hidden.jpg", "p/c.png", "p/sub/d.jpg", "p/sub/deeper/e.jpg", "p/x?.jpg"})
    WriteBytes(dir.file(name), {'x'});
  // A folder whose name fits the masks: it must not be stored, as masks select files only.
  fs::create_directories(dir.file("p/folder.jpg"));
  const std::string p = dir.file("p/");
  // A mask ignores letter case, so *.jpg finds b.JPG, and it also finds names that begin with a
  // dot. "?" stands for exactly one character, which leaves out "x?.jpg" with its two. With " /s"
  // the files of a folder come before those of its subfolders.
  const struct {
    std::vector<std::string> list;
    std::vector<std::string> stored;
  } cases[] = {
      {{p + "*.jpg"}, {p + ".hidden.jpg", p + "a.jpg", p + "b.JPG", p + "x?.jpg"}},
      {{p + "?.jpg"}, {p + "a.jpg", p + "b.JPG"}},
      {{p + "*.jpg /s"}, {p + ".hidden.jpg", p + "a.jpg", p + "b.JPG", p + "x?.jpg", p + "sub/d.jpg", p + "sub/deeper/e.jpg"}},
      // A name that exists is that file, whatever characters it holds; each file is taken once.
      {{p + "x?.jpg", p + "c.png", p + "*.png", p + "c.png"}, {p + "x?.jpg", p + "c.png"}},
      // Folders and missing names give nothing.
      {{p + "folder.jpg", p + "sub", p + "missing.jpg"}, {}},
      // Names differing in letter case are different files.
      {{p + "a.jpg", p + "A.jpg"}, {p + "a.jpg"}},
  };
  for (const auto& c : cases) {
    TSHCArchive set;
    set.SaveFileID = false;
    ASSERT_TRUE(set.Backup(c.list, dir.file("set.snx")));
    const test::RawSet parsed = test::ParseSet(ReadBytes(dir.file("set.snx")));
    std::vector<std::string> names;
    for (const auto& m : parsed.members) names.push_back(m.name);
    EXPECT_EQ(names, c.stored) << c.list[0];
    EXPECT_EQ(parsed.file_count, static_cast<std::int32_t>(c.stored.size()));
  }
  // The set being written is never stored in itself, even when a mask matches it.
  TSHCArchive set;
  set.SaveFileID = false;
  ASSERT_TRUE(set.Backup({p + "*"}, dir.file("p/self.snx")));
  // In the first run self.snx did not exist yet when the backup began. Only this second run finds
  // a finished set that the mask matches.
  ASSERT_TRUE(set.Backup({p + "*"}, dir.file("p/self.snx")));
  const test::RawSet parsed = test::ParseSet(ReadBytes(dir.file("p/self.snx")));
  for (const auto& m : parsed.members) EXPECT_NE(m.name, p + "self.snx");
  // Those five are .hidden.jpg, a.jpg, b.JPG, c.png and "x?.jpg". The two folders and the set
  // itself are left out.
  EXPECT_EQ(parsed.members.size(), 5u);
}

TEST(SnxBackup, AStoppedOrFailedBackupLeavesTheOldFileAndNoTemporaryOne) {
  TempDir dir;
  WriteBytes(dir.file("big.bin"), test::NoiseBytes(100000, 1));
  WriteBytes(dir.file("set.snx"), {'o', 'l', 'd'});

  TSHCArchive stopped;
  std::vector<int> errors;
  stopped.OnError = [&errors](int code, const std::string&) { errors.push_back(code); };
  int blocks = 0;
  stopped.OnProgress = [&blocks](const std::string& file, int, bool& go_on) {
    // Calls with an empty name concern the whole backup, so only those that name a file are
    // counted. The 100000 bytes make seven blocks, and the stop comes at the second.
    if (!file.empty() && ++blocks == 2) go_on = false;
  };
  EXPECT_FALSE(stopped.Backup({dir.file("big.bin")}, dir.file("set.snx")));
  // A stop asked for by the callback is not an error: Backup returns false, but OnError is not
  // called and the code stays 0.
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(stopped.ErrorCode(), 0);

  // A file that opens but cannot be read: error 1 naming it.
  TSHCArchive failing;
  failing.OnError = [&errors](int code, const std::string& text) {
    errors.push_back(code);
    EXPECT_EQ(text, "Cannot read file");
  };
  // The big file goes first, so part of the new set has been produced by the time the second one
  // fails. Reading /proc/self/mem from its start fails because nothing is mapped at address 0.
  EXPECT_FALSE(failing.Backup({dir.file("big.bin"), "/proc/self/mem"}, dir.file("set.snx")));
  EXPECT_EQ(errors, std::vector<int>{snx_msg::kCannotReadFile});
  EXPECT_EQ(failing.ErrorFile(), "/proc/self/mem");

  EXPECT_EQ(ReadBytes(dir.file("set.snx")), (Bytes{'o', 'l', 'd'}));
  // The listing would also show a temporary file left behind by either of the two backups.
  EXPECT_EQ(test::FolderNames(dir.path().string()), (std::vector<std::string>{"big.bin", "set.snx"}));
}

TEST(SnxBackup, ProgressCountsEveryBlockAgainstTheTotal) {
  TempDir dir;
  WriteBytes(dir.file("a.bin"), test::NoiseBytes(40000, 2));
  TSHCArchive set;
  // The file list would add its own bytes to the total and shift the percentages.
  set.SaveFileID = false;
  std::vector<std::pair<std::string, int>> calls;
  set.OnProgress = [&calls](const std::string& file, int percent, bool&) { calls.emplace_back(file, percent); };
  ASSERT_TRUE(set.Backup({dir.file("a.bin")}, dir.file("s.snx")));
  // Percentages are rounded down: 16384 / 40000 is 40.96 and gives 40, 32768 / 40000 is 81.92 and
  // gives 81. The calls with an empty name mark the start and the end.
  const std::vector<std::pair<std::string, int>> expected = {
      {"", 0}, {dir.file("a.bin"), 40}, {dir.file("a.bin"), 81}, {dir.file("a.bin"), 100}, {"", 100}};
  EXPECT_EQ(calls, expected);
}

TEST(SnxBackup, VolumesContinueTheMemberInFilesBesideTheSet) {
  TempDir dir;
  const Bytes data = test::NoiseBytes(120000, 5);
  WriteBytes(dir.file("big.bin"), data);
  TSHCArchive set;
  set.MaxSize = 50000;
  std::vector<std::string> asked;
  set.OnNeedDisk = [&asked](const std::string& volume, bool& go_on) {
    asked.push_back(volume);
    go_on = true;
  };
  ASSERT_TRUE(set.Backup({dir.file("big.bin")}, dir.file("set.snx")));
  // The callback gets the number that becomes the next file's extension. The first volume,
  // set.snx, is not asked for.
  EXPECT_EQ(asked, (std::vector<std::string>{"002", "003"}));
  EXPECT_EQ(test::FolderNames(dir.path().string()), (std::vector<std::string>{"big.bin", "set.002", "set.003", "set.snx"}));
  const test::RawSet first = test::ParseSet(ReadBytes(dir.file("set.snx")));
  EXPECT_EQ(first.next_disk, "NEXT:DISK002");
  // Each volume closes once it reaches MaxSize - 16,484 bytes, between two blocks.
  for (const char* v : {"set.snx", "set.002"}) {
    const auto size = std::filesystem::file_size(dir.file(v));
    // The bounds work out to 33516 and 49964 bytes: a volume may pass the mark by one full block
    // and a little framing, and still stays below MaxSize.
    EXPECT_GE(size, 50000u - 16484u) << v;
    EXPECT_LE(size, 50000u - 16484u + 16384u + 64u) << v;
  }
  const Bytes second = ReadBytes(dir.file("set.002"));
  // A later volume has no set header. It starts directly with a marker, and the blocks go on from
  // there.
  EXPECT_EQ(Bytes(second.begin(), second.begin() + 4), (Bytes{'E', 'C', '2', 0}));

  TSHCArchive reader;
  std::filesystem::create_directories(dir.file("out"));
  // The reader has no OnNeedDisk handler, so Restore has to find the further volumes beside the
  // set by itself.
  ASSERT_TRUE(reader.Restore(dir.file("set.snx"), dir.file("out")));
  EXPECT_EQ(ReadBytes(dir.file("out/big.bin")), data);

  // Declining the next volume stops the backup; nothing is left behind.
  TSHCArchive declined;
  declined.MaxSize = 50000;
  declined.OnNeedDisk = [](const std::string&, bool& go_on) { go_on = false; };
  std::filesystem::remove_all(dir.file("out"));
  // The earlier volumes must go first, or the exact folder listing below could not show that the
  // declined backup left nothing.
  for (const char* v : {"set.snx", "set.002", "set.003"}) std::filesystem::remove(dir.file(v));
  EXPECT_FALSE(declined.Backup({dir.file("big.bin")}, dir.file("set.snx")));
  EXPECT_EQ(test::FolderNames(dir.path().string()), std::vector<std::string>{"big.bin"});
}

TEST(SnxBackup, IncrementalBackupsStoreOnlyChangedFiles) {
  TempDir dir;
  WriteBytes(dir.file("a.txt"), {'a'});
  WriteBytes(dir.file("b.txt"), {'b'});
  // This call serves as a probe: without extended attributes the archive state cannot be kept, and
  // the test is skipped. The attribute is then removed, so that a.txt starts out like b.txt.
  if (!snx::ClearArchiveFlag(dir.file("a.txt"))) GTEST_SKIP() << "no extended attributes in the temporary folder";
  ::removexattr(dir.file("a.txt").c_str(), snx::kArchivedAttribute);

  TSHCArchive set;
  set.SaveFileID = false;
  set.SetBackupMode(TBackupMode::bmIncremental);
  // Choosing the incremental mode also switches this on. Files are then marked once stored, which
  // is what lets the next run pass over them.
  EXPECT_TRUE(set.SetArchiveFlag);
  // Each call runs a real backup and changes the marks on the files, so the order of the three
  // calls below matters.
  const auto stored = [&] {
    EXPECT_TRUE(set.Backup({dir.file("*.txt")}, dir.file("inc.snx")));
    std::vector<std::string> names;
    for (const auto& m : test::ParseSet(ReadBytes(dir.file("inc.snx"))).members) names.push_back(m.name);
    return names;
  };
  EXPECT_EQ(stored(), (std::vector<std::string>{dir.file("a.txt"), dir.file("b.txt")}));
  // Nothing has changed since the last run. The backup still succeeds and writes a set without
  // members.
  EXPECT_EQ(stored(), std::vector<std::string>{});
  // Only the time changes here, not the content, and that is enough for b.txt to be stored again.
  test::SetModificationTime(dir.file("b.txt"), kMoment);
  EXPECT_EQ(stored(), std::vector<std::string>{dir.file("b.txt")});
}

TEST(SnxBackup, TheStreamNameWritesToTheAttachedStream) {
  TempDir dir;
  const Bytes text = test::TextBytes(20000, 8);
  WriteBytes(dir.file("s.txt"), text);
  std::stringstream stream;
  TSHCArchive set;
  // The archive gets only a pointer, so the stream must outlive its use. Declared earlier, it is
  // also destroyed later.
  set.Stream = &stream;
  ASSERT_TRUE(set.Backup({dir.file("s.txt")}, ":STREAM"));
  const std::string written = stream.str();
  const test::RawSet parsed = test::ParseSet(Bytes(written.begin(), written.end()));
  ASSERT_EQ(parsed.members.size(), 2u);
  EXPECT_EQ(test::MemberData(parsed.members[1]), text);

  std::filesystem::create_directories(dir.file("out"));
  // Puts the read position at the first byte of the set before the same object restores from it.
  stream.seekg(0);
  ASSERT_TRUE(set.Restore(":STREAM", dir.file("out")));
  EXPECT_EQ(ReadBytes(dir.file("out/s.txt")), text);
}

}  // namespace
}  // namespace vistrel
