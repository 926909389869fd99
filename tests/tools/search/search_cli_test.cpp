// Vistrel - picture viewer and organiser.
// vistrel-cli search: found names, copies, criteria syntax and exit statuses, under LC_ALL=C too.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"
#include "tools/cli_runner.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

// Runs the search command of the command-line program as a user would, then checks its output, its
// exit status and the files it leaves behind. Each test builds a small tree in its own temporary
// folder and calls the program one or more times on it. Later calls in a test see the files that
// earlier ones copied or moved, so the order of the calls matters there.
class SearchCliTest : public ::testing::Test {
 protected:
  // Creates missing parent folders and returns the full path, which can be compared directly with
  // a printed line. The single byte is no real picture; the search goes by names alone.
  std::string Touch(const std::string& relative) {
    const fs::path p = dir.path() / relative;
    fs::create_directories(p.parent_path());
    test::WriteBytes(p.string(), {1});
    return p.string();
  }
  test::CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), "search");
    return RunCli(args, dir.path().string());
  }
  test::TempDir dir;
};

TEST_F(SearchCliTest, PrintsFoundFilesFolderByFolderInNameOrder) {
  const std::string pics = dir.file("pics");
  const std::string black = Touch("pics/Black Cat.jpg");
  const std::string a = Touch("pics/a cat.PNG");
  Touch("pics/cat.txt");
  const std::string sub = Touch("pics/sub/cat.png");
  const char* saved = std::getenv("LC_ALL");
  // Copied before the loop changes the variable, since the pointer from getenv may no longer hold
  // the old value afterwards.
  const std::string saved_value = saved ? saved : "";
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    ::setenv("LC_ALL", locale, 1);
    auto r = Run({"--dir", pics, "--criterion", "cat|contains|Filename"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Order ignores case: by bytes, "Black" would come before "a cat". cat.txt meets the criterion
    // but lacks an image extension. A folder's own files come before those of its subfolders, as
    // the tree run shows.
    EXPECT_EQ(r.out, a + "\n" + black + "\n");
    r = Run({"--tree", pics, "--criterion", "cat|contains|Filename"});
    EXPECT_EQ(r.out, a + "\n" + black + "\n" + sub + "\n");
    // --case applies to the phrase, not to the name of the part: "filename" is still understood.
    r = Run({"--tree", pics, "--criterion", "Cat|contains|filename", "--case"});
    EXPECT_EQ(r.out, black + "\n");
    r = Run({"--tree", pics, "--criterion", ".png|match|Extension", "--criterion", "a c|contains|Full Filename"});
    // The repeated file appears twice in a row, so the criteria are tried file by file and not one
    // whole pass after another.
    EXPECT_EQ(r.out, a + "\n" + a + "\n" + sub + "\n");  // once for each criterion it meets
  }
  // The variable belongs to the whole test process, so later tests must find it as it was,
  // including not set at all.
  if (saved) ::setenv("LC_ALL", saved_value.c_str(), 1);
  else ::unsetenv("LC_ALL");
}

TEST_F(SearchCliTest, CopiesAndMovesIntoPhraseFolders) {
  const std::string cat = Touch("pics/cat.jpg");
  const std::string bar = Touch("pics/a|b.jpg");
  auto r = Run({"--dir", dir.file("pics"), "--criterion", "cat|contains|Filename", "--copy-to", dir.file("out"), "--sub"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // --sub adds a folder named after the phrase in upper case, here CAT for "cat".
  EXPECT_TRUE(fs::exists(dir.path() / "out/CAT/cat.jpg"));
  // The phrase itself contains the separator. The last two fields have to be split off from the
  // right, which leaves "a|b" as the phrase.
  r = Run({"--dir", dir.file("pics"), "--criterion", "a|b|contains|Filename", "--move-to", dir.file("out")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.path() / "out/a|b.jpg"));
  EXPECT_FALSE(fs::exists(bar));
  // The earlier copy left its source in place, and the move took only the file that matched.
  EXPECT_TRUE(fs::exists(cat));
  // A second copy replaces the first and says so.
  r = Run({"--dir", dir.file("pics"), "--criterion", "cat|contains|Filename", "--copy-to", dir.file("out"), "--sub"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("out/CAT/cat.jpg: replaced"), std::string::npos) << r.err;
}

TEST_F(SearchCliTest, ExitStatuses) {
  Touch("pics/cat.jpg");
  // An ordinary file with this name makes it impossible to use the same path as a target folder
  // below.
  Touch("blocked");
  const std::string pics = dir.file("pics");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 2 stands for a wrong command line: missing, unknown or conflicting arguments, or --sub
  // without a target. Status 1 means the arguments were fine but the work failed, and finding
  // nothing is still a success with 0.
  const Case cases[] = {
      {{}, 2},
      {{"--dir", pics}, 2},
      {{"--criterion", "cat|contains|Filename"}, 2},
      {{"--dir", pics, "--criterion", "cat|has|Filename"}, 2},
      {{"--dir", pics, "--criterion", "cat|contains|Name"}, 2},
      {{"--dir", pics, "--criterion", "cat"}, 2},
      {{"--dir", pics, "--tree", pics, "--criterion", "cat|contains|Filename"}, 2},
      {{"--dir", pics, "--criterion", "cat|contains|Filename", "--sub"}, 2},
      {{"--dir", pics, "--criterion", "cat|contains|Filename", "--copy-to", "a", "--move-to", "b"}, 2},
      {{"--dir", dir.file("missing"), "--criterion", "cat|contains|Filename"}, 1},
      {{"--dir", pics, "--criterion", "cat|contains|Filename", "--copy-to", dir.file("blocked")}, 1},
      {{"--dir", pics, "--criterion", "dog|match|Filename"}, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(Run(c.args).status, c.status);
  }
}

}  // namespace
}  // namespace vistrel
