// Vistrel - picture viewer and organiser.
// Saves over existing files: links, permissions, owners, long names and refusals.
#include "util/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/temp_dir.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Saves over files in many situations and checks both the content and what surrounds it: links,
// permission bits, owner and the number of entries in the folder. Most situations are rows of a
// table, each with a setup that builds the folder and names the target, and a check that runs
// after the save or its refusal. The parameterised test Saves drives the rows through
// WriteFileAtomically. The tests after it use the lower-level pieces directly: replacing a name
// without following it, committing or abandoning a FileReplacement, and building temporary names.
const Bytes kOld = {'o', 'l', 'd'};
// Differs from kOld in length as well as content, so a partial overwrite cannot pass for either
// one.
const Bytes kNew = {'n', 'e', 'w', '!', '\n'};

// stat follows links, so for a link this is the mode of the file behind it. The mask also keeps
// the set-user-ID, set-group-ID and sticky bits. If stat fails, the test is marked failed and 0
// comes back from the zeroed struct.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Counts direct entries, hidden ones included, so a leftover temporary file raises the number even
// though its name starts with a dot.
std::size_t EntriesIn(const std::string& folder) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

// The bytes go in before the mode, since a mode such as 0444 would stop an ordinary user from
// writing them. The ASSERT leaves only this helper; the calling setup carries on.
void WriteWithMode(const std::string& path, const Bytes& bytes, mode_t mode) {
  WriteBytes(path, bytes);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// One situation a save meets: `setup` makes it in the folder and returns the name saved to;
// `check` looks at the folder after the save (or its refusal).
struct SaveCase {
  // Becomes the last part of the test name, so it must be unique and made of letters and digits
  // only.
  const char* name;
  // The two flags exclude each other: a row with both set would be skipped for every user.
  bool needs_root;
  bool needs_non_root;
  std::function<std::string(const TempDir&)> setup;
  bool saved;  // whether the save is to succeed
  std::function<void(const TempDir&)> check;
};

// Test names and failure reports show the row by its name.
void PrintTo(const SaveCase& row, std::ostream* os) { *os << row.name; }

const SaveCase kSaveCases[] = {
    {"PlainFileIsReplaced", false, false,
     [](const TempDir& d) {
       WriteWithMode(d.file("pic.bmp"), kOld, 0644);
       return d.file("pic.bmp");
     },
     true,
     [](const TempDir& d) {
       EXPECT_EQ(ReadBytes(d.file("pic.bmp")), kNew);
       EXPECT_EQ(ModeOf(d.file("pic.bmp")), 0644u);
     }},
    {"LinkIsWrittenThroughToItsTargetsFolder", false, false,
     [](const TempDir& d) {
       fs::create_directories(d.file("real"));
       WriteWithMode(d.file("real/pic.bmp"), kOld, 0600);
       // A relative link is resolved from the folder that holds the link, not from the working
       // directory of the test.
       fs::create_symlink("real/pic.bmp", d.file("shown.bmp"));
       return d.file("shown.bmp");
     },
     true,
     [](const TempDir& d) {
       EXPECT_TRUE(fs::is_symlink(d.file("shown.bmp")));
       // The stored text of the link is compared too, so a save that recreated it with an absolute
       // path would fail.
       EXPECT_EQ(fs::read_symlink(d.file("shown.bmp")), fs::path("real/pic.bmp"));
       EXPECT_EQ(ReadBytes(d.file("real/pic.bmp")), kNew);
       EXPECT_EQ(ModeOf(d.file("real/pic.bmp")), 0600u);
       EXPECT_EQ(EntriesIn(d.file("real")), 1u);  // the temporary file went with the rename
     }},
    {"ChainOfLinksEndsAtTheFile", false, false,
     [](const TempDir& d) {
       fs::create_directories(d.file("a/b"));
       WriteBytes(d.file("a/b/pic.bmp"), kOld);
       fs::create_symlink(d.file("a/b/pic.bmp"), d.file("a/second.bmp"));  // absolute
       fs::create_symlink("a/second.bmp", d.file("first.bmp"));             // relative to its folder
       return d.file("first.bmp");
     },
     true,
     [](const TempDir& d) {
       EXPECT_TRUE(fs::is_symlink(d.file("first.bmp")));
       EXPECT_TRUE(fs::is_symlink(d.file("a/second.bmp")));
       EXPECT_EQ(ReadBytes(d.file("a/b/pic.bmp")), kNew);
     }},
    {"DanglingLinkCreatesItsTarget", false, false,
     [](const TempDir& d) {
       fs::create_directories(d.file("real"));
       // The folder real exists but new.bmp does not, so the save has to create the file at the
       // far end of the link.
       fs::create_symlink("real/new.bmp", d.file("shown.bmp"));
       return d.file("shown.bmp");
     },
     true,
     [](const TempDir& d) {
       EXPECT_TRUE(fs::is_symlink(d.file("shown.bmp")));
       EXPECT_EQ(ReadBytes(d.file("real/new.bmp")), kNew);
     }},
    {"PermissionBitsAreKept", false, false,
     [](const TempDir& d) {
       WriteWithMode(d.file("private.bmp"), kOld, 0600);
       // Only set up here: the row saves private.bmp, and the check below saves this second file
       // itself before reading its mode.
       WriteWithMode(d.file("tool.bmp"), kOld, 0751);
       return d.file("private.bmp");
     },
     true,
     [](const TempDir& d) {
       EXPECT_EQ(ModeOf(d.file("private.bmp")), 0600u);
       WriteFileAtomically(d.file("tool.bmp"), kNew);
       EXPECT_EQ(ModeOf(d.file("tool.bmp")), 0751u);
     }},
    {"OwnerAndGroupAreKept", true, false,
     [](const TempDir& d) {
       WriteWithMode(d.file("theirs.bmp"), kOld, 0640);
       // Giving a file to another user needs privileges, hence the needs_root flag on this row.
       EXPECT_EQ(::chown(d.file("theirs.bmp").c_str(), 65534, 65534), 0);
       return d.file("theirs.bmp");
     },
     true,
     [](const TempDir& d) {
       struct stat st {};
       ASSERT_EQ(::stat(d.file("theirs.bmp").c_str(), &st), 0);
       EXPECT_EQ(st.st_uid, 65534u);
       EXPECT_EQ(st.st_gid, 65534u);
       EXPECT_EQ(st.st_mode & 07777, 0640u);
       EXPECT_EQ(ReadBytes(d.file("theirs.bmp")), kNew);
     }},
    {"ReadOnlyFileIsRefused", false, true,
     [](const TempDir& d) {
       // Renaming over a file needs write permission on the folder, not on the file, so a rename
       // alone would succeed here. The refusal has to come from looking at the file's own
       // permission.
       WriteWithMode(d.file("kept.bmp"), kOld, 0444);
       return d.file("kept.bmp");
     },
     false,
     [](const TempDir& d) {
       EXPECT_EQ(ReadBytes(d.file("kept.bmp")), kOld);
       EXPECT_EQ(EntriesIn(d.path().string()), 1u);
     }},
    {"ReadOnlyFileIsWrittenByRootAndStaysReadOnly", true, false,
     [](const TempDir& d) {
       WriteWithMode(d.file("kept.bmp"), kOld, 0444);
       return d.file("kept.bmp");
     },
     true,
     [](const TempDir& d) {
       EXPECT_EQ(ReadBytes(d.file("kept.bmp")), kNew);
       EXPECT_EQ(ModeOf(d.file("kept.bmp")), 0444u);
     }},
    {"NameOfTheLongestLengthCanBeSaved", false, false,
     [](const TempDir& d) {
       // 251 + 4 = 255 bytes, the usual limit for one name. A temporary name made by adding
       // characters to this one would be too long to create, so it has to be shortened.
       const std::string name = std::string(251, 'n') + ".bmp";
       WriteBytes(d.file(name), kOld);
       return d.file(name);
     },
     true,
     [](const TempDir& d) {
       EXPECT_EQ(ReadBytes(d.file(std::string(251, 'n') + ".bmp")), kNew);
       EXPECT_EQ(EntriesIn(d.path().string()), 1u);
     }},
};

class Saves : public ::testing::TestWithParam<SaveCase> {};

TEST_P(Saves, KeepWhatTheFileIsAndNeverDamageIt) {
  const SaveCase& c = GetParam();
  // Skipping returns from the test before a folder is made or the setup runs.
  if (c.needs_root && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user or write a read-only one";
  if (c.needs_non_root && ::geteuid() == 0) GTEST_SKIP() << "root writes read-only files; the unprivileged CLI tests cover this";
  TempDir dir;
  const std::string target = c.setup(dir);
  if (c.saved) {
    WriteFileAtomically(target, kNew);
  } else {
    // A refusal is an exception, not a return value; the row's check then confirms that nothing
    // changed.
    EXPECT_THROW(WriteFileAtomically(target, kNew), Error);
  }
  c.check(dir);
}

// The generator puts the row's name in place of its index, so a failure reads as
// PlainFileIsReplaced and not as 0.
INSTANTIATE_TEST_SUITE_P(Cases, Saves, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase>& row) { return std::string(row.param.name); });

// The opposite of the link rows above: WriteFileAtomically follows a link at the target, while
// this function replaces the name itself.
TEST(WriteFileReplacingName, ReplacesAPlantedLinkInsteadOfWritingThroughIt) {
  TempDir dir;
  fs::create_directories(dir.file("out"));
  WriteBytes(dir.file("victim.txt"), kOld);
  fs::create_symlink(dir.file("victim.txt"), dir.file("out/page.jpg"));
  WriteFileReplacingName(dir.file("out/page.jpg"), kNew);
  EXPECT_FALSE(fs::is_symlink(dir.file("out/page.jpg")));
  EXPECT_EQ(ReadBytes(dir.file("out/page.jpg")), kNew);
  EXPECT_EQ(ReadBytes(dir.file("victim.txt")), kOld);
  EXPECT_EQ(EntriesIn(dir.file("out")), 1u);
}

TEST(FileReplacement, NewFileRefusesANameThatAppearedMeanwhile) {
  TempDir dir;
  const std::string target = dir.file("new.iLib");
  // The name is still free at this point, so the constructor succeeds and the clash can only be
  // found at Commit.
  FileReplacement out(target, ReplaceMode::CreateNew);
  ASSERT_EQ(::write(out.fd(), kNew.data(), kNew.size()), static_cast<ssize_t>(kNew.size()));
  WriteBytes(target, kOld);  // another program was quicker
  try {
    out.Commit();
    FAIL() << "the commit replaced a file that appeared after the start";
  } catch (const FileError& e) {
    // The reason matters as well as the failure: a commit that failed for some other cause would
    // not show that the existing name was noticed.
    EXPECT_EQ(e.os_error(), EEXIST);
  }
  EXPECT_EQ(ReadBytes(target), kOld);
}

TEST(FileReplacement, UncommittedReplacementLeavesNothingBehind) {
  TempDir dir;
  WriteBytes(dir.file("pic.bmp"), kOld);
  {
    // The inner braces end the object's life without a Commit, so its destructor has to clear up
    // before the checks below.
    FileReplacement out(dir.file("pic.bmp"), ReplaceMode::Save);
    ASSERT_EQ(::write(out.fd(), kNew.data(), kNew.size()), static_cast<ssize_t>(kNew.size()));
    // The new content is private while it is written over an existing file.
    EXPECT_EQ(EntriesIn(dir.path().string()), 2u);
  }
  EXPECT_EQ(ReadBytes(dir.file("pic.bmp")), kOld);
  EXPECT_EQ(EntriesIn(dir.path().string()), 1u);
}

TEST(TempNamePrefix, FitsTheNameLimitAndKeepsCutNamesApart) {
  TempDir dir;
  const std::string folder = dir.path().string() + "/";
  EXPECT_EQ(TempNamePrefix(folder, "ZLBlib.iLib"), ".ZLBlib.iLib.");
  // 3 + 240 + 7 = 250 bytes. With a dot on each side and six more characters that makes 258, over
  // the limit of 255, so the name must be cut. The two names differ only in the letter after the
  // dash, near the end, where a simple cut could make them equal.
  const std::string a = "ZLB" + std::string(240, 'x') + "-a.iLib";
  const std::string b = "ZLB" + std::string(240, 'x') + "-b.iLib";
  const std::string pa = TempNamePrefix(folder, a);
  const std::string pb = TempNamePrefix(folder, b);
  EXPECT_LE(pa.size() + 6, 255u);
  EXPECT_LE(pb.size() + 6, 255u);
  EXPECT_NE(pa, pb);
  // A cut never splits a UTF-8 character.
  const std::string wide = TempNamePrefix(folder, std::string(1, 'x') + [] {
    std::string s;
    for (int i = 0; i < 130; ++i) s += "\xC3\xA9";
    return s;
  }());
  // The last tilde marks where the name was cut, so the byte before it is the last one kept.
  const std::size_t tilde = wide.rfind('~');
  ASSERT_NE(tilde, std::string::npos);
  // 0xC3 there would be a lead byte without its second half.
  EXPECT_NE(static_cast<unsigned char>(wide[tilde - 1]), 0xC3);
}

}  // namespace
}  // namespace vistrel
