// Vistrel - picture viewer and organiser.
// vistrel-cli under an unprivileged account, where permissions count: saves and library changes
// in folders the user cannot write, files the user may not write, libraries of another user;
// a library extracted into its own folder; two processes changing one library at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "archive/zlb/zlb_archive.h"
#include "archive/zlb/zlb_read_back.h"
#include "archive/zlb/zlb_test_util.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::ContentsOf;
using test::Names;
using test::ReadBytes;
using test::TempDir;
using test::TestUser;
using test::WriteBytes;
namespace fs = std::filesystem;

const std::string kPicture = std::string(VISTREL_TEST_DATA_DIR) + "/bmp/top_down24.bmp";

struct Stat {
  uid_t uid;
  mode_t mode;
};

Stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, static_cast<mode_t>(st.st_mode & 07777)};
}

// A temporary folder the unprivileged user can enter, with a folder for the children's output.
struct Sandbox {
  TempDir dir;
  TestUser user;
  explicit Sandbox(const TestUser& u) : user(u) {
    EXPECT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    fs::create_directories(dir.file("logs"));
  }
  std::string file(const std::string& name) const { return dir.file(name); }
  // A folder owned by the user with the given mode.
  std::string Folder(const std::string& name, mode_t mode) const {
    fs::create_directories(file(name));
    test::GiveTo(user, file(name));
    EXPECT_EQ(::chmod(file(name).c_str(), mode), 0);
    return file(name);
  }
  // A file with the given owner (the user or root) and mode.
  void Own(const std::string& path, bool users, mode_t mode) const {
    if (users) test::GiveTo(user, path);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  }
  test::ChildResult Run(const std::vector<std::string>& args) const {
    return test::RunChild(VISTREL_CLI_PATH, args, file("logs"), &user);
  }
  // Whether the user may write `path`, asked of the system as that user.
  bool UserMayWrite(const std::string& path) const {
    return test::RunChild("/usr/bin/test", {"-w", path}, file("logs"), &user).status == 0;
  }
  ~Sandbox() {
    // Let the folder go whatever the test left closed.
    for (const auto& child : fs::recursive_directory_iterator(dir.path()))
      if (child.is_directory() && !child.is_symlink()) ::chmod(child.path().c_str(), 0755);
  }
};

// A library of two entries made by the CLI as root, then handed over as the row says.
std::string MakeLibrary(const Sandbox& box, const std::string& path) {
  WriteBytes(box.file("a.txt"), test::TextBytes(2000, 1));
  WriteBytes(box.file("b.bin"), test::NoiseBytes(300, 2));
  const auto made = test::RunChild(VISTREL_CLI_PATH, {"ilib", "create", path, box.file("a.txt"), box.file("b.bin")}, box.file("logs"));
  EXPECT_EQ(made.status, 0) << made.err;
  return path;
}

struct PermissionCase {
  const char* name;
  bool needs_another_owner;  // a file owned by someone other than the user
  // Sets the situation up; returns the command's arguments and the file it changes.
  std::function<std::pair<std::vector<std::string>, std::string>(const Sandbox&)> setup;
  bool folder_writable;  // preconditions, asked of the system as the user
  bool file_writable;
  int status;
  std::function<void(const Sandbox&, const std::string& target, const Bytes& before, const test::ChildResult&)> check;
};

// Test names and failure reports show the row by its name.
void PrintTo(const PermissionCase& row, std::ostream* os) { *os << row.name; }

const PermissionCase kPermissionCases[] = {
    {"ConvertIntoAClosedFolderWritesTheFileInPlace", false,
     [](const Sandbox& box) {
       const std::string folder = box.Folder("closed", 0755);
       WriteBytes(folder + "/out.bmp", {'o', 'l', 'd'});
       box.Own(folder + "/out.bmp", true, 0644);
       EXPECT_EQ(::chmod(folder.c_str(), 0555), 0);
       return std::make_pair(std::vector<std::string>{"convert", kPicture, folder + "/out.bmp"}, folder + "/out.bmp");
     },
     false, true, 0,
     [](const Sandbox& box, const std::string& target, const Bytes&, const test::ChildResult&) {
       const Bytes out = ReadBytes(target);
       ASSERT_GE(out.size(), 26u);
       EXPECT_EQ(out[0], 'B');
       EXPECT_EQ(test::U32At(out, 18), test::U32At(ReadBytes(kPicture), 18));
       EXPECT_EQ(StatOf(target).uid, box.user.uid);
       EXPECT_EQ(StatOf(target).mode, 0644u);
       EXPECT_EQ(Names(box.file("closed")), std::vector<std::string>{"out.bmp"});
     }},
    {"ConvertOverAReadOnlyFileIsRefused", false,
     [](const Sandbox& box) {
       const std::string folder = box.Folder("open", 0755);
       WriteBytes(folder + "/out.bmp", {'o', 'l', 'd'});
       box.Own(folder + "/out.bmp", true, 0444);
       return std::make_pair(std::vector<std::string>{"convert", kPicture, folder + "/out.bmp"}, folder + "/out.bmp");
     },
     true, false, 1,
     [](const Sandbox& box, const std::string& target, const Bytes& before, const test::ChildResult&) {
       EXPECT_EQ(ReadBytes(target), before);
       EXPECT_EQ(Names(box.file("open")), std::vector<std::string>{"out.bmp"});
     }},
    {"LibraryInAClosedFolderIsChangedInPlace", false,
     [](const Sandbox& box) {
       const std::string folder = box.Folder("closed", 0755);
       const std::string lib = MakeLibrary(box, folder + "/lib.iLib");
       box.Own(lib, true, 0644);
       box.Own(box.file("a.txt"), false, 0644);
       EXPECT_EQ(::chmod(folder.c_str(), 0555), 0);
       return std::make_pair(std::vector<std::string>{"ilib", "update", lib, "a.txt", kPicture}, lib);
     },
     false, true, 0,
     [](const Sandbox& box, const std::string& lib, const Bytes&, const test::ChildResult&) {
       const auto contents = ContentsOf(lib);
       ASSERT_EQ(contents.size(), 2u);
       EXPECT_EQ(contents[0], ReadBytes(kPicture));
       EXPECT_EQ(StatOf(lib).uid, box.user.uid);
       EXPECT_EQ(Names(box.file("closed")), std::vector<std::string>{"lib.iLib"});
     }},
    {"LibraryOfAnotherUserIsRefusedAndKeepsItsOwner", true,
     [](const Sandbox& box) {
       const std::string folder = box.Folder("shared", 0755);
       const std::string lib = MakeLibrary(box, folder + "/lib.iLib");
       box.Own(lib, false, 0644);  // root's
       box.Own(box.file("a.txt"), false, 0644);
       return std::make_pair(std::vector<std::string>{"ilib", "add", lib, kPicture}, lib);
     },
     true, false, 1,
     [](const Sandbox& box, const std::string& lib, const Bytes& before, const test::ChildResult& run) {
       EXPECT_EQ(ReadBytes(lib), before);
       EXPECT_EQ(StatOf(lib).uid, 0u);
       EXPECT_EQ(Names(box.file("shared")), std::vector<std::string>{"lib.iLib"});
       EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
     }},
    {"ReadOnlyLibraryIsRefused", false,
     [](const Sandbox& box) {
       const std::string folder = box.Folder("open", 0755);
       const std::string lib = MakeLibrary(box, folder + "/lib.iLib");
       box.Own(lib, true, 0444);
       std::vector<std::string> args = {"ilib", "delete", lib, "a.txt"};
       return std::make_pair(args, lib);
     },
     true, false, 1,
     [](const Sandbox& box, const std::string& lib, const Bytes& before, const test::ChildResult&) {
       EXPECT_EQ(ReadBytes(lib), before);
       EXPECT_EQ(StatOf(lib).mode, 0444u);
       EXPECT_EQ(Names(box.file("open")), std::vector<std::string>{"lib.iLib"});
     }},
};

class UnprivilegedCli : public ::testing::TestWithParam<PermissionCase> {};

TEST_P(UnprivilegedCli, WritesWhatTheUserMayAndNothingElse) {
  const PermissionCase& c = GetParam();
  std::string why;
  const auto user = test::UnprivilegedTestUser(why);
  if (!user) GTEST_SKIP() << why;
  if (c.needs_another_owner && !user->switched)
    GTEST_SKIP() << "needs root to give the file to another user than the one running the command";
  Sandbox box(*user);
  const auto [args, target] = c.setup(box);
  // The situation really is the one named: asked of the system as the user.
  ASSERT_EQ(box.UserMayWrite(fs::path(target).parent_path().string()), c.folder_writable);
  ASSERT_EQ(box.UserMayWrite(target), c.file_writable);
  const Bytes before = ReadBytes(target);
  const auto run = box.Run(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  c.check(box, target, before, run);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnprivilegedCli, ::testing::ValuesIn(kPermissionCases),
                         [](const ::testing::TestParamInfo<PermissionCase>& row) { return std::string(row.param.name); });

TEST(IlibCliSafety, ALibraryExtractedIntoItsOwnFolderIsNotReplaced) {
  TempDir dir;
  const std::string self = dir.file("self.iLib");
  WriteBytes(dir.file("a.txt"), test::TextBytes(500, 1));
  ASSERT_EQ(test::RunChild(VISTREL_CLI_PATH, {"ilib", "create", self, dir.file("a.txt")}, dir.path().string()).status, 0);
  ASSERT_EQ(test::RunChild(VISTREL_CLI_PATH, {"ilib", "add", self, self}, dir.path().string()).status, 0);
  const Bytes before = ReadBytes(self);
  const auto run = test::RunChild(VISTREL_CLI_PATH, {"ilib", "extract", self, dir.path().string()}, dir.path().string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("it is the archive being extracted"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(self), before);
  EXPECT_EQ(ContentsOf(self).size(), 2u);
  EXPECT_EQ(ReadBytes(dir.file("a.txt")), test::TextBytes(500, 1));
}

// Two processes update different entries of one library at the same moment, several times over.
// Each must end with its update in the library, or refuse with a clear message and leave its
// entry as it was; the library always extracts cleanly.
TEST(IlibCliSafety, TwoUpdatesAtOnceEndWithBothOrAClearRefusal) {
  TempDir dir;
  const std::string logs = dir.path().string();
  const std::string lib = dir.file("lib.iLib");
  std::vector<std::string> create = {"ilib", "create", lib, "--level", "none"};
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) {
    WriteBytes(dir.file(name), test::NoiseBytes(3'000'000, static_cast<unsigned>(name[0])));
    create.push_back(dir.file(name));
  }
  ASSERT_EQ(test::RunChild(VISTREL_CLI_PATH, create, logs).status, 0);
  std::vector<Bytes> expected = ContentsOf(lib);
  int refusals = 0;
  for (unsigned round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const Bytes new_a = test::NoiseBytes(2'000'000 + round * 1000, 100 + round);
    const Bytes new_b = test::NoiseBytes(3'500'000 - round * 1000, 200 + round);
    WriteBytes(dir.file("new_a.bin"), new_a);
    WriteBytes(dir.file("new_b.bin"), new_b);
    const auto first = test::StartChild(VISTREL_CLI_PATH, {"ilib", "update", lib, "a.bin", dir.file("new_a.bin"), "--level", "none"}, logs, "a");
    const auto second = test::StartChild(VISTREL_CLI_PATH, {"ilib", "update", lib, "b.bin", dir.file("new_b.bin"), "--level", "none"}, logs, "b");
    const auto a = test::WaitChild(first);
    const auto b = test::WaitChild(second);
    for (const auto* run : {&a, &b}) {
      if (run->status == 0) continue;
      EXPECT_EQ(run->status, 1);
      const bool clear = run->err.find("changed by another program") != std::string::npos ||
                         run->err.find("being changed by another program") != std::string::npos;
      EXPECT_TRUE(clear) << run->err;
      ++refusals;
    }
    if (a.status == 0) expected[0] = new_a;
    if (b.status == 0) expected[1] = new_b;
    EXPECT_EQ(ContentsOf(lib), expected);  // CRC-checked, and no update lost
  }
  RecordProperty("refusals", refusals);
}

}  // namespace
}  // namespace vistrel
