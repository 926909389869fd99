// Vistrel - picture viewer and organiser.
// vistrel-cli transform and resize, checked against pictures ImageMagick made from the same input.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "formats/png.h"
#include "formats/transform/resample.h"
#include "support/temp_dir.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

// Runs the command-line program as a child process and judges it by its exit code and the PNG file
// it writes. Each test builds one argument string, with paths quoted for the shell, and reads the
// output back from a temporary directory. Transforms are compared with stored pictures, resizes
// with a direct call of the resampler.
int RunCli(const std::string& arguments) {
  const std::string command = std::string("'") + VISTREL_CLI_PATH + "' " + arguments + " 2>/dev/null";
  // std::system returns a wait status, not the exit code itself. A shell that did not exit
  // normally gives -1, which no test expects.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps spaces and shell characters literal; the path must not hold a single quote itself.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

Bitmap ReadPng(const std::string& path) { return DecodePng(ReadFileBytes(path)); }

TEST(CliTransform, MatchesImageMagickOnAnEvenPicture) {
  test::TempDir dir;
  const std::string input = test::DataPath("transform/plasma_6x4.png");
  struct Case {
    const char* option;
    const char* expected;
  };
  // ImageMagick calls the left-to-right mirror "flop" and the top-to-bottom one "flip".
  const Case cases[] = {
      {"--rotate 90", "rotate90"}, {"--rotate 180", "rotate180"}, {"--rotate 270", "rotate270"},
      {"--flip-h", "flop"},        {"--flip-v", "flip"},          {"--invert", "negate"},
  };
  for (const Case& c : cases) {
    const std::string out = dir.file(std::string(c.expected) + ".png");
    ASSERT_EQ(RunCli("transform " + Quote(input) + " " + Quote(out) + " " + c.option), 0) << c.option;
    const Bitmap expected = ReadPng(test::DataPath(std::string("transform/plasma_6x4_") + c.expected + ".png"));
    EXPECT_EQ(ReadPng(out), expected) << c.option;
  }
}

TEST(CliTransform, RefusesBadArguments) {
  test::TempDir dir;
  const std::string input = Quote(test::DataPath("transform/plasma_6x4.png"));
  const std::string out = Quote(dir.file("out.png"));
  EXPECT_EQ(RunCli("transform " + input + " " + out + " --rotate 45"), 2);
  EXPECT_EQ(RunCli("transform " + input + " " + out), 2);
  EXPECT_EQ(RunCli("transform " + input + " " + out + " --flip-h --invert"), 2);
  // These arguments are well formed and only the input is missing, so the code is 1, not 2.
  EXPECT_EQ(RunCli("transform " + Quote(dir.file("missing.png")) + " " + out + " --invert"), 1);
  EXPECT_EQ(RunCli("resize " + input + " " + out + " 0 5"), 2);
  EXPECT_EQ(RunCli("resize " + input + " " + out + " 3 2 --filter Nearest"), 2);
}

TEST(CliResize, ResamplesWithTheNamedFilterAndMitchellByDefault) {
  test::TempDir dir;
  const std::string input = test::DataPath("transform/plasma_6x4.png");
  const Bitmap source = ReadPng(input);
  struct Case {
    const char* option;
    ResampleFilter filter;
    int w, h;
  };
  for (const Case& c : {Case{"", ResampleFilter::Mitchell, 11, 7}, Case{"--filter BoxFilter", ResampleFilter::Box, 3, 2},
                        Case{"--filter Lanczos3Filter", ResampleFilter::Lanczos3, 1, 9}}) {
    const std::string out = dir.file("resized.png");
    ASSERT_EQ(RunCli("resize " + Quote(input) + " " + Quote(out) + " " + std::to_string(c.w) + " " +
                     std::to_string(c.h) + " " + c.option),
              0)
        << c.option;
    Bitmap expected;
    // The resampler's own output is the reference here, so this checks the option handling and the
    // file round trip, not the filter arithmetic.
    ResampleBitmap(source, expected, c.w, c.h, c.filter, 3.0f, 1);
    EXPECT_EQ(ReadPng(out), expected) << c.option;
  }
}

}  // namespace
}  // namespace vistrel
