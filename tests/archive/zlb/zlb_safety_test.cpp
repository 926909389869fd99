// Vistrel - picture viewer and organiser.
// The image-library container and the files around it: rebuilds keep what the library file is
// (links, permissions, owner, long names), never pair the held directory with a file someone
// else changed, and extraction never writes through links or over the library itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "archive/zlb/zlb_archive.h"
#include "archive/zlb/zlb_messages.h"
#include "archive/zlb/zlb_read_back.h"
#include "archive/zlb/zlb_test_util.h"
#include "formats/bitmap.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::ContentsOf;
using test::ErrorOf;
using test::Names;
using test::RawEntry;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
namespace fs = std::filesystem;

// Checks how TZLBArchive behaves towards the file system around a library: what a rebuild
// preserves, when it refuses to write, and where extraction may put files. Two tables drive most
// cases; each row pairs a setup that arranges links, modes or leftovers with a check that runs
// after the shared test body. The remaining tests open one library twice, hold its lock, or lower
// a limit through a subclass to force a failure at a chosen point. Libraries are read back through
// a fresh archive object or compared byte for byte, so the writer's own view is not relied on.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  // Drops the file type and keeps the permission bits: a regular file with mode 0100640 gives
  // 0640.
  return st.st_mode & 07777;
}

// A library at `path` holding a.txt and b.bin, built by the container itself.
void MakeLibraryAt(const TempDir& dir, const std::string& path) {
  // An existing folder is no error here, so one test may build several libraries. The sources stay
  // behind, which is why src appears in the folder listings below.
  fs::create_directories(dir.file("src"));
  WriteBytes(dir.file("src/a.txt"), test::TextBytes(3000, 1));
  WriteBytes(dir.file("src/b.bin"), test::NoiseBytes(500, 2));
  TZLBArchive zlb;
  // Creating only sets the name; the file first appears when AddFiles runs.
  zlb.CreateArchive(path);
  std::vector<std::string> list = {dir.file("src/a.txt"), dir.file("src/b.bin")};
  zlb.AddFiles(list);
}

// ---- Rebuilds -----------------------------------------------------------------------------------

struct RebuildCase {
  const char* name;
  // Changing a file's owner takes root, so such a row is skipped for other users.
  bool needs_root;
  // Root is not bound by permission bits, so a row that counts on a refusal is skipped for root.
  bool needs_non_root;
  // Makes the situation; returns the name the library is opened under.
  std::function<std::string(const TempDir&)> setup;
  bool changed;  // whether the rebuild is to go through
  // Runs last, on whatever the rebuilds or the refused change left on disk.
  std::function<void(const TempDir&)> check;
};

// Test names and failure reports show the row by its name.
void PrintTo(const RebuildCase& row, std::ostream* os) { *os << row.name; }

// A temporary name of ".ZLB", the whole library name, a dot and six characters would take 4 + 245
// + 7 = 256 bytes, one more than the usual limit of 255. A rebuild must therefore use something
// shorter for this library.
const std::string kLongName = std::string(240, 'L') + ".iLib";  // 245 bytes

const RebuildCase kRebuildCases[] = {
    {"LinkIsWrittenThroughAndStaysALink", false, false,
     [](const TempDir& d) {
       fs::create_directories(d.file("real"));
       MakeLibraryAt(d, d.file("real/lib.iLib"));
       // The relative target counts from the link's own folder, not from the working directory,
       // and the rebuild has to resolve it the same way.
       fs::create_symlink("real/lib.iLib", d.file("link.iLib"));
       return d.file("link.iLib");
     },
     true,
     [](const TempDir& d) {
       // Renaming the new file onto the opened name would have turned the link into a regular file
       // and left the real library old.
       EXPECT_TRUE(fs::is_symlink(d.file("link.iLib")));
       // Two entries at the start, two added and one deleted by the test body make three.
       EXPECT_EQ(ContentsOf(d.file("real/lib.iLib")).size(), 3u);
       EXPECT_EQ(Names(d.file("real")), std::vector<std::string>{"lib.iLib"});
     }},
    {"PermissionBitsAreKept", false, false,
     [](const TempDir& d) {
       MakeLibraryAt(d, d.file("lib.iLib"));
       // 0640 differs from both the 0644 of a usual new file and the 0600 of a typical temporary
       // one, so a mode that was not carried over shows up.
       EXPECT_EQ(::chmod(d.file("lib.iLib").c_str(), 0640), 0);
       return d.file("lib.iLib");
     },
     true, [](const TempDir& d) { EXPECT_EQ(ModeOf(d.file("lib.iLib")), 0640u); }},
    {"OwnerAndGroupAreKept", true, false,
     [](const TempDir& d) {
       MakeLibraryAt(d, d.file("lib.iLib"));
       // The replacement file is created by root, so it would belong to root unless the owner and
       // group were passed on.
       EXPECT_EQ(::chown(d.file("lib.iLib").c_str(), 65534, 65534), 0);
       return d.file("lib.iLib");
     },
     true,
     [](const TempDir& d) {
       struct stat st {};
       ASSERT_EQ(::stat(d.file("lib.iLib").c_str(), &st), 0);
       EXPECT_EQ(st.st_uid, 65534u);
       EXPECT_EQ(st.st_gid, 65534u);
     }},
    {"NameOf245BytesCanBeChanged", false, false,
     [](const TempDir& d) {
       MakeLibraryAt(d, d.file(kLongName));
       return d.file(kLongName);
     },
     true,
     [](const TempDir& d) {
       EXPECT_EQ(ContentsOf(d.file(kLongName)).size(), 3u);
       EXPECT_EQ(Names(d.path().string()), (std::vector<std::string>{kLongName, "src"}));
     }},
    {"StaleTemporaryFilesOfTheLibraryAreRemoved", false, false,
     [](const TempDir& d) {
       MakeLibraryAt(d, d.file("lib.iLib"));
       // A second, complete library in the same folder has to survive the clean-up.
       MakeLibraryAt(d, d.file(kLongName));
       // Left by killed rebuilds of this library (one of an older version's names) ...
       WriteBytes(d.file(".ZLBlib.iLib.Ab12Cd"), {1});
       // A name counts as a leftover when it is ".ZLB", this library's full name, a dot and
       // exactly six characters.
       WriteBytes(d.file(".ZLBlib.iLib.zz99QQ"), {2});
       // ... and files that only look alike: another library's, and names of another shape.
       WriteBytes(d.file(".ZLBother.iLib.Ab12Cd"), {3});
       // Seven characters follow the last dot, so this name does not fit; the next one lacks the
       // prefix.
       WriteBytes(d.file(".ZLBlib.iLib.Ab12Cd7"), {4});
       WriteBytes(d.file("lib.iLib.Ab12Cd"), {5});
       return d.file("lib.iLib");
     },
     true,
     [](const TempDir& d) {
       // The names are in byte order: dots come first, then capitals, then small letters.
       EXPECT_EQ(Names(d.path().string()), (std::vector<std::string>{".ZLBlib.iLib.Ab12Cd7", ".ZLBother.iLib.Ab12Cd", kLongName,
                                                                    "lib.iLib", "lib.iLib.Ab12Cd", "src"}));
     }},
    {"ReadOnlyLibraryIsRefused", false, true,
     [](const TempDir& d) {
       MakeLibraryAt(d, d.file("lib.iLib"));
       // The folder stays writable, so renaming a new file over the library would succeed. The
       // refusal has to come from the library's own mode.
       EXPECT_EQ(::chmod(d.file("lib.iLib").c_str(), 0444), 0);
       return d.file("lib.iLib");
     },
     false, [](const TempDir& d) { EXPECT_EQ(ModeOf(d.file("lib.iLib")), 0444u); }},
};

class LibraryRebuilds : public ::testing::TestWithParam<RebuildCase> {};

TEST_P(LibraryRebuilds, KeepWhatTheLibraryFileIs) {
  const RebuildCase& c = GetParam();
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give the library to another user";
  if (c.needs_non_root && ::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file; the unprivileged CLI tests cover this";
  TempDir dir;
  const std::string lib = c.setup(dir);
  const Bytes before = ReadBytes(lib);
  // Written after the setup, because that is what creates the src folder.
  WriteBytes(dir.file("src/c.txt"), test::TextBytes(700, 3));
  TZLBArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(lib));
  if (c.changed) {
    // All four changes go through one object. After each rebuild it must hold the directory of the
    // file it has just written, or the next change would be refused as someone else's.
    zlb.AddFile(dir.file("src/c.txt"));
    std::vector<std::string> gone = {"a.txt"};
    zlb.DeleteFiles(gone);
    zlb.UpdateFromStream("b.bin", {7, 7, 7});
    zlb.AddFile(dir.file("src/a.txt"));
    // The order shows how each change works: a, b becomes a, b, c after the first addition, then
    // b, c after the deletion. The update keeps b.bin in its place, and the new a.txt goes to the
    // end.
    EXPECT_EQ(ContentsOf(lib), (std::vector<Bytes>{Bytes{7, 7, 7}, test::TextBytes(700, 3), test::TextBytes(3000, 1)}));
  } else {
    // ErrorOf returns "(no error)" when nothing is thrown, so this accepts whatever message the
    // refusal carries.
    EXPECT_NE(ErrorOf([&] { zlb.AddFile(dir.file("src/c.txt")); }), "(no error)");
    EXPECT_EQ(ReadBytes(lib), before);
  }
  c.check(dir);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique, so
// rows must be named accordingly.
INSTANTIATE_TEST_SUITE_P(Cases, LibraryRebuilds, ::testing::ValuesIn(kRebuildCases),
                         [](const ::testing::TestParamInfo<RebuildCase>& row) { return std::string(row.param.name); });

TEST(LibraryWriters, AChangeByAnotherWriterIsNeverOverwrittenNorPairedWithTheHeldDirectory) {
  TempDir dir;
  const std::string lib = dir.file("lib.iLib");
  MakeLibraryAt(dir, lib);
  TZLBArchive first;
  ASSERT_TRUE(first.OpenArchive(lib));
  TZLBArchive second;
  // Both objects now hold the same directory, read from the same bytes; the update below makes the
  // first one's copy stale.
  ASSERT_TRUE(second.OpenArchive(lib));
  second.UpdateFromStream("a.txt", test::TextBytes(9000, 9));  // moves b.bin to another offset
  const Bytes theirs = ReadBytes(lib);

  EXPECT_EQ(ErrorOf([&] { first.UpdateFromStream("b.bin", {1, 2}); }), zlb_msg::ArchiveChanged(lib));
  WriteBytes(dir.file("src/c.txt"), {3});
  EXPECT_EQ(ErrorOf([&] { first.AddFile(dir.file("src/c.txt")); }), zlb_msg::ArchiveChanged(lib));
  Bytes out;
  // Reading is refused too: the old offset of entry 1 would now point into other data.
  EXPECT_EQ(ErrorOf([&] { first.ExtractToStream(out, 1); }), zlb_msg::ArchiveChanged(lib));
  EXPECT_EQ(ErrorOf([&] { first.ExtractAll(dir.file("out")); }), zlb_msg::ArchiveChanged(lib));
  EXPECT_FALSE(fs::exists(dir.file("out/b.bin")));
  // Four refused calls have left the other writer's file exactly as it was.
  EXPECT_EQ(ReadBytes(lib), theirs);
  EXPECT_EQ(ContentsOf(lib), (std::vector<Bytes>{test::TextBytes(9000, 9), test::NoiseBytes(500, 2)}));

  // Opened again, the first writer works on the library as it now is.
  ASSERT_TRUE(first.OpenArchive(lib));
  first.UpdateFromStream("b.bin", {1, 2});
  EXPECT_EQ(ContentsOf(lib), (std::vector<Bytes>{test::TextBytes(9000, 9), Bytes{1, 2}}));

  // A change in place (same inode) is caught as well.
  ASSERT_TRUE(second.OpenArchive(lib));
  Bytes bytes = ReadBytes(lib);
  bytes.push_back(0);
  WriteBytes(lib, bytes);
  EXPECT_EQ(ErrorOf([&] { second.UpdateFromStream("b.bin", {3}); }), zlb_msg::ArchiveChanged(lib));
  // The extra byte is still there, so the refused update neither repaired nor rewrote the file.
  EXPECT_EQ(ReadBytes(lib), bytes);
}

// Gives up on the lock quickly instead of waiting a minute.
class ImpatientArchive : public TZLBArchive {
 public:
  // Set in the constructor so that it holds before any call can wait; each refused change then
  // costs about 150 ms.
  ImpatientArchive() { lock_wait_ms_ = 150; }
};

TEST(LibraryWriters, ARebuildWaitsForTheLockAndGivesUpLeavingTheFile) {
  TempDir dir;
  const std::string lib = dir.file("lib.iLib");
  MakeLibraryAt(dir, lib);
  const Bytes before = ReadBytes(lib);
  ImpatientArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(lib));
  // A flock lock belongs to the open file, not to the process, so this separate open conflicts
  // with the archive's own even within one program.
  const int holder = ::open(lib.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);  // another rebuild is under way
  EXPECT_EQ(ErrorOf([&] { zlb.UpdateFromStream("b.bin", {1}); }), zlb_msg::ArchiveBusy(lib));
  std::vector<std::string> names = {"a.txt"};
  EXPECT_EQ(ErrorOf([&] { zlb.DeleteFiles(names); }), zlb_msg::ArchiveBusy(lib));
  EXPECT_EQ(ReadBytes(lib), before);
  // Giving up leaves no temporary file beside the library.
  EXPECT_EQ(Names(dir.path().string()), (std::vector<std::string>{"lib.iLib", "src"}));
  ::close(holder);
  // Closing the descriptor released the lock. The library never changed meanwhile, so the held
  // directory is still valid and no reopening is needed.
  zlb.UpdateFromStream("b.bin", {1});
  EXPECT_EQ(ContentsOf(lib)[1], Bytes{1});
}

// Caps the data region so that a rebuild fails after its temporary file was started.
class SmallArchive : public TZLBArchive {
 public:
  // The 5000 bytes of noise used below barely compress, so they go over this limit of 1000.
  SmallArchive() { data_region_limit_ = 1000; }
};

TEST(LibraryWriters, ANewLibraryReplacesAnOldOneOnlyWhenComplete) {
  TempDir dir;
  const std::string lib = dir.file("lib.iLib");
  MakeLibraryAt(dir, lib);
  ASSERT_EQ(::chmod(lib.c_str(), 0640), 0);
  const Bytes before = ReadBytes(lib);
  WriteBytes(dir.file("src/big.bin"), test::NoiseBytes(5000, 4));

  SmallArchive failing;
  // Without the second argument an existing file is refused; with it, the old library may be
  // replaced, though not yet.
  EXPECT_EQ(ErrorOf([&] { failing.CreateArchive(lib); }), zlb_msg::kFileAlreadyExists);
  failing.CreateArchive(lib, true);
  EXPECT_EQ(ReadBytes(lib), before);  // nothing happens before the first change
  std::vector<std::string> list = {dir.file("src/big.bin")};
  // The message names the file that did not fit, not the library.
  EXPECT_EQ(ErrorOf([&] { failing.AddFiles(list); }), zlb_msg::ArchiveTooLarge(dir.file("src/big.bin")));
  EXPECT_EQ(ReadBytes(lib), before);

  TZLBArchive zlb;
  zlb.CreateArchive(lib, true);
  list = {dir.file("src/big.bin")};
  zlb.AddFiles(list);
  // Only the new entry is there: the old two were replaced, not added to.
  EXPECT_EQ(ContentsOf(lib), std::vector<Bytes>{test::NoiseBytes(5000, 4)});
  // The mode is taken over from the library that was replaced.
  EXPECT_EQ(ModeOf(lib), 0640u);
  // Covers the failed attempt as well; its temporary file is gone too.
  EXPECT_EQ(Names(dir.path().string()), (std::vector<std::string>{"lib.iLib", "src"}));
}

TEST(LibraryWriters, ABrandNewLibraryNeverReplacesAFileThatAppearedMeanwhile) {
  TempDir dir;
  fs::create_directories(dir.file("src"));
  WriteBytes(dir.file("src/a.txt"), test::TextBytes(100, 1));
  const std::string lib = dir.file("new.iLib");
  TZLBArchive zlb;
  zlb.CreateArchive(lib);
  // The name was free when CreateArchive looked, so the test for an existing file must be made
  // again when the finished library takes its name.
  WriteBytes(lib, {4, 2});  // another program created it first
  std::vector<std::string> list = {dir.file("src/a.txt")};
  EXPECT_EQ(ErrorOf([&] { zlb.AddFiles(list); }), zlb_msg::kFileAlreadyExists);
  EXPECT_EQ(ReadBytes(lib), (Bytes{4, 2}));
}

// ---- Extraction ---------------------------------------------------------------------------------

RawEntry Stored(const std::string& name, const Bytes& data, const std::string& path = {}) {
  // Size and checksum agree with the data, so the name or path is the only unusual thing about
  // such an entry.
  return RawEntry{name, path, data, static_cast<std::uint32_t>(data.size()), test::Crc(data), 1, 0};
}

struct ExtractionCase {
  const char* name;
  // Makes the library and the destination; returns {library, destination}.
  std::function<std::pair<std::string, std::string>(const TempDir&)> setup;
  // Passed to ExtractWithPath: when true, the entry's stored path becomes folders under the
  // destination.
  bool with_path;
  bool single;  // ExtractFile(0) instead of ExtractAll
  // A function and not a fixed string, because some messages contain the temporary directory,
  // known only at run time.
  std::string (*expected_error)(const TempDir&);
  std::function<void(const TempDir&)> check;
};

// Test names and failure reports show the row by its name.
void PrintTo(const ExtractionCase& row, std::ostream* os) { *os << row.name; }

// The text ErrorOf returns when the call throws nothing.
std::string NoError(const TempDir&) { return "(no error)"; }

const ExtractionCase kExtractionCases[] = {
    {"LinkPlantedAtTheNameIsReplacedNotFollowed",
     [](const TempDir& d) {
       WriteBytes(d.file("a.iLib"), test::BuildRawArchive({Stored("page.jpg", {1, 2, 3})}));
       fs::create_directories(d.file("out"));
       WriteBytes(d.file("victim.txt"), {9});
       // Opening the name for writing would follow this link and overwrite victim.txt; putting a
       // finished file in its place replaces just the link.
       fs::create_symlink(d.file("victim.txt"), d.file("out/page.jpg"));
       return std::make_pair(d.file("a.iLib"), d.file("out"));
     },
     false, false, NoError,
     [](const TempDir& d) {
       EXPECT_EQ(ReadBytes(d.file("victim.txt")), Bytes{9});
       EXPECT_FALSE(fs::is_symlink(d.file("out/page.jpg")));
       EXPECT_EQ(ReadBytes(d.file("out/page.jpg")), (Bytes{1, 2, 3}));
       EXPECT_EQ(Names(d.file("out")), std::vector<std::string>{"page.jpg"});
     }},
    {"LinkPlantedAtTheNameOfOneEntry",
     [](const TempDir& d) {
       WriteBytes(d.file("a.iLib"), test::BuildRawArchive({Stored("page.jpg", {1, 2, 3})}));
       fs::create_directories(d.file("out"));
       // This is allowed because only the link gives way; the library it points to keeps its name
       // and bytes.
       fs::create_symlink(d.file("a.iLib"), d.file("out/page.jpg"));  // even a link to the library
       return std::make_pair(d.file("a.iLib"), d.file("out"));
     },
     false, true, NoError,
     [](const TempDir& d) {
       EXPECT_EQ(test::ParseArchive(ReadBytes(d.file("a.iLib"))).size(), 1u);
       EXPECT_EQ(ReadBytes(d.file("out/page.jpg")), (Bytes{1, 2, 3}));
     }},
    {"LinkPlantedAsAStoredFolderIsNotEntered",
     [](const TempDir& d) {
       WriteBytes(d.file("a.iLib"), test::BuildRawArchive({Stored("page.jpg", {1}, "sub\\")}));
       fs::create_directories(d.file("out"));
       fs::create_directories(d.file("elsewhere"));
       // The entry's stored path is "sub", so following this link would place page.jpg outside the
       // destination. Links standing for folders are refused, not replaced.
       fs::create_directory_symlink(d.file("elsewhere"), d.file("out/sub"));
       return std::make_pair(d.file("a.iLib"), d.file("out"));
     },
     true, false, [](const TempDir&) { return std::string(zlb_msg::kUnableToCreateDestination); },
     [](const TempDir& d) { EXPECT_TRUE(Names(d.file("elsewhere")).empty()); }},
    {"TheLibraryItselfIsNeverReplaced",
     [](const TempDir& d) {
       // What `ilib add self.iLib self.iLib` makes: an entry named like the library.
       WriteBytes(d.file("self.iLib"), test::BuildRawArchive({Stored("a.txt", {1}), Stored("self.iLib", {2, 2})}));
       // The destination is the library's own folder, where its second entry would take the
       // library's name.
       return std::make_pair(d.file("self.iLib"), d.path().string());
     },
     false, false, [](const TempDir& d) { return zlb_msg::WouldReplaceArchive(d.file("self.iLib")); },
     [](const TempDir& d) {
       EXPECT_EQ(test::ParseArchive(ReadBytes(d.file("self.iLib"))).size(), 2u);
       // Entries before the refused one are already written and stay.
       EXPECT_EQ(ReadBytes(d.file("a.txt")), Bytes{1});
     }},
    {"NorAHardLinkOfIt",
     [](const TempDir& d) {
       WriteBytes(d.file("lib.iLib"), test::BuildRawArchive({Stored("copy.iLib", {2, 2})}));
       fs::create_directories(d.file("out"));
       // A hard link is the library itself under another name, so comparing paths would miss it;
       // the check has to recognise the same file.
       fs::create_hard_link(d.file("lib.iLib"), d.file("out/copy.iLib"));
       return std::make_pair(d.file("lib.iLib"), d.file("out"));
     },
     false, true, [](const TempDir& d) { return zlb_msg::WouldReplaceArchive(d.file("out") + "/copy.iLib"); },
     [](const TempDir& d) { EXPECT_EQ(test::ParseArchive(ReadBytes(d.file("out/copy.iLib"))).size(), 1u); }},
    {"EntryNameOf255Bytes",
     [](const TempDir& d) {
       // 251 + 4 = 255 bytes, the usual limit for a name. A temporary name that added anything to
       // the full entry name would be too long to create.
       WriteBytes(d.file("a.iLib"), test::BuildRawArchive({Stored(std::string(251, 'e') + ".jpg", {5})}));
       return std::make_pair(d.file("a.iLib"), d.file("out"));
     },
     false, false, NoError,
     [](const TempDir& d) { EXPECT_EQ(Names(d.file("out")), std::vector<std::string>{std::string(251, 'e') + ".jpg"}); }},
};

class Extraction : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(Extraction, WritesOnlyNewFilesUnderTheirNames) {
  const ExtractionCase& c = GetParam();
  TempDir dir;
  const auto [lib, dest] = c.setup(dir);
  TZLBArchive zlb;
  ASSERT_TRUE(zlb.OpenArchive(lib));
  zlb.ExtractWithPath = c.with_path;
  // The answer is yes to every replacement, so a refusal in the table comes from the container and
  // not from this question.
  zlb.OnReplaceFile = [](const std::string&, bool& replace) { replace = true; };  // as the viewer's Copy
  // Structured bindings cannot be captured by reference in C++17, hence the copy of dest under its
  // own name.
  const std::string error = ErrorOf([&, dest = dest] {
    if (c.single) zlb.ExtractFile(dest, 0);
    else zlb.ExtractAll(dest);
  });
  EXPECT_EQ(error, c.expected_error(dir));
  c.check(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, Extraction, ::testing::ValuesIn(kExtractionCases),
                         [](const ::testing::TestParamInfo<ExtractionCase>& row) { return std::string(row.param.name); });

// ---- Sizes --------------------------------------------------------------------------------------

TEST(ZlbSizes, AnEntryTooLargeForAnyPictureIsRefusedBeforeItIsInflated) {
  TempDir dir;
  const Bytes small = test::TextBytes(3000, 1);
  uLongf packed_size = compressBound(static_cast<uLong>(small.size()));
  Bytes packed(packed_size);
  ASSERT_EQ(compress2(packed.data(), &packed_size, small.data(), static_cast<uLong>(small.size()), 9), Z_OK);
  packed.resize(packed_size);
  RawEntry huge{"huge.bmp", "", packed, static_cast<std::uint32_t>(small.size()), test::Crc(small), 0, 3};
  // This is 2147483648, one more than a signed 32-bit number can hold, while the stream really
  // unpacks to 3000 bytes.
  huge.size = 0x80000000u;  // as a 2 MB run of zeros inflating to 2 GB declares itself
  RawEntry exact = Stored("exact.bmp", small);
  WriteBytes(dir.file("a.iLib"), test::BuildRawArchive({huge, exact}));
  TZLBArchive zlb;
  int extracting = 0;
  // The stream's real length would give the same corrupt-file error after inflating, so the error
  // alone proves nothing. The count of progress messages for this entry shows that the work was
  // never begun.
  zlb.OnProgress = [&](const std::string& m, int) { extracting += m == zlb_msg::Extracting("huge.bmp"); };
  zlb.MaxStreamSize = kMaxPictureFileBytes;
  ASSERT_TRUE(zlb.OpenArchive(dir.file("a.iLib")));
  Bytes out;
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractToStream(out, 0); }), zlb_msg::FileIsCorrupt(0));
  EXPECT_EQ(extracting, 0);
  // The refusal comes before anything is put into the output.
  EXPECT_TRUE(out.empty());

  // The bound is inclusive.
  zlb.MaxStreamSize = small.size();
  zlb.ExtractToStream(out, 1);
  EXPECT_EQ(out, small);
  zlb.MaxStreamSize = small.size() - 1;
  // Entry 1 is intact, yet going over the limit is reported in the same words as damage.
  EXPECT_EQ(ErrorOf([&] { zlb.ExtractToStream(out, 1); }), zlb_msg::FileIsCorrupt(1));
}

}  // namespace
}  // namespace vistrel
