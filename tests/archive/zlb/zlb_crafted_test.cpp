// Vistrel - picture viewer and organiser.
// Hand-built archives (zlib used directly) with damaged or hostile contents: the container must
// fail with its messages, allocate nothing the file cannot back, and extract nothing outside the
// destination.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "archive/zlb/zlb_archive.h"
#include "archive/zlb/zlb_messages.h"
#include "archive/zlb/zlb_test_util.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::ErrorOf;
using test::RawEntry;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

// Builds library files by hand so that sizes, checksums, counts and names can contradict the data
// they describe, then checks how TZLBArchive reacts. Stored and Packed turn contents into
// consistent raw entries, and a test spoils a field or some stored bytes before BuildRawArchive
// lays out the file. A bad directory has to show when the archive is opened, whereas a bad entry
// lets opening succeed and shows only when it is extracted. Compress makes its streams with zlib
// directly, so the container's own packing plays no part in the input.
Bytes Compress(const Bytes& data) {
  uLongf len = compressBound(static_cast<uLong>(data.size()));
  Bytes out(len);
  compress2(out.data(), &len, data.data(), static_cast<uLong>(data.size()), 9);
  // compress2 has replaced the worst-case length with the real one; without the trim the entry
  // would carry unused bytes after its stream.
  out.resize(len);
  return out;
}

RawEntry Stored(const std::string& name, const Bytes& data) {
  return RawEntry{name, "", data, static_cast<std::uint32_t>(data.size()), test::Crc(data), 1, 0};
}

// Size and checksum describe the unpacked bytes, not the stream. Raising the size alone therefore
// gives an entry whose stream ends too early.
RawEntry Packed(const std::string& name, const Bytes& data) {
  return RawEntry{name, "", Compress(data), static_cast<std::uint32_t>(data.size()), test::Crc(data), 0, 3};
}

TEST(ZlbCrafted, PlainDirectoryOpensAndExtracts) {
  TempDir dir;
  const Bytes text = test::TextBytes(5000, 1);
  WriteBytes(dir.file("a.iLib"), test::BuildRawArchive({Packed("t.txt", text), Stored("n.bin", {1, 2, 3})}, false));
  TZLBArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(dir.file("a.iLib")));
  ASSERT_EQ(zlb.FileCount(), 2);
  Bytes out;
  zlb.ExtractToStream(out, 0);
  EXPECT_EQ(out, text);
}

struct BadDirectoryCase {
  const char* what;
  bool compressed;
  // Count written in place of the true one. The test's archive holds a single record, so every
  // other value is a false claim.
  std::int32_t count;
  const char* message;
};

class ZlbBadDirectory : public ::testing::TestWithParam<BadDirectoryCase> {};

TEST_P(ZlbBadDirectory, FailsWithTheFileListMessage) {
  const BadDirectoryCase c = GetParam();
  TempDir dir;
  WriteBytes(dir.file("a.iLib"), test::BuildRawArchive({Stored("n.bin", {1, 2, 3})}, c.compressed, c.count));
  TZLBArchive zlb;
  EXPECT_EQ(ErrorOf([&] { zlb.OpenArchive(dir.file("a.iLib")); }), c.message) << c.what;
  // A failed open must leave the object closed, or later calls could work on a half-read
  // directory.
  EXPECT_FALSE(zlb.IsOpen());
}

// With one record present, 2 is the smallest overstatement and 0x7FFFFFFF the largest a signed
// 32-bit count can make. Both directory forms are tried because a plain one has a length to
// compare with the count at once, while a compressed one shows its true length only by inflating.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZlbBadDirectory,
    ::testing::Values(BadDirectoryCase{"huge count, zlib directory", true, 0x7FFFFFFF, zlb_msg::kUnreadableFileList},
                      BadDirectoryCase{"huge count, plain directory", false, 0x7FFFFFFF, zlb_msg::kUnreadableFileList},
                      BadDirectoryCase{"negative count", true, -1, zlb_msg::kUnreadableFileList},
                      BadDirectoryCase{"stream shorter than the count", true, 2, zlb_msg::kUnreadableFileList},
                      BadDirectoryCase{"records shorter than the count", false, 2, zlb_msg::kUnreadableFileList}));

TEST(ZlbCrafted, TooShortFileIsCorrupted) {
  TempDir dir;
  // Twenty bytes cannot even hold the 36-byte trailer that ends a library.
  WriteBytes(dir.file("a.iLib"), Bytes(20, 0));
  TZLBArchive zlb;
  EXPECT_EQ(ErrorOf([&] { zlb.OpenArchive(dir.file("a.iLib")); }), zlb_msg::kArchiveCorrupted);
}

TEST(ZlbCrafted, EntriesThatCannotProduceTheirSizeAreCorrupt) {
  TempDir dir;
  const Bytes text = test::TextBytes(3000, 2);
  RawEntry short_stream = Packed("short.txt", text);
  short_stream.size = 4000;  // the stream ends after 3000 bytes
  RawEntry garbage = Packed("garbage.txt", text);
  // The inverted bytes lie well past the two-byte zlib header, so inflating starts normally and
  // meets the damage on the way.
  garbage.stored[40] ^= 0xFF;
  garbage.stored[41] ^= 0xFF;
  garbage.stored[42] ^= 0xFF;
  RawEntry past_end = Stored("past.bin", {1, 2, 3});
  // The entry claims 100000 bytes although only three are stored for it.
  past_end.size = 100000;
  WriteBytes(dir.file("a.iLib"), test::BuildRawArchive({short_stream, garbage, past_end}));
  TZLBArchive zlb;
  // Opening does not vet the entries; each fault is to surface when that entry is read.
  ASSERT_TRUE(zlb.OpenArchive(dir.file("a.iLib")));
  for (int i = 0; i < 3; ++i) {
    Bytes out;
    EXPECT_EQ(ErrorOf([&] { zlb.ExtractToStream(out, i); }), zlb_msg::FileIsCorrupt(i));
  }
  // A failed entry leaves no partial file, and a file it would have replaced keeps its bytes.
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractAll(dir.file("out")); }), zlb_msg::FileIsCorrupt(0));
  EXPECT_FALSE(fs::exists(dir.file("out/short.txt")));
  WriteBytes(dir.file("out/short.txt"), {4, 5, 6});
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractAll(dir.file("out")); }), zlb_msg::FileIsCorrupt(0));
  EXPECT_EQ(ReadBytes(dir.file("out/short.txt")), (Bytes{4, 5, 6}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), {}), 1);  // no temporary file left
}

// ExtractAll inflates compressed entries ahead on other threads: the files still appear in
// order, a damaged entry stops the extraction at its own index, and the entries before it are
// complete while none after it was written.
TEST(ZlbCrafted, ExtractAllStopsAtTheDamagedEntryWithEarlierOnesComplete) {
  TempDir dir;
  std::vector<RawEntry> entries;
  std::vector<Bytes> contents;
  for (int i = 0; i < 12; ++i) {
    // Lengths run from 50000 to 60747 and the seeds differ, so an entry written under another
    // one's name would not compare equal.
    contents.push_back(test::TextBytes(50000 + 977 * static_cast<std::size_t>(i), static_cast<unsigned>(i)));
    // Indices 2, 5, 8 and 11 are stored and the others packed, which mixes entries that need no
    // inflating with those prepared ahead.
    entries.push_back(i % 3 == 2 ? Stored("e" + std::to_string(i) + ".bin", contents.back())
                                 : Packed("e" + std::to_string(i) + ".bin", contents.back()));
  }
  entries[7].stored[entries[7].stored.size() / 2] ^= 0x5A;  // a compressed entry
  // Guards the choice of 7 (7 % 3 is 1, hence packed) should the pattern above be changed.
  ASSERT_EQ(entries[7].stored_flag, 0);
  WriteBytes(dir.file("a.iLib"), test::BuildRawArchive(entries));
  TZLBArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(dir.file("a.iLib")));
  // With the check on, damage that still happens to inflate to the right length is caught as well.
  zlb.CheckCRC = true;
  std::vector<std::string> extracted;
  zlb.OnFileExtracted = [&](const std::string& name) { extracted.push_back(name); };
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractAll(dir.file("out")); }), zlb_msg::FileIsCorrupt(7));
  ASSERT_EQ(extracted.size(), 7u);
  for (int i = 0; i < 7; ++i) {
    // The callback gets the destination as it was passed with the entry name directly behind it,
    // without a separator: "out" and "e0.bin" are reported as "oute0.bin", while the file itself
    // is out/e0.bin.
    EXPECT_EQ(extracted[static_cast<std::size_t>(i)], dir.file("out") + "e" + std::to_string(i) + ".bin");
    EXPECT_EQ(ReadBytes(dir.file("out/e" + std::to_string(i) + ".bin")), contents[static_cast<std::size_t>(i)]) << i;
  }
  for (int i = 7; i < 12; ++i) EXPECT_FALSE(fs::exists(dir.file("out/e" + std::to_string(i) + ".bin"))) << i;
}

TEST(ZlbCrafted, CrcMismatchIsReportedOnlyWithCheckCrcAndWordedByOperation) {
  TempDir dir;
  RawEntry e = Stored("x.bin", {9, 8, 7});
  e.crc ^= 1;
  WriteBytes(dir.file("a.iLib"), test::BuildRawArchive({e}));
  TZLBArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(dir.file("a.iLib")));
  Bytes out;
  // With CheckCRC off, the wrong checksum goes unreported and the bytes are delivered.
  zlb.ExtractToStream(out, 0);
  EXPECT_EQ(out, (Bytes{9, 8, 7}));
  zlb.CheckCRC = true;
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractToStream(out, 0); }), zlb_msg::FileFailedCrc(0));
  fs::create_directories(dir.file("one"));
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractFile(dir.file("one"), 0); }), zlb_msg::FileFailedCrc(0));
  // Bytes that fail their check do not take the name.
  EXPECT_FALSE(fs::exists(dir.file("one/x.bin")));
  // ExtractAll reports the same mismatch as a corrupt file, not as a failed CRC; the two wordings
  // must stay apart.
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractAll(dir.file("all")); }), zlb_msg::FileIsCorrupt(0));
}

TEST(ZlbCrafted, HostileNamesAndPathsStayInsideTheDestination) {
  TempDir dir;
  // Only the part of a name after its last forward slash is used, so "../../up.txt" becomes
  // up.txt. A backslash in a name is no separator: "..\back.txt" remains one odd but harmless file
  // name.
  std::vector<RawEntry> entries = {Stored("../../up.txt", {1}), Stored("sub/inner.txt", {2}), Stored("/abs.txt", {3}),
                                   Stored("..\\back.txt", {4})};
  entries[0].path = "../../";
  // In stored paths, unlike names, the backslash does separate folders. The other three paths hold
  // ".." or a drive, and their files go straight into the destination.
  entries[1].path = "nested\\deeper\\";
  entries[2].path = "C:/drive/";
  entries[3].path = "a/../../";
  WriteBytes(dir.file("a.iLib"), test::BuildRawArchive(entries));
  TZLBArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(dir.file("a.iLib")));
  zlb.ExtractWithPath = true;
  // The destination lies two levels down, so climbing one level would show in box and climbing two
  // in the temporary directory; both are counted below.
  const std::string out = dir.file("box/out");
  zlb.ExtractAll(out);
  EXPECT_EQ(ReadBytes(out + "/up.txt"), Bytes{1});
  EXPECT_EQ(ReadBytes(out + "/nested/deeper/inner.txt"), Bytes{2});
  EXPECT_EQ(ReadBytes(out + "/abs.txt"), Bytes{3});
  EXPECT_EQ(ReadBytes(out + "/..\\back.txt"), Bytes{4});
  // Nothing appeared beside the destination.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);  // a.iLib, box
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("box")), {}), 1);

  // None of these leaves a file name to write: "dir/" has nothing after its slash. The archive
  // still opens, and extraction is what refuses them.
  for (const char* name : {"..", ".", "", "dir/"}) {
    SCOPED_TRACE(name);
    WriteBytes(dir.file("b.iLib"), test::BuildRawArchive({Stored(name, {5})}));
    TZLBArchive bad;
    ASSERT_TRUE(bad.OpenArchive(dir.file("b.iLib")));
    EXPECT_EQ(ErrorOf([&] { bad.ExtractAll(dir.file("box/two")); }), zlb_msg::UnusableEntryName(0));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 3);
}

}  // namespace
}  // namespace vistrel
