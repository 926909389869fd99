// Vistrel - picture viewer and organiser.
// vistrel-cli matrix and crypt.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "archive/zlb/zlb_archive.h"
#include "formats/bmp.h"
#include "formats/own/own_test_support.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::TempDir;

// Runs the CLI (arguments without shell metacharacters) with the test's own settings folder;
// returns the exit status.
int RunCli(const TempDir& dir, const std::string& args) {
  // The variables stand in front of the command, so the shell sets them for this one process and
  // the test's own environment stays unchanged.
  const std::string command = "XDG_RUNTIME_DIR=" + dir.path().string() + " VISTREL_CONFIG_HOME=" + dir.file("config") + " " +
                              std::string(VISTREL_CLI_PATH) + " " + args + " >/dev/null 2>" + dir.file("err.txt");
  const int status = std::system(command.c_str());
  // system() returns a wait status, not the exit status. A run ended by a signal gives -1, which
  // matches none of the statuses expected below.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MatrixCli, MatrixFilesAreSavedInTheFormatOfTheOutputName) {
  TempDir dir;
  const std::string text = "clRed,clLime,clBlue\n$FF0000,clWhite,x\nclRed,clLime,clBlue\n";
  test::WriteBytes(dir.file("m.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
  TZLBArchive zlb;
  zlb.CreateArchive(dir.file("m.vsmax"));
  zlb.AddFile(dir.file("m.txt"));
  zlb.CloseArchive();
  ASSERT_EQ(RunCli(dir, "matrix " + dir.file("m.vsmax") + " " + dir.file("m.txt")), 1);  // "x" is no colour
  const std::string good = "clRed,clLime,clBlue\n$FF0000,clWhite,0\nclRed,clLime,clBlue\n";
  test::WriteBytes(dir.file("g.txt"), std::vector<std::uint8_t>(good.begin(), good.end()));
  zlb.CreateArchive(dir.file("g.vsmax"));
  zlb.AddFile(dir.file("g.txt"));
  zlb.CloseArchive();
  ASSERT_EQ(RunCli(dir, "matrix " + dir.file("g.vsmax") + " " + dir.file("g.png")), 0);
  // The last value of each line and the last line give no pixels, so three lines of three values
  // make a 2 x 2 picture. $FF0000 has red in its low byte and is therefore blue, 0x0000FF, at (0,
  // 1).
  const Bitmap seen = test::DecodeWithMagick(dir.file("g.png"), 2, 2);
  EXPECT_EQ(seen.pixelRgb(0, 0), 0xFF0000u);
  EXPECT_EQ(seen.pixelRgb(1, 0), 0x00FF00u);
  EXPECT_EQ(seen.pixelRgb(0, 1), 0x0000FFu);
  EXPECT_EQ(seen.pixelRgb(1, 1), 0xFFFFFFu);
  EXPECT_EQ(RunCli(dir, "matrix " + dir.file("missing.vsmax") + " " + dir.file("x.png")), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.png")));
  // A missing output name is a usage error, status 2, while a file that cannot be loaded gives 1.
  EXPECT_EQ(RunCli(dir, "matrix " + dir.file("g.vsmax")), 2);
}

TEST(MatrixCli, CryptTwiceWithOneKeyGivesThePictureBack) {
  TempDir dir;
  Bitmap picture(13, 5, PixelFormat::k24);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) {
      std::uint8_t* p = picture.row(y) + 3 * x;
      // The largest values are 12 * 19 = 228, 4 * 40 = 160 and 12 + 4 = 16, so no byte wraps and
      // no two pixels are alike.
      p[0] = static_cast<std::uint8_t>(x * 19), p[1] = static_cast<std::uint8_t>(y * 40), p[2] = static_cast<std::uint8_t>(x + y);
    }
  test::WriteBytes(dir.file("in.bmp"), WriteBmp(picture));
  // The quotes are for the shell: they keep the blank inside one argument and let the empty key
  // arrive as an argument at all.
  for (const std::string key : {"'open sesame'", "''"}) {
    ASSERT_EQ(RunCli(dir, "crypt " + dir.file("in.bmp") + " " + dir.file("enc.bmp") + " --key " + key), 0);
    const Bitmap encrypted = ReadBmp(test::ReadBytes(dir.file("enc.bmp")));
    // Converting to 24 bits first makes the pixels differ, not merely the format.
    EXPECT_NE(encrypted.toRgb24(), picture);
    // Same characters in another order: the same seed.
    const std::string reordered = key == "''" ? key : "'emase sepno'";
    ASSERT_EQ(RunCli(dir, "crypt " + dir.file("enc.bmp") + " " + dir.file("dec.png") + " --key " + reordered), 0);
    EXPECT_EQ(test::FirstDifference(test::DecodeWithMagick(dir.file("dec.png"), 13, 5), picture), "") << key;
  }
  // Even the empty key has to be given: without --key the command is a usage error.
  EXPECT_EQ(RunCli(dir, "crypt " + dir.file("in.bmp") + " " + dir.file("x.bmp")), 2);
  EXPECT_EQ(RunCli(dir, "crypt " + dir.file("none.bmp") + " " + dir.file("x.bmp") + " --key a"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.bmp")));
}

}  // namespace
}  // namespace vistrel
