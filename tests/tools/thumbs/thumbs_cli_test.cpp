// Vistrel - picture viewer and organiser.
// vistrel-cli thumbs: defaults, options, what it prints and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "support/temp_dir.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

// The status stays -1 when the program could not be started through the pipe or did not exit
// normally, so it cannot be mistaken for an exit code.
struct CliResult {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the program through the shell. Standard output comes back through the pipe and standard
// error goes to a file in the test's folder, which keeps the two apart; each call overwrites that
// file. The arguments are pasted in as they are, so paths in them need Q().
CliResult RunCli(const std::string& arguments, const test::TempDir& dir) {
  const std::string err_file = dir.file("stderr.txt");
  const std::string command = std::string("'") + VISTREL_CLI_PATH + "' " + arguments + " 2>'" + err_file + "'";
  CliResult r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // Closing the pipe waits for the program to end, so this has to come before the error file is
  // read.
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto err = test::ReadBytes(err_file);
  r.err.assign(err.begin(), err.end());
  return r;
}

// Quotes a path for the shell, so that spaces and the like stay literal. A path that itself holds
// a single quote would end the quoting early.
std::string Q(const std::string& path) { return "'" + path + "'"; }

Bitmap Filled(int w, int h, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row(y)[3 * x] = blue, b.row(y)[3 * x + 1] = green, b.row(y)[3 * x + 2] = red;
  return b;
}

class ThumbsCli : public ::testing::Test {
 protected:
  // The two good pictures share the stem a, so their thumbnails clash whenever both are given.
  // Their shapes differ, 640 x 480 against 30 x 60, so the size of the result shows whose
  // thumbnail it is. The file bad.png holds two bytes that are no picture.
  void SetUp() override {
    a = dir.file("a.jpg");
    test::WriteBytes(a, EncodeJpeg(Filled(640, 480, 20, 120, 220)));
    b = dir.file("a.bmp");
    test::WriteBytes(b, WriteBmp(Filled(30, 60, 200, 10, 10)));
    bad = dir.file("bad.png");
    test::WriteBytes(bad, {'n', 'o'});
  }
  test::TempDir dir;
  std::string a, b, bad;
};

TEST_F(ThumbsCli, DefaultsGiveFittedJpegWithThePrefix) {
  const CliResult r = RunCli("thumbs --out " + Q(dir.file("out")) + " " + Q(a), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "written " + dir.file("out/tn_a.jpg") + "\n");
  const Bitmap t = DecodeJpeg(ReadFileBytes(dir.file("out/tn_a.jpg")));
  // 480 * 150 / 640 is 112.5, cut to 112.
  EXPECT_EQ(std::pair(t.width(), t.height()), std::pair(150, 112));
}

TEST_F(ThumbsCli, ReportsReplacedAndSkippedFilesAndFailsForASkip) {
  const std::string out = dir.file("out");
  std::filesystem::create_directories(out);
  test::WriteBytes(out + "/tn_bad.bmp", {'k'});
  // The unreadable file stands between the two good ones, so the second good one shows that the
  // run goes on after a skip.
  const CliResult r =
      RunCli("thumbs --out " + Q(out) + " --type bmp --style 2 " + Q(a) + " " + Q(bad) + " " + Q(b), dir);
  // One skipped file is enough for status 1, even though both other thumbnails were written.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "written " + out + "/tn_a.bmp\nreplaced " + out + "/tn_a.bmp (the thumbnail of " + a + ")\n");
  EXPECT_NE(r.err.find("vistrel-cli: " + bad + ": "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; skipped"), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadBytes(out + "/tn_bad.bmp"), std::vector<std::uint8_t>{'k'});  // untouched
  const Bitmap t = ReadBmp(ReadFileBytes(out + "/tn_a.bmp"));
  // 30 x 60 fitted into 150 x 150 is 75 x 150; the first file would have left 150 x 112.
  EXPECT_EQ(std::pair(t.width(), t.height()), std::pair(75, 150));  // the second file's thumbnail
  // Written again: now the file existed before the run.
  const CliResult again = RunCli("thumbs --out " + Q(out) + " --type bmp " + Q(b), dir);
  EXPECT_EQ(again.status, 0);
  // No earlier file is named this time, because the clash is with a file from before this run.
  EXPECT_EQ(again.out, "replaced " + out + "/tn_a.bmp\n");
}

TEST_F(ThumbsCli, OptionsSetTypeSizePrefixStyleAndColour) {
  const std::string out = dir.file("o");
  CliResult r = RunCli("thumbs --out " + Q(out) + " --type gif --exact --width 40 --height 30 --prefix x_ " + Q(a), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto gif = ReadFileBytes(out + "/x_a.gif");
  // The checks below read bytes up to index 9.
  ASSERT_GE(gif.size(), 10u);
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 4), "GIF8");
  // A GIF header keeps its width at byte 6 and its height at byte 8, low byte first.
  EXPECT_EQ(gif[6] | gif[7] << 8, 40);
  EXPECT_EQ(gif[8] | gif[9] << 8, 30);

  r = RunCli("thumbs --out " + Q(out) + " --type bmp --style 3 --color 0x0000FF --threads 1 " + Q(b), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const Bitmap framed = ReadBmp(ReadFileBytes(out + "/tn_a.bmp"));
  EXPECT_EQ(framed.pixelRgb(0, 0), 0xFF0000u);  // 0x00BBGGRR 0x0000FF is red
  // This point lies inside the frame of the 75 x 150 thumbnail, where the picture is drawn again:
  // blue 200, green 10, red 10 read as 0x0A0AC8.
  EXPECT_EQ(framed.pixelRgb(30, 70), 0x0A0AC8u);
}

// Bad arguments give status 2, unlike the 1 of a run that went wrong. Several cases sit just past
// a limit: style 12 follows the last style, 11, and 0x1000000 is one more than 24 bits can hold.
TEST_F(ThumbsCli, RefusesBadArguments) {
  const std::string out = Q(dir.file("u"));
  for (const std::string& args :
       {"thumbs " + Q(a), "thumbs --out " + out, "thumbs --out " + out + " --style 12 " + Q(a),
        "thumbs --out " + out + " --style x " + Q(a), "thumbs --out " + out + " --type png " + Q(a),
        "thumbs --out " + out + " --width 0 " + Q(a), "thumbs --out " + out + " --height -4 " + Q(a),
        "thumbs --out " + out + " --color 0x1000000 " + Q(a), "thumbs --out " + out + " --color red " + Q(a),
        "thumbs --out " + out + " --bogus " + Q(a), "thumbs --out " + out + " --width 100000 --height 100000 " + Q(a)}) {
    const CliResult r = RunCli(args, dir);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_TRUE(r.out.empty()) << args;
  }
  // The refusal comes before anything touches the disk, so the output folder was not even created.
  EXPECT_FALSE(std::filesystem::exists(dir.file("u")));
}

TEST_F(ThumbsCli, AnUnwritableFolderFailsTheRun) {
  // A plain file stands where the parent folder would have to be, so file/sub cannot be made.
  test::WriteBytes(dir.file("file"), {'x'});
  const CliResult r = RunCli("thumbs --out " + Q(dir.file("file/sub")) + " " + Q(a) + " " + Q(b), dir);
  EXPECT_EQ(r.status, 1);
  // The first picture already stops the run, so nothing is reported as written for either.
  EXPECT_TRUE(r.out.empty());
  EXPECT_NE(r.err.find("Cannot create folder"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vistrel
