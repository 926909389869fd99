// Vistrel - picture viewer and organiser.
// vistrel-cli info and convert on metafiles and DXF drawings; the PNG results are read by libpng.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/png.h"
#include "formats/vector/vector_test_support.h"
#include "support/temp_dir.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

using test::CountColour;
using test::HexRgb;
using test::Rgb;

// Reads the file line by line without the newline characters, so a trailing newline adds no empty
// last element. A file that cannot be opened gives an empty vector rather than an error.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct CliRun {
  int exit_code;
  std::vector<std::string> out;
};

// Runs the CLI through the shell with stdout sent to a file in the test's own folder and stderr
// dropped. The arguments go into the command as they are, so callers pass paths through Quote().
// Each run in the same folder overwrites stdout.txt, which is why the lines are read before
// returning.
CliRun RunCli(const test::TempDir& dir, const std::string& arguments) {
  const std::string out = dir.file("stdout.txt");
  const std::string command = "XDG_RUNTIME_DIR='" + dir.path().string() + "' '" + VISTREL_CLI_PATH + "' " +
                              arguments + " > '" + out + "' 2>/dev/null";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit with 1 arrives as 256
  // and WEXITSTATUS turns it back into 1. Anything but a normal exit becomes -1, which no
  // expectation here accepts.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadLines(out)};
}

std::string Quote(const std::string& path) { return "'" + path + "'"; }

TEST(VectorCli, InfoReportsTypeKindAndSize) {
  test::TempDir dir;
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"emf_shapes.emf", {"type: Windows Enhanced Metafile", "kind: metafile", "width: 200", "height: 100"}},
      {"wmf_plain.wmf", {"type: Windows Metafile", "kind: metafile", "width: 400", "height: 200"}},
      {"dxf_layers.dxf", {"type: AutoCAD", "kind: dxf", "width: 200", "height: 100"}},
  };
  for (const Case& c : cases) {
    const CliRun run = RunCli(dir, "info " + Quote(test::DataPath(std::string("vector/") + c.file)));
    EXPECT_EQ(run.exit_code, 0) << c.file;
    // Comparing the whole vector fixes the order of the lines too, and an extra line fails as
    // well.
    EXPECT_EQ(run.out, c.lines) << c.file;
  }
  EXPECT_EQ(RunCli(dir, "info " + Quote(test::DataPath("vector/dxf_no_section.dxf"))).exit_code, 1);
}

TEST(VectorCli, ConvertsDrawingsToRasterFiles) {
  test::TempDir dir;
  const std::string emf_png = dir.file("shapes.png");
  ASSERT_EQ(RunCli(dir, "convert " + Quote(test::DataPath("vector/emf_shapes.emf")) + " " + Quote(emf_png)).exit_code, 0);
  const Bitmap shapes = DecodePng(ReadFileBytes(emf_png));
  ASSERT_EQ(shapes.width(), 200);
  ASSERT_EQ(shapes.height(), 100);
  EXPECT_EQ(HexRgb(shapes.pixelRgb(50, 35)), HexRgb(Rgb(255, 0, 0)));
  EXPECT_EQ(HexRgb(shapes.pixelRgb(150, 50)), HexRgb(Rgb(0, 0, 255)));

  const std::string dxf_png = dir.file("layers.png");
  ASSERT_EQ(RunCli(dir, "convert " + Quote(test::DataPath("vector/dxf_layers.dxf")) + " " + Quote(dxf_png)).exit_code, 0);
  const Bitmap layers = DecodePng(ReadFileBytes(dxf_png));
  ASSERT_EQ(layers.width(), 200);
  // The upper bounds are exclusive, so this looks at column 100 in rows 49, 50 and 51. One red
  // pixel is enough, which leaves room for the row the line is rounded to.
  EXPECT_GT(CountColour(layers, 100, 49, 101, 52, Rgb(255, 0, 0)), 0);  // the red line on WALLS
}

// Goes from EMF to PNG, then to each metafile format and back to PNG. The first PNG is the
// reference, so only the trip through the written metafile can change pixels.
TEST(VectorCli, RasterPicturesConvertToMetafilesThatPlayBack) {
  test::TempDir dir;
  const std::string source = dir.file("source.png");
  ASSERT_EQ(RunCli(dir, "convert " + Quote(test::DataPath("vector/emf_shapes.emf")) + " " + Quote(source)).exit_code, 0);
  for (const char* ext : {".wmf", ".emf"}) {
    const std::string metafile = dir.file(std::string("again") + ext);
    const std::string back = dir.file(std::string("back") + ext + ".png");
    ASSERT_EQ(RunCli(dir, "convert " + Quote(source) + " " + Quote(metafile)).exit_code, 0) << ext;
    // The kind is the second line of the info output. at() throws if there are fewer lines, so a
    // failed run fails the test instead of reading past the end.
    EXPECT_EQ(RunCli(dir, "info " + Quote(metafile)).out.at(1), "kind: metafile") << ext;
    ASSERT_EQ(RunCli(dir, "convert " + Quote(metafile) + " " + Quote(back)).exit_code, 0) << ext;
    EXPECT_EQ(DecodePng(ReadFileBytes(back)), DecodePng(ReadFileBytes(source))) << ext;
  }
}

}  // namespace
}  // namespace vistrel
