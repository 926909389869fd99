// Vistrel - picture viewer and organiser.
// The image-library container as its own writer produces it: byte layout, round trips through
// every change, duplicate names, failures that must leave the archive as it was.
#include "archive/zlb/zlb_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "archive/zlb/zlb_messages.h"
#include "archive/zlb/zlb_test_util.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::ErrorOf;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

// Counts the direct children of `folder`, subfolders included, without going deeper. Tests use it
// to spot temporary files left beside a library, so the expected number must also count `src` and
// any output folder.
std::size_t FilesIn(const fs::path& folder) { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {})); }

// Writes the sources into `dir/src` and returns their paths.
std::vector<std::string> WriteSources(const TempDir& dir, const std::vector<std::pair<std::string, Bytes>>& files) {
  // The folder has to exist before the first write. The returned paths keep the order of `files`,
  // and tests rely on this when they use `sources[i]` together with `samples[i]`.
  fs::create_directories(dir.path() / "src");
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    paths.push_back((dir.path() / "src" / name).string());
    WriteBytes(paths.back(), bytes);
  }
  return paths;
}

// The order matters, because tests address these entries by index: 0 and 3 are compressible text,
// 1 is noise that gets stored as it is, and 2 is empty. The fixed seeds give the same bytes on
// each call, so the expected content can be generated again instead of being kept.
std::vector<std::pair<std::string, Bytes>> SampleFiles() {
  return {{"a.txt", test::TextBytes(30000, 1)},
          {"b.bin", test::NoiseBytes(5000, 2)},
          {"empty.bmp", {}},
          {"c.txt", test::TextBytes(200000, 3)}};
}

// CreateArchive alone puts no file on disk. The AddFiles call writes it, even for an empty list,
// which is how the empty-library test gets its file.
std::string MakeLibrary(const TempDir& dir, const std::vector<std::string>& sources,
                        TFileCompressionLevel level = TFileCompressionLevel::fcMaximum) {
  const std::string lib = dir.file("lib.iLib");
  TZLBArchive zlb;
  zlb.CompressionLevel = level;
  zlb.CreateArchive(lib);
  // AddFiles takes its list by reference and hands it back empty on success. The copy leaves the
  // caller's list intact, and the check afterwards shows that no source was left over.
  std::vector<std::string> list = sources;
  zlb.AddFiles(list);
  EXPECT_TRUE(list.empty());
  return lib;
}

// The 44 bytes are an 8-byte compressed directory followed by a 36-byte trailer: five 32-bit
// fields, one flag byte and 15 zero bytes. With no entries there is no data region, so the
// directory starts at offset 0.
TEST(ZlbLayout, EmptyLibraryIs44BytesWithTheEmptyStreamAsDirectory) {
  TempDir dir;
  const Bytes file = ReadBytes(MakeLibrary(dir, {}));
  ASSERT_EQ(file.size(), 44u);
  // The second byte, 0xDA, is the one expected for fcMaximum, which is MakeLibrary's default
  // level. The last four bytes are the Adler-32 checksum that ends a zlib stream, which is 1 when
  // there is no data.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
  // The trailer starts with the CRC of all that precedes it, which here is just the directory.
  EXPECT_EQ(test::U32At(file, 8), test::Crc(Bytes(file.begin(), file.begin() + 8)));
  EXPECT_EQ(test::U32At(file, 12), 0u);  // Count
  EXPECT_EQ(test::U32At(file, 16), 1u);  // Fixed
  EXPECT_EQ(test::U32At(file, 20), 8u);  // DirectorySize
  EXPECT_EQ(test::U32At(file, 24), 0u);  // DirectoryOffset
  EXPECT_EQ(file[28], 1);                // DirectoryCompressed
  EXPECT_EQ(Bytes(file.begin() + 29, file.end()), Bytes(15, 0));

  TZLBArchive zlb;
  EXPECT_TRUE(zlb.OpenArchive(dir.file("lib.iLib")));
  EXPECT_EQ(zlb.FileCount(), 0);
}

// One row per level: what the writer is told, the number expected in a compressed entry's record,
// and the header byte its stream should carry.
struct LevelCase {
  TFileCompressionLevel level;
  std::uint8_t ordinal;
  std::uint8_t zlib_flags;  // second header byte of the zlib stream
};

class ZlbLevels : public ::testing::TestWithParam<LevelCase> {};

// Checks the raw file instead of reading it back through TZLBArchive. Each record must agree with
// its source file, and the bytes the record points at must be either a zlib stream of the right
// level or the source itself.
TEST_P(ZlbLevels, RecordsDataAndStreamsFollowTheLevel) {
  const LevelCase c = GetParam();
  TempDir dir;
  const auto samples = SampleFiles();
  const std::string lib = MakeLibrary(dir, WriteSources(dir, samples), c.level);
  const Bytes file = ReadBytes(lib);
  const auto records = test::ParseArchive(file);
  // An assertion rather than an expectation, because the loop indexes `samples` by record number.
  ASSERT_EQ(records.size(), samples.size());
  // Entries lie back to back from offset 0, in the order they were added. At fcNone the four
  // samples start at 0, 30000, 35000 and 35000: the empty file takes no room and shares its offset
  // with the next entry. The sum ends at 235000, where the directory must begin.
  std::uint32_t expected_offset = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(samples[i].first);
    const auto& r = records[i];
    const Bytes& source = samples[i].second;
    EXPECT_EQ(r.name, samples[i].first);
    EXPECT_EQ(r.path, "");
    EXPECT_TRUE(r.zero_padding);
    EXPECT_EQ(r.size, source.size());
    EXPECT_EQ(r.crc, test::Crc(source));
    EXPECT_EQ(r.offset, expected_offset);
    expected_offset += r.stored_size;
    const Bytes stored(file.begin() + r.offset, file.begin() + r.offset + r.stored_size);
    // Text compresses at every level but fcNone; noise and the empty file never do.
    const bool compressible = samples[i].first.find(".txt") != std::string::npos && c.level != TFileCompressionLevel::fcNone;
    if (compressible) {
      EXPECT_EQ(r.stored, 0);
      EXPECT_EQ(r.level, c.ordinal);
      EXPECT_LT(r.stored_size, r.size);
      // Guards the two header bytes read next.
      ASSERT_GE(stored.size(), 2u);
      EXPECT_EQ(stored[0], 0x78);
      EXPECT_EQ(stored[1], c.zlib_flags);
      EXPECT_EQ(test::Inflate(stored, source.size()), source);
    } else {
      // An entry kept uncompressed records level 0 whatever level the archive was set to, so noise
      // added at fcMaximum still shows 0 here.
      EXPECT_EQ(r.stored, 1);
      EXPECT_EQ(r.level, 0);
      EXPECT_EQ(r.stored_size, r.size);
      EXPECT_EQ(stored, source);
    }
  }
  // The trailer is the last 36 bytes and its directory offset sits 16 bytes in, the same field
  // that the empty library has at byte 24.
  EXPECT_EQ(test::U32At(file, file.size() - 36 + 16), expected_offset);  // the directory follows the data
}

INSTANTIATE_TEST_SUITE_P(AllLevels, ZlbLevels,
                         ::testing::Values(LevelCase{TFileCompressionLevel::fcNone, 0, 0x01},
                                           LevelCase{TFileCompressionLevel::fcFastest, 1, 0x01},
                                           LevelCase{TFileCompressionLevel::fcDefault, 2, 0x9C},
                                           LevelCase{TFileCompressionLevel::fcMaximum, 3, 0xDA}));

// Both libraries must use the same level, since the level shapes the streams as well as the
// records. Equal bytes then mean that the batch path and the single-file path agree on order,
// offsets, stored-or-compressed choices and directory.
TEST(ZlbLayout, AddFilesWritesTheSameBytesAsAddingOneByOne) {
  TempDir dir;
  auto samples = SampleFiles();
  // One source above the in-memory limit goes through the scratch-file path.
  samples.push_back({"big.txt", test::TextBytes(20 * 1024 * 1024 + 1000, 9)});
  // Noise of the same size as the big text, so the large-file path is compared for an entry that
  // stays uncompressed as well as for one that shrinks.
  samples.push_back({"big.bin", test::NoiseBytes(20 * 1024 * 1024 + 1000, 10)});
  const auto sources = WriteSources(dir, samples);
  const Bytes together = ReadBytes(MakeLibrary(dir, sources, TFileCompressionLevel::fcFastest));
  EXPECT_EQ(test::ParseArchive(together).size(), samples.size());

  // A second name is needed because CreateArchive refuses a path that already exists.
  const std::string lib = dir.file("one_by_one.iLib");
  TZLBArchive zlb;
  zlb.CompressionLevel = TFileCompressionLevel::fcFastest;
  zlb.CreateArchive(lib);
  for (const auto& s : sources) zlb.AddFile(s);
  EXPECT_EQ(ReadBytes(lib), together);
}

// The entries go from a, b, empty, c to a, b, empty, c, d, and after the delete to b, empty, c, d.
// `samples` is changed in step with the archive, so index i means the same file in both when the
// results are compared.
TEST(ZlbRoundTrip, AddUpdateDeleteAndExtractKeepEveryOtherEntryIntact) {
  TempDir dir;
  auto samples = SampleFiles();
  const auto sources = WriteSources(dir, samples);
  const std::string lib = MakeLibrary(dir, sources);
  TZLBArchive zlb;
  zlb.CompressionLevel = TFileCompressionLevel::fcMaximum;
  ASSERT_TRUE(zlb.OpenArchive(lib));

  // Add one more, update the second (not the first) and delete the first.
  const std::string extra = dir.file("src/d.txt");
  WriteBytes(extra, test::TextBytes(777, 4));
  zlb.AddFile(extra);
  samples.push_back({"d.txt", test::TextBytes(777, 4)});
  const Bytes replacement = test::TextBytes(12345, 5);
  WriteBytes(sources[1], replacement);
  // The file's name has to lead to the entry at the given index, so the new content is written
  // over the original source path and not to a file of another name.
  zlb.UpdateFile(sources[1], 1);
  samples[1].second = replacement;
  // The different case shows that deletion ignores case when it matches names. A name that was
  // found is taken out of the list, so an empty list means it was deleted.
  std::vector<std::string> names = {"A.TXT"};
  zlb.DeleteFiles(names);
  EXPECT_TRUE(names.empty());
  samples.erase(samples.begin());

  ASSERT_EQ(zlb.FileCount(), static_cast<int>(samples.size()));
  zlb.CheckCRC = true;
  zlb.ExtractAll(dir.file("out"));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(zlb.GetEntry(static_cast<int>(i)).Name, samples[i].first);
    EXPECT_EQ(ReadBytes(dir.file("out/" + samples[i].first)), samples[i].second) << samples[i].first;
    Bytes stream = {0xEE};  // extraction appends at the stream's position
    zlb.ExtractToStream(stream, static_cast<int>(i));
    EXPECT_EQ(Bytes(stream.begin() + 1, stream.end()), samples[i].second);
  }
  // An entry of size 0 extracts to an empty file.
  EXPECT_TRUE(fs::exists(dir.file("out/empty.bmp")));
  EXPECT_EQ(fs::file_size(dir.file("out/empty.bmp")), 0u);
  // The rebuilds left no temporary files beside the library.
  EXPECT_EQ(FilesIn(dir.path()), 3u);  // lib.iLib, src, out
}

TEST(ZlbRoundTrip, UpdateOfTheFirstOrLastEntryMovesOnlyWhatFollows) {
  // The two extremes: after index 0 every other entry may move, while for index 3 all the others
  // come before it and must keep their offsets.
  for (int index : {0, 3}) {
    SCOPED_TRACE(index);
    TempDir dir;
    auto samples = SampleFiles();
    const auto sources = WriteSources(dir, samples);
    const std::string lib = MakeLibrary(dir, sources);
    const auto before = test::ParseArchive(ReadBytes(lib));
    TZLBArchive zlb;
    ASSERT_TRUE(zlb.OpenArchive(lib));
    samples[static_cast<std::size_t>(index)].second = test::TextBytes(100, 6);
    WriteBytes(sources[static_cast<std::size_t>(index)], samples[static_cast<std::size_t>(index)].second);
    zlb.UpdateFile(sources[static_cast<std::size_t>(index)], index);
    const auto after = test::ParseArchive(ReadBytes(lib));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].name, before[i].name);
      if (static_cast<int>(i) < index) {
        EXPECT_EQ(after[i].offset, before[i].offset);
      }
      // The other entries must keep their CRC wherever they end up. Offsets after the changed
      // entry are not compared directly; the extraction below would return wrong bytes if one of
      // them were off.
      if (static_cast<int>(i) != index) {
        EXPECT_EQ(after[i].crc, before[i].crc);
      }
      Bytes out;
      // Extracts through the object that made the update, without opening the library again, so it
      // must already work with the new offsets.
      zlb.ExtractToStream(out, static_cast<int>(i));
      EXPECT_EQ(out, samples[i].second);
    }
  }
}

// AddFiles and AddFile treat a clash differently. The list version logs a message and still adds
// the second entry, while the single version throws and adds nothing. Names clash even when they
// differ only in case.
TEST(ZlbNames, DuplicateNamesFromDifferentFoldersBecomeTwoEntries) {
  TempDir dir;
  fs::create_directories(dir.path() / "one");
  fs::create_directories(dir.path() / "two");
  WriteBytes(dir.file("one/photo.bmp"), test::TextBytes(100, 1));
  WriteBytes(dir.file("two/Photo.BMP"), test::TextBytes(200, 2));
  TZLBArchive zlb;
  std::vector<std::string> logged;
  zlb.OnErrorLogged = [&](const std::string& m) { logged.push_back(m); };
  zlb.CreateArchive(dir.file("lib.iLib"));
  std::vector<std::string> list = {dir.file("one/photo.bmp"), dir.file("two/Photo.BMP")};
  zlb.AddFiles(list);
  EXPECT_EQ(logged, std::vector<std::string>{dir.file("two/Photo.BMP") + " already exists in the archive"});
  ASSERT_EQ(zlb.FileCount(), 2);
  // With two matching entries the lookup returns the first, so the second cannot be reached by
  // name as long as the first exists.
  EXPECT_EQ(zlb.FindFile("PHOTO.bmp"), 0);
  // A folder in the argument is part of the lookup name; no stored path has one.
  EXPECT_EQ(zlb.FindFile(dir.file("one/photo.bmp")), -1);

  // Updating the second entry by its name is refused: the name finds the first.
  EXPECT_EQ(ErrorOf([&] { zlb.UpdateFile(dir.file("two/Photo.BMP"), 1); }), zlb_msg::kFileNotFoundInArchive);
  EXPECT_EQ(ErrorOf([&] { zlb.AddFile(dir.file("two/Photo.BMP")); }), zlb_msg::kFileAlreadyExists);

  // One name removes one entry, the first match. The survivor is recognised by its spelling and by
  // its size of 200 instead of 100.
  std::vector<std::string> names = {"photo.bmp"};
  zlb.DeleteFiles(names);
  ASSERT_EQ(zlb.FileCount(), 1);
  EXPECT_EQ(zlb.GetEntry(0).Name, "Photo.BMP");
  EXPECT_EQ(zlb.GetEntry(0).Size, 200u);
}

// Names that match nothing are no error. They stay in the list, which is how a caller can tell
// what was not deleted.
TEST(ZlbNames, DeleteOfUnknownNamesRewritesIdenticalContent) {
  TempDir dir;
  const std::string lib = MakeLibrary(dir, WriteSources(dir, SampleFiles()));
  const Bytes before = ReadBytes(lib);
  TZLBArchive zlb;
  zlb.CompressionLevel = TFileCompressionLevel::fcMaximum;  // the level the library was made with
  ASSERT_TRUE(zlb.OpenArchive(lib));
  std::vector<std::string> names = {"nothing.bmp", "x/y.png"};
  zlb.DeleteFiles(names);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(ReadBytes(lib), before);
}

// With SavePaths set before the add, the folder is stored with its closing slash, apart from the
// name, and a lookup by full path succeeds. Without it the same kind of lookup returns -1, as the
// duplicate-name test shows.
TEST(ZlbNames, SavePathsStoresTheFolderAndExtractWithPathRecreatesIt) {
  TempDir dir;
  const auto sources = WriteSources(dir, {{"p.txt", test::TextBytes(50, 1)}});
  TZLBArchive zlb;
  zlb.SavePaths = true;
  zlb.CreateArchive(dir.file("lib.iLib"));
  zlb.AddFile(sources[0]);
  const TZLBEntry e = zlb.GetEntry(0);
  EXPECT_EQ(e.Path, dir.file("src/"));
  EXPECT_EQ(zlb.FindFile(sources[0]), 0);
  zlb.ExtractWithPath = true;
  zlb.ExtractAll(dir.file("out") + "//");
  // The stored folder is absolute, so it is appended to the destination as it stands. With a
  // temporary folder `/t`, the file ends up at `/t/out/t/src/p.txt`. The doubled slash passed
  // above must make no difference.
  EXPECT_EQ(ReadBytes(dir.file("out") + dir.file("src/p.txt")), test::TextBytes(50, 1));
}

// Without RecursePaths a listed folder contributes nothing. With it, files from the folder and its
// subfolder are added, and their entry names carry no folder.
TEST(ZlbNames, AListedFolderIsDroppedOrReplacedByItsFiles) {
  TempDir dir;
  fs::create_directories(dir.path() / "src/sub");
  WriteBytes(dir.file("src/a.txt"), {1});
  WriteBytes(dir.file("src/sub/b.txt"), {2});
  for (bool recurse : {false, true}) {
    SCOPED_TRACE(recurse);
    TZLBArchive zlb;
    zlb.RecursePaths = recurse;
    // Clears the previous round's library, since CreateArchive would refuse it. In the first round
    // there is nothing to remove, which `fs::remove` reports by its return value rather than by
    // throwing.
    fs::remove(dir.file("lib.iLib"));
    zlb.CreateArchive(dir.file("lib.iLib"));
    std::vector<std::string> list = {dir.file("src")};
    zlb.AddFiles(list);
    std::vector<std::string> names;
    for (int i = 0; i < zlb.FileCount(); ++i) names.push_back(zlb.GetEntry(i).Name);
    const std::vector<std::string> expected = recurse ? std::vector<std::string>{"a.txt", "b.txt"} : std::vector<std::string>{};
    EXPECT_EQ(names, expected);
  }
}

TEST(ZlbExtract, DestinationFolderIsNormalisedAndCreated) {
  TempDir dir;
  const std::string lib = MakeLibrary(dir, WriteSources(dir, {{"x.txt", test::TextBytes(10, 1)}}));
  TZLBArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(lib));
  std::vector<std::string> extracted;
  zlb.OnFileExtracted = [&](const std::string& f) { extracted.push_back(f); };
  zlb.ExtractAll(dir.file("a//b///c/"));
  EXPECT_TRUE(fs::exists(dir.file("a/b/c/x.txt")));
  // The callback gets the destination as the caller spelled it plus the entry name, although the
  // file itself is found under the collapsed path `a/b/c`.
  EXPECT_EQ(extracted, std::vector<std::string>{dir.file("a//b///c/") + "x.txt"});

  // ExtractFile without paths neither creates the folder nor ignores that it is missing.
  EXPECT_NE(ErrorOf([&] { zlb.ExtractFile(dir.file("missing"), 0); }), "(no error)");
  EXPECT_FALSE(fs::exists(dir.file("missing")));
  // The library has one entry, so 1 is the first index out of range.
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractFile(dir.file("a"), 1); }), zlb_msg::kIndexOutOfBounds);
  // An empty destination is refused with the same message whether or not paths are recreated, and
  // by both extraction calls.
  zlb.ExtractWithPath = true;
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractAll(""); }), zlb_msg::kUnableToCreateDestination);
  zlb.ExtractWithPath = false;
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractFile("", 0); }), zlb_msg::kUnableToCreateDestination);

  // The replace handler decides about existing targets.
  WriteBytes(dir.file("a/x.txt"), {1});
  // The handler answers through its reference parameter. Declining keeps the one-byte file and
  // counts as a normal outcome, so ExtractFile returns without an error.
  zlb.OnReplaceFile = [](const std::string&, bool& replace) { replace = false; };
  zlb.ExtractFile(dir.file("a"), 0);
  EXPECT_EQ(ReadBytes(dir.file("a/x.txt")), Bytes{1});
  zlb.OnReplaceFile = [](const std::string&, bool& replace) { replace = true; };
  zlb.ExtractFile(dir.file("a"), 0);
  EXPECT_EQ(ReadBytes(dir.file("a/x.txt")), test::TextBytes(10, 1));
}

TEST(ZlbIntegrity, ChangedBytesAreCaughtByTheTrailerCrc) {
  TempDir dir;
  const std::string lib = MakeLibrary(dir, WriteSources(dir, SampleFiles()));
  const Bytes good = ReadBytes(lib);
  const auto records = test::ParseArchive(good);
  const std::size_t trailer = good.size() - 36;
  // `pos` is the byte to change and `message` the error expected from opening. The text "(no
  // error)" is what ErrorOf yields when nothing is thrown.
  struct Case {
    std::size_t pos;
    const char* message;
  };
  // The CRC covers everything before the trailer and is itself checked; the trailer's other
  // fields are not covered: a changed count shows as an unreadable directory, and a changed
  // reserved byte goes unnoticed (it carries nothing).
  const Case cases[] = {{0, zlb_msg::kArchiveCorrupted},
                        {records[1].offset + 7, zlb_msg::kArchiveCorrupted},
                        {trailer - 4, zlb_msg::kArchiveCorrupted},
                        {trailer, zlb_msg::kArchiveCorrupted},
                        {trailer + 3, zlb_msg::kArchiveCorrupted},
                        {trailer + 6, zlb_msg::kUnreadableFileList},
                        {good.size() - 1, "(no error)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    Bytes bad = good;
    // Flipping a bit always changes the byte, whatever it held. At `trailer + 6`, the third byte
    // of the little-endian count, it adds 0x200000, so 4 entries become 2,097,156 and the
    // directory cannot supply them.
    bad[c.pos] ^= 0x20;
    WriteBytes(lib, bad);
    TZLBArchive zlb;
    EXPECT_EQ(ErrorOf([&] { zlb.OpenArchive(lib); }), c.message);
    // A failed open must leave the object closed, not half loaded.
    EXPECT_EQ(zlb.IsOpen(), std::string(c.message) == "(no error)");
  }
}

// An empty path makes OpenArchive return false, while a path with no file behind it throws. The
// same object goes through all the steps, so each refusal must leave it fit for the next call.
TEST(ZlbState, OperationsNeedAnOpenArchiveAndCreateRefusesExistingFiles) {
  TempDir dir;
  TZLBArchive zlb;
  EXPECT_FALSE(zlb.OpenArchive(""));
  EXPECT_EQ(ErrorOf([&] { zlb.FindFile("a"); }), zlb_msg::kNoArchiveOpen);
  EXPECT_EQ(ErrorOf([&] { zlb.OpenArchive(dir.file("none.iLib")); }), zlb_msg::kArchiveNotFound);
  WriteBytes(dir.file("exists.iLib"), {1});
  EXPECT_EQ(ErrorOf([&] { zlb.CreateArchive(dir.file("exists.iLib")); }), zlb_msg::kFileAlreadyExists);
  EXPECT_FALSE(zlb.IsOpen());
  // A new archive has no file yet: reading it fails, and nothing is written.
  zlb.CreateArchive(dir.file("new.iLib"));
  EXPECT_EQ(zlb.FileCount(), 0);
  std::vector<std::string> names = {"a"};
  // DeleteFiles has to read the existing library before it can rewrite it, so it fails on an
  // archive that has been created but never added to.
  EXPECT_EQ(ErrorOf([&] { zlb.DeleteFiles(names); }), zlb_msg::UnableToOpenFile(dir.file("new.iLib")));
  EXPECT_FALSE(fs::exists(dir.file("new.iLib")));
}

TEST(ZlbFailures, AFailedAddOrUpdateIsReportedAndLeavesTheArchiveAsItWas) {
  TempDir dir;
  const auto sources = WriteSources(dir, SampleFiles());
  const std::string lib = MakeLibrary(dir, sources);
  const Bytes before = ReadBytes(lib);
  TZLBArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(lib));
  const std::string missing = dir.file("src/missing.png");
  EXPECT_EQ(ErrorOf([&] { zlb.AddFile(missing); }), zlb_msg::UnableToOpenFile(missing));
  // The entry still exists in the library, so the name lookup succeeds and the failure comes from
  // opening the source, a different stage from the unknown name tried next.
  fs::remove(dir.file("src/b.bin"));
  EXPECT_EQ(ErrorOf([&] { zlb.UpdateFile(dir.file("src/b.bin"), 1); }), zlb_msg::UnableToOpenFile(dir.file("src/b.bin")));
  EXPECT_EQ(ErrorOf([&] { zlb.UpdateFromStream("nope.bmp", {1, 2}); }), zlb_msg::kFileNotFoundInArchive);
  // One comparison covers all three failures above, since any of them could have altered the file.
  EXPECT_EQ(ReadBytes(lib), before);
  EXPECT_TRUE(zlb.IsOpen());
  EXPECT_EQ(zlb.FileCount(), 4);

  // AddFiles skips an unreadable file with a logged message and adds the rest.
  std::vector<std::string> logged;
  zlb.OnErrorLogged = [&](const std::string& m) { logged.push_back(m); };
  WriteBytes(dir.file("src/e.txt"), test::TextBytes(10, 7));
  // The missing file comes first, so the readable one is added only if the loop carries on after
  // the failure. AddFile throws for the same missing path.
  std::vector<std::string> list = {missing, dir.file("src/e.txt")};
  zlb.AddFiles(list);
  EXPECT_EQ(logged, std::vector<std::string>{zlb_msg::UnableToOpenFile(missing)});
  EXPECT_EQ(zlb.FileCount(), 5);
}

// Lowers the data-region limit so the 4 GiB refusal can be reached with small files.
class SmallLimitArchive : public TZLBArchive {
 public:
  // Only the limit, in bytes, is changed; all other behaviour is inherited.
  explicit SmallLimitArchive(std::uint64_t limit) { data_region_limit_ = limit; }
};

TEST(ZlbFailures, AnAddPastTheOffsetLimitIsRefusedAndTheArchiveKept) {
  TempDir dir;
  // Noise is stored uncompressed, which makes the sizes exact: the first entry fills 600 bytes,
  // within the limit of 1000, and the second would bring the data to 1200.
  const auto sources = WriteSources(dir, {{"a.bin", test::NoiseBytes(600, 1)}, {"b.bin", test::NoiseBytes(600, 2)}});
  const std::string lib = MakeLibrary(dir, {sources[0]});
  const Bytes before = ReadBytes(lib);
  SmallLimitArchive zlb(1000);
  ASSERT_TRUE(zlb.OpenArchive(lib));
  std::vector<std::string> list = {sources[1]};
  // Unlike an unreadable source, which is logged and skipped, running out of room makes AddFiles
  // throw. The refused name stays in the list.
  EXPECT_EQ(ErrorOf([&] { zlb.AddFiles(list); }), zlb_msg::ArchiveTooLarge(sources[1]));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_EQ(ErrorOf([&] { zlb.AddFile(sources[1]); }), zlb_msg::ArchiveTooLarge(sources[1]));
  EXPECT_EQ(ReadBytes(lib), before);
  EXPECT_EQ(zlb.FileCount(), 1);
  EXPECT_EQ(FilesIn(dir.path()), 2u);  // lib.iLib and src: no temporary file left

  // A source whose size does not fit the 32-bit size field is refused before it is read.
  const std::string huge = dir.file("src/huge.bmp");
  { std::FILE* f = std::fopen(huge.c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  // Extends the empty file to 2^32 bytes, one more than a 32-bit field can hold, without writing
  // any content.
  ASSERT_EQ(::truncate(huge.c_str(), 0x100000000LL), 0);
  // An archive with the ordinary limit, so the refusal comes from the size of the source and not
  // from the lowered limit.
  TZLBArchive normal;
  ASSERT_TRUE(normal.OpenArchive(lib));
  EXPECT_EQ(ErrorOf([&] { normal.AddFile(huge); }), zlb_msg::ArchiveTooLarge(huge));
  EXPECT_EQ(ReadBytes(lib), before);
}

// Each operation closes with an event that carries the library path and 0, which marks the idle
// state. Adding reports under the source's full path, extraction under the entry name.
TEST(ZlbProgress, ReportsPhasesAndEndsIdle) {
  TempDir dir;
  const auto sources = WriteSources(dir, {{"big.txt", test::TextBytes(3'000'000, 1)}});
  std::vector<std::pair<std::string, int>> events;
  TZLBArchive zlb;
  zlb.CompressionLevel = TFileCompressionLevel::fcFastest;
  zlb.OnProgress = [&](const std::string& m, int p) { events.emplace_back(m, p); };
  const std::string lib = dir.file("lib.iLib");
  zlb.CreateArchive(lib);
  zlb.AddFile(sources[0]);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), std::make_pair(lib, 0));
  const auto updating = std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.first == "Updating " + sources[0]; });
  EXPECT_GT(updating, 0);
  // Drops the events of the add, so the order check below sees one operation only.
  events.clear();
  Bytes out;
  zlb.ExtractToStream(out, 0);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[events.size() - 2], std::make_pair(std::string("Extracting big.txt"), 100));
  EXPECT_EQ(events.back(), std::make_pair(lib, 0));
  // Stops before the last event, whose drop from 100 to 0 is the return to idle. Up to there the
  // percentage may stand still but must not fall.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_LE(events[i - 1].second, events[i].second);
}

// Reuses a verification at once, instead of only for files that have settled.
class EagerCacheArchive : public TZLBArchive {
 public:
  // Minus 1,000 seconds in nanoseconds, so that even a file written a moment ago counts as settled
  // and the test need not wait.
  EagerCacheArchive() { settle_ns_ = -1'000'000'000'000; }
};

TEST(ZlbReopen, AnUnchangedFileIsNotReadAgainAndAChangedOneIs) {
  TempDir dir;
  const std::string lib = MakeLibrary(dir, WriteSources(dir, SampleFiles()));
  EagerCacheArchive zlb;
  int registry_reads = 0;
  // Counts the events that announce reading the directory; the comparison adds 1 for a match and 0
  // otherwise. No such event during the second open means the earlier verification was reused.
  zlb.OnProgress = [&](const std::string& m, int) { registry_reads += m == zlb_msg::kExtractingRegistry; };
  ASSERT_TRUE(zlb.OpenArchive(lib));
  EXPECT_GT(registry_reads, 0);
  registry_reads = 0;
  ASSERT_TRUE(zlb.OpenArchive(lib));
  EXPECT_EQ(registry_reads, 0);
  EXPECT_EQ(zlb.FileCount(), 4);

  // Same size and the old modification time put back: the change time still tells.
  struct stat st {};
  // The times must be taken before the file is changed, as they are put back afterwards.
  ASSERT_EQ(::stat(lib.c_str(), &st), 0);
  Bytes bad = ReadBytes(lib);
  bad[3] ^= 1;
  WriteBytes(lib, bad);
  // `utimensat` expects the access time first and the modification time second. It cannot set the
  // change time, which the system updates on the write and again on this call. It has to follow
  // WriteBytes, which would otherwise renew the modification time.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, lib.c_str(), times, 0), 0);
  // The flipped byte is noticed only if the file is read again. Reusing the earlier verification
  // would let this open succeed.
  EXPECT_EQ(ErrorOf([&] { zlb.OpenArchive(lib); }), zlb_msg::kArchiveCorrupted);
}

}  // namespace
}  // namespace vistrel
