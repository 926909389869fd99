// Vistrel - picture viewer and organiser.
// vistrel-cli's exit statuses as a table (0 success, 1 failed operation, 2 usage error), the
// reader's notices on standard error, no output after a failed read, containers described by
// kind and entries, and no Qt chatter even without XDG_RUNTIME_DIR.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::DataPath;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(tmp());
    test::WriteBytes(file("rgba.png"), test::ReadBytes(DataPath("png/rgba8.png")));
    test::WriteBytes(file("picture.tga"), test::ReadBytes(DataPath("bmp/tga2_rgb.tga")));
    test::WriteBytes(file("damaged.tif"), test::ReadBytes(DataPath("own/lzw_damaged_rows.tif")));
    test::WriteBytes(file("float.tif"), test::ReadBytes(DataPath("own/float32.tif")));
    test::WriteBytes(file("deflate.tif"), test::ReadBytes(DataPath("own/rgb_deflate.tif")));  // read through libtiff
    test::WriteBytes(file("existing.bmp"), {'k', 'e', 'e', 'p'});
  }

  std::string file(const std::string& name) const { return dir.file(name); }
  std::string tmp() const { return dir.file("tmp"); }

  // Arguments hold no shell metacharacters (the folder is mkdtemp's). XDG_RUNTIME_DIR is unset and
  // the temporary folder is the test's own, so nothing the program leaves there goes unseen.
  CliRun Cli(const std::string& args, const std::string& environment = "") const {
    const std::string command = "env -u XDG_RUNTIME_DIR TMPDIR=" + tmp() + " " + environment + " " + VISTREL_CLI_PATH + " " + args + " >" +
                                file("out.txt") + " 2>" + file("err.txt");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(file("out.txt")), ReadText(file("err.txt"))};
  }

  test::TempDir dir;
};

TEST_F(CliTest, StatusesNoticesAndOutputs) {
  ASSERT_EQ(Cli("ilib create " + file("lib.iLib") + " " + file("rgba.png") + " " + file("picture.tga")).status, 0);
  struct Case {
    std::string args;
    int status;
    std::string out;   // stdout must contain it
    std::string err;   // stderr must contain it ("" : stderr is empty)
  };
  const std::string damaged = file("damaged.tif");
  const std::vector<Case> cases = {
      {"--help", 0, "exit status:\n  0  success", ""},
      {"convert --help", 0, "2  a usage error", ""},
      {"", 2, "", "usage: vistrel-cli COMMAND"},
      {"frobnicate", 2, "", "unknown command 'frobnicate'"},
      {"info", 2, "", "usage: vistrel-cli info FILE"},
      {"convert " + file("rgba.png"), 2, "", "usage: vistrel-cli convert"},
      {"convert " + file("lib.iLib") + " " + file("x.bmp") + " --entry first", 2, "", "--entry needs an index"},
      {"info " + file("rgba.png") + " --entry 0", 2, "", "--entry needs an image library"},
      {"convert " + file("lib.iLib") + " " + file("x.bmp"), 2, "", "name one with --entry N"},
      {"convert " + file("rgba.png") + " " + file("x.xyz"), 2, "", "File Extension can not be saved"},
      {"info " + file("missing.png"), 1, "", file("missing.png") + ": "},
      // A TIFF whose LZW strips give too few rows: the reader's notice, nothing written, an
      // existing file left as it was.
      {"info " + damaged, 1, "", "vistrel-cli: " + damaged + ": Picture reading failed!"},
      {"convert " + damaged + " " + file("new.bmp"), 1, "", "Picture reading failed!"},
      {"convert " + damaged + " " + file("existing.bmp"), 1, "", "Picture reading failed!"},
      {"transform " + damaged + " " + file("new.bmp") + " --invert", 1, "", "Picture reading failed!"},
      {"resize " + damaged + " " + file("new.bmp") + " 4 4", 1, "", "Picture reading failed!"},
      {"convert " + file("float.tif") + " " + file("new.bmp"), 1, "", "TIFF: floating-point samples cannot be shown"},
      {"convert " + file("rgba.png") + " " + file("good.bmp"), 0, "", ""},
      // Containers: kind and entries; one entry's name, kind and size; entries the viewer does not show.
      {"info " + file("lib.iLib"), 0, "type: Image Library\nkind: library\nentries: 2\n", ""},
      {"info " + file("lib.iLib") + " --entry 0", 0, "name: rgba.png\nkind: png\nwidth: 4\nheight: 2\nbytes: ", ""},
      {"info " + file("lib.iLib") + " --entry 1", 0, "name: picture.tga\nkind: none\nbytes: ", ""},
      {"convert " + file("lib.iLib") + " " + file("new.bmp") + " --entry 1", 1, "", "not a picture the viewer shows"},
      {"convert " + file("lib.iLib") + " " + file("entry.bmp") + " --entry 0", 0, "", ""},
      {"info " + file("lib.iLib") + " --entry 2", 1, "", "There is no entry 2"},
      {"info " + DataPath("archive/comic_pages.cbz"), 0, "kind: comic\nentries: 4\n", ""},
      {"info " + DataPath("archive/comic_pages.cbz") + " --entry 2", 0, "name: pages/001.JPG\nkind: jpeg\n", ""},
      {"info " + DataPath("archive/comic_pages.cbz") + " --entry 1", 0, "name: notes.txt\nkind: none\nbytes: 19\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(file("new.bmp")));
  EXPECT_FALSE(std::filesystem::exists(file("x.bmp")));
  EXPECT_EQ(test::ReadBytes(file("existing.bmp")), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(std::filesystem::exists(file("good.bmp")));
  EXPECT_TRUE(std::filesystem::exists(file("entry.bmp")));
  // Qt made no runtime folder and the program left nothing behind.
  EXPECT_TRUE(std::filesystem::is_empty(tmp()));
}

// --sandbox decodes in the confined decoder process: the same files written, the same notices
// and failures, and nothing written when the decoder cannot be had.
TEST_F(CliTest, SandboxConvertsAsTheProcessItselfDoes) {
  test::WriteBytes(file("broken.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
  for (const char* in : {"rgba.png", "picture.tga", "deflate.tif", "damaged.tif", "float.tif", "broken.png"}) {
    SCOPED_TRACE(in);
    const CliRun plain = Cli(std::string("convert ") + file(in) + " " + file("plain.bmp"));
    const CliRun confined = Cli(std::string("convert --sandbox ") + file(in) + " " + file("confined.bmp"));
    EXPECT_EQ(confined.status, plain.status);
    EXPECT_EQ(confined.err, plain.err);
    EXPECT_EQ(std::filesystem::exists(file("confined.bmp")), std::filesystem::exists(file("plain.bmp")));
    if (std::filesystem::exists(file("plain.bmp"))) {
      EXPECT_EQ(test::ReadBytes(file("confined.bmp")), test::ReadBytes(file("plain.bmp")));
    }
    std::filesystem::remove(file("plain.bmp"));
    std::filesystem::remove(file("confined.bmp"));
  }
  const CliRun last = Cli("convert " + file("rgba.png") + " " + file("last.bmp") + " --sandbox");  // anywhere after the command
  EXPECT_EQ(last.status, 0) << last.err;
  const CliRun without = Cli("convert --sandbox " + file("rgba.png") + " " + file("new.bmp"), "VISTREL_DECODER=" + file("no-such-decoder"));
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.err.find("vistrel-cli: --sandbox: The picture could not be decoded safely: the decoder cannot be started"), std::string::npos)
      << without.err;
  EXPECT_FALSE(std::filesystem::exists(file("new.bmp")));
}

}  // namespace
}  // namespace vistrel
