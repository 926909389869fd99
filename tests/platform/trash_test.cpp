// Vistrel - picture viewer and organiser.
// RecycleFile against temporary home and data folders: the file goes to the freedesktop trash,
// and where no trash can be made the file stays put (Qt 6.4 would report success and move it
// into "files" of the current folder).
#include "platform/trash.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_home_ = Env("HOME");
    saved_data_ = Env("XDG_DATA_HOME");
    saved_cwd_ = fs::current_path();
    fs::create_directories(dir.path() / "home");
    fs::create_directories(dir.path() / "work");
    // The files and the home share one file system, so the home trash is the one to use.
    ::setenv("HOME", (dir.path() / "home").c_str(), 1);
    fs::current_path(dir.path() / "work");
  }
  void TearDown() override {
    Restore("HOME", saved_home_);
    Restore("XDG_DATA_HOME", saved_data_);
    fs::current_path(saved_cwd_);
  }
  static std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  QString File(const char* name) {
    const fs::path p = dir.path() / name;
    test::WriteBytes(p.string(), {1, 2, 3});
    return QString::fromStdString(p.string());
  }

  test::TempDir dir;
  std::optional<std::string> saved_home_, saved_data_;
  fs::path saved_cwd_;
};

TEST_F(TrashTest, MovesTheFileIntoTheTrashWithItsInformation) {
  ::setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
  const QString file = File("dup.jpg");
  ASSERT_TRUE(RecycleFile(file));
  EXPECT_FALSE(fs::exists(file.toStdString()));
  EXPECT_EQ(HomeTrashFolder().toStdString(), (dir.path() / "data/Trash").string());
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "data/Trash/files/dup.jpg"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "data/Trash/info/dup.jpg.trashinfo"));
  EXPECT_FALSE(RecycleFile(file));  // gone already
}

TEST_F(TrashTest, LeavesTheFileWhereItIsWhenNoTrashCanBeMade) {
  // Each data folder makes some part of the trash impossible (as root, only a file in the way
  // stops a folder from being made).
  test::WriteBytes((dir.path() / "plain-file").string(), {0});
  fs::create_directories(dir.path() / "trash-is-file");
  test::WriteBytes((dir.path() / "trash-is-file/Trash").string(), {0});
  fs::create_directories(dir.path() / "files-is-file/Trash");
  test::WriteBytes((dir.path() / "files-is-file/Trash/files").string(), {0});
  fs::create_directories(dir.path() / "info-is-file/Trash/files");
  test::WriteBytes((dir.path() / "info-is-file/Trash/info").string(), {0});
  for (const char* data : {"plain-file", "trash-is-file", "files-is-file", "info-is-file"}) {
    SCOPED_TRACE(data);
    ::setenv("XDG_DATA_HOME", (dir.path() / data).c_str(), 1);
    const QString file = File("keep.jpg");
    EXPECT_FALSE(RecycleFile(file));
    EXPECT_TRUE(fs::is_regular_file(file.toStdString()));
    // Nothing landed in the current folder either.
    EXPECT_TRUE(fs::is_empty(dir.path() / "work"));
  }
}

}  // namespace
}  // namespace vistrel
