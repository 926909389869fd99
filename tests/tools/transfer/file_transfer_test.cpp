// Vistrel - picture viewer and organiser.
// Copies and moves into place: no partial files, no replacement unless allowed, links at the
// target replaced rather than written through, attributes kept, moves across file systems.
#include "tools/transfer/file_transfer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Runs real copies and moves in a fresh temporary folder per test and judges them by what is on
// disk afterwards, not just by the returned result. Pattern supplies repeatable bytes large enough
// to need more than one read, and Names lists a folder so that a leftover file shows up as an
// extra entry. The copy tests go from a plain success through a table of targets to refused
// sources. The move tests then cover a rename, a hard link, a symbolic link and a second file
// system, checking each time that the source goes only when the move succeeded.
std::vector<std::uint8_t> Pattern(std::size_t size, int seed) {
  std::vector<std::uint8_t> bytes(size);
  // The state must not be zero, because the shifts and xors below would then yield zeros forever;
  // the seeds 1 and 2 used here keep it non-zero.
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
  for (auto& b : bytes) {
    // One xorshift step per byte, of which only the low eight bits are kept. The same size and
    // seed give the same bytes on each run.
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

// Only the named entries are in the folder: no temporary file was left behind.
std::vector<std::string> Names(const fs::path& folder) {
  // Directory order is unspecified, so the names are sorted before a caller compares them with a
  // literal list.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CopyFileVerified, CopiesBytesModeAndTimeWithoutLeavingTemporaries) {
  TempDir dir;
  fs::create_directory(dir.path() / "out");
  // 3145745 bytes: the odd 17 at the end makes the last piece a short one, so a copy that drops or
  // pads the tail fails the comparison.
  const auto bytes = Pattern(3 * 1024 * 1024 + 17, 1);  // several read pieces
  // The content goes in first: writing after utimensat would move the modification time again.
  // chmod sets the exact mode whatever the umask is.
  WriteBytes(dir.file("a.jpg"), bytes);
  ::chmod(dir.file("a.jpg").c_str(), 0640);
  // The first entry is the access time, the second the modification time. Only the whole seconds
  // of the second are compared below, so a file system that rounds nanoseconds still passes.
  const struct timespec times[2] = {{1000000000, 0}, {1234567890, 500}};
  ::utimensat(AT_FDCWD, dir.file("a.jpg").c_str(), times, 0);

  const TransferResult r = CopyFileVerified(dir.file("a.jpg"), dir.file("out/a.jpg"), ReplaceMode::Never);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_FALSE(r.replaced);
  EXPECT_EQ(ReadBytes(dir.file("out/a.jpg")), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("out/a.jpg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
  EXPECT_EQ(Names(dir.path() / "out"), std::vector<std::string>{"a.jpg"});
}

TEST(CopyFileVerified, ReplacesOnlyWhenAllowedAndNeverWritesThroughALink) {
  TempDir dir;
  WriteBytes(dir.file("new.jpg"), {1, 2, 3});
  WriteBytes(dir.file("old.jpg"), {9});
  WriteBytes(dir.file("victim.txt"), {7, 7});
  fs::create_symlink(dir.file("victim.txt"), dir.path() / "link.jpg");
  fs::create_symlink(dir.file("nowhere"), dir.path() / "dangling.jpg");
  fs::create_directory(dir.path() / "folder.jpg");

  struct Case {
    const char* target;
    ReplaceMode mode;
    bool ok;
    bool replaced;
  };
  // The rows share one folder and run in order, so the refusals come first, while the targets are
  // still as they were set up. A dangling link counts as a taken name under Never, although
  // following it finds nothing. A folder is refused even when replacing is allowed. fresh.jpg does
  // not exist before its row, so Never succeeds there and replaced stays false.
  const Case cases[] = {
      {"old.jpg", ReplaceMode::Never, false, false},
      {"link.jpg", ReplaceMode::Never, false, false},
      {"dangling.jpg", ReplaceMode::Never, false, false},
      {"folder.jpg", ReplaceMode::Never, false, false},
      {"folder.jpg", ReplaceMode::Allowed, false, false},
      {"old.jpg", ReplaceMode::Allowed, true, true},
      {"link.jpg", ReplaceMode::Allowed, true, true},
      {"dangling.jpg", ReplaceMode::Allowed, true, true},
      {"fresh.jpg", ReplaceMode::Never, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const TransferResult r = CopyFileVerified(dir.file("new.jpg"), dir.file(c.target), c.mode);
    EXPECT_EQ(r.ok, c.ok) << r.error;
    EXPECT_EQ(r.replaced, c.replaced);
  }
  // The links were replaced by plain copies; what they pointed at is untouched.
  EXPECT_EQ(ReadBytes(dir.file("victim.txt")), (std::vector<std::uint8_t>{7, 7}));
  // Checked apart from the bytes, since reading through a surviving link could also give 1, 2, 3.
  EXPECT_FALSE(fs::is_symlink(dir.path() / "link.jpg"));
  EXPECT_EQ(ReadBytes(dir.file("link.jpg")), (std::vector<std::uint8_t>{1, 2, 3}));
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere"));
  EXPECT_EQ(ReadBytes(dir.file("old.jpg")), (std::vector<std::uint8_t>{1, 2, 3}));
  // The whole folder is listed, so a temporary file left by a refused row would show here as well
  // as one from a successful row.
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"dangling.jpg", "folder.jpg", "fresh.jpg", "link.jpg", "new.jpg",
                                                         "old.jpg", "victim.txt"}));
}

TEST(CopyFileVerified, RefusesWhatIsNotAPlainFileAndCopiesOfItself) {
  TempDir dir;
  WriteBytes(dir.file("a.jpg"), {1});
  // Opening a pipe for reading normally waits for a writer, and there is none here, so a copy that
  // simply opened its source would hang instead of failing.
  ASSERT_EQ(::mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
  EXPECT_FALSE(CopyFileVerified(dir.file("pipe.jpg"), dir.file("b.jpg"), ReplaceMode::Allowed).ok);
  EXPECT_FALSE(CopyFileVerified(dir.file("missing.jpg"), dir.file("b.jpg"), ReplaceMode::Allowed).ok);
  // Truncating the target before reading would empty the source here; the single byte checked
  // below shows that it survived.
  EXPECT_FALSE(CopyFileVerified(dir.file("a.jpg"), dir.file("a.jpg"), ReplaceMode::Allowed).ok);
  // Missing parent folders are not created for the caller: the copy fails.
  EXPECT_FALSE(CopyFileVerified(dir.file("a.jpg"), dir.file("no/such/folder/a.jpg"), ReplaceMode::Allowed).ok);
  EXPECT_EQ(ReadBytes(dir.file("a.jpg")), (std::vector<std::uint8_t>{1}));
  EXPECT_FALSE(fs::exists(dir.path() / "b.jpg"));
}

TEST(MoveFileVerified, RenamesOnOneFileSystemAndKeepsAnExistingTargetUnlessAllowed) {
  TempDir dir;
  WriteBytes(dir.file("a.jpg"), {1, 2});
  WriteBytes(dir.file("b.jpg"), {3});
  MoveResult r = MoveFileVerified(dir.file("a.jpg"), dir.file("b.jpg"), ReplaceMode::Never);
  // A refused move must leave both sides alone: the source keeps its name and the target its byte
  // 3.
  EXPECT_EQ(r.outcome, MoveOutcome::Failed);
  EXPECT_TRUE(fs::exists(dir.path() / "a.jpg"));
  EXPECT_EQ(ReadBytes(dir.file("b.jpg")), (std::vector<std::uint8_t>{3}));

  r = MoveFileVerified(dir.file("a.jpg"), dir.file("b.jpg"), ReplaceMode::Allowed);
  EXPECT_EQ(r.outcome, MoveOutcome::Moved);
  EXPECT_TRUE(r.replaced);
  EXPECT_FALSE(fs::exists(dir.path() / "a.jpg"));
  EXPECT_EQ(ReadBytes(dir.file("b.jpg")), (std::vector<std::uint8_t>{1, 2}));

  // A hard link is the same file: moving it onto its other name must not lose it.
  fs::create_hard_link(dir.path() / "b.jpg", dir.path() / "c.jpg");
  // POSIX rename does nothing and reports success when both names belong to one file, and deleting
  // the source after a copy could lose data. The move is therefore expected to fail with both
  // names still there.
  r = MoveFileVerified(dir.file("c.jpg"), dir.file("b.jpg"), ReplaceMode::Allowed);
  EXPECT_EQ(r.outcome, MoveOutcome::Failed);
  EXPECT_TRUE(fs::exists(dir.path() / "c.jpg"));
  EXPECT_TRUE(fs::exists(dir.path() / "b.jpg"));
}

TEST(MoveFileVerified, MovesALinkByCopyingWhatItLeadsToAndRemovingTheLink) {
  TempDir dir;
  WriteBytes(dir.file("real.jpg"), {5, 6});
  fs::create_symlink(dir.file("real.jpg"), dir.path() / "link.jpg");
  fs::create_directory(dir.path() / "out");
  const MoveResult r = MoveFileVerified(dir.file("link.jpg"), dir.file("out/link.jpg"), ReplaceMode::Never);
  EXPECT_EQ(r.outcome, MoveOutcome::Moved) << r.error;
  // A bare rename would have carried the link itself into the folder; the result has to be a plain
  // file.
  EXPECT_FALSE(fs::is_symlink(dir.path() / "out/link.jpg"));
  EXPECT_EQ(ReadBytes(dir.file("out/link.jpg")), (std::vector<std::uint8_t>{5, 6}));
  // symlink_status looks at the link itself. A plain exists would follow it, and would also say
  // false if the link remained but real.jpg had gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "link.jpg")));
  EXPECT_TRUE(fs::exists(dir.path() / "real.jpg"));
}

// /dev/shm is a separate (memory) file system on most machines: a move there copies, checks
// and only then deletes the source.
TEST(MoveFileVerified, CopiesThenDeletesAcrossFileSystems) {
  TempDir dir;
  struct stat here {}, there {};
  // Both stat calls must succeed before the device numbers mean anything, and the short-circuit
  // order ensures that. Equal numbers mean one file system, where this test would prove nothing
  // about copying.
  if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  // A writable array, not a pointer to a literal, because mkdtemp puts the chosen name over the X
  // characters.
  char pattern[] = "/dev/shm/vistrel-move-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path other(pattern);
  const auto bytes = Pattern(2 * 1024 * 1024 + 3, 2);
  WriteBytes(dir.file("a.jpg"), bytes);
  const MoveResult r = MoveFileVerified(dir.file("a.jpg"), (other / "a.jpg").string(), ReplaceMode::Never);
  EXPECT_EQ(r.outcome, MoveOutcome::Moved) << r.error;
  EXPECT_FALSE(fs::exists(dir.path() / "a.jpg"));
  EXPECT_EQ(ReadBytes((other / "a.jpg").string()), bytes);
  EXPECT_EQ(Names(other), std::vector<std::string>{"a.jpg"});
  // This folder lies outside dir, so it is removed by hand. The checks above are EXPECTs, which
  // carry on after a failure and still reach this line.
  fs::remove_all(other);
}

}  // namespace
}  // namespace vistrel
