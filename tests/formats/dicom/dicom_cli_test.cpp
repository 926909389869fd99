// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/dicom/dicom_test_util.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// Runs the real vistrel-cli through the shell and checks its exit status, standard output and
// standard error as a user would see them. Both runners redirect the two streams to files in a
// temporary folder and return them as lines in this struct. The table of cases covers the dicom
// listing, and the later tests cover info and convert, including a frame that does not exist and
// damaged compressed files. Error lines are expected to start with the program name and the file's
// path.
struct CliRun {
  int exit_code;
  std::vector<std::string> out;
  std::vector<std::string> err;
};

CliRun RunDicomCommand(const std::string& file) {
  test::TempDir dir;
  const std::string out = dir.file("out.txt");
  const std::string err = dir.file("err.txt");
  // A private runtime folder keeps Qt's start-up notice about a missing one off standard error.
  const std::string command = "XDG_RUNTIME_DIR='" + dir.path().string() + "' '" + VISTREL_CLI_PATH + "' dicom '" +
                              file + "' > '" + out + "' 2> '" + err + "'";
  // The value is a wait status and not an exit code, so it has to be taken apart with the wait
  // macros.
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  return {WEXITSTATUS(status), test::ReadLines(out), test::ReadLines(err)};
}

// Listing and error are independent: the file with 12 bits allocated must print its listing and
// still end with an error and status 1.
struct CliCase {
  const char* file;
  int exit_code;
  const char* listing;  // expected stdout; null: nothing
  std::string error;    // expected stderr message after "vistrel-cli: <path>: "; empty: none
};

class DicomCli : public ::testing::TestWithParam<CliCase> {};

TEST_P(DicomCli, ListsAndExits) {
  const CliCase& c = GetParam();
  const std::string path = test::DicomData(c.file);
  const CliRun run = RunDicomCommand(path);
  EXPECT_EQ(run.exit_code, c.exit_code);
  // A null listing demands empty output, not merely skips the comparison.
  EXPECT_EQ(run.out, c.listing ? test::ReadLines(test::DicomData(c.listing)) : std::vector<std::string>{});
  if (c.error.empty())
    EXPECT_TRUE(run.err.empty());
  else
    EXPECT_EQ(run.err, (std::vector<std::string>{"vistrel-cli: " + path + ": " + c.error}));
}

// Cases are named by index because test names may hold only letters, digits and underscores, and
// the file names contain dots and slashes.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DicomCli,
    ::testing::Values(CliCase{"preamble_8bit.dicom", 0, "expected/preamble_8bit.listing.txt", ""},
                      CliCase{"range_16bit.dicom", 0, "expected/range_16bit.listing.txt", ""},
                      CliCase{"uniform_16bit.dicom", 0, "expected/uniform_16bit.listing.txt", ""},
                      CliCase{"must_fail/bits_allocated_12.dicom", 1, "must_fail/bits_allocated_12.listing.txt",
                              "Unsupported bits allocated: 12"},
                      CliCase{"must_fail/group0018_start.dicom", 1, nullptr, "Not a DICOM file"}),
    [](const ::testing::TestParamInfo<CliCase>& p) { return std::to_string(p.index); });

TEST(DicomCli, MissingFileNamesThePath) {
  const std::string path = test::DicomData("must_fail/absent.dicom");
  const CliRun run = RunDicomCommand(path);
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.err.size(), 1u);
  // Only the start of the line is compared, so the reason that follows is free to vary. Searching
  // backwards from position 0 can match nowhere but there.
  EXPECT_EQ(run.err[0].rfind("vistrel-cli: " + path + ": ", 0), 0u) << run.err[0];
}

// vistrel-cli with any arguments (each quoted), in a private runtime folder.
CliRun RunCli(const std::vector<std::string>& args, const test::TempDir& dir) {
  // The names are fixed, so a second run in the same folder overwrites these files. The earlier
  // result stays valid because its lines were already read into the returned struct.
  const std::string out = dir.file("out.txt");
  const std::string err = dir.file("err.txt");
  std::string command = "XDG_RUNTIME_DIR='" + dir.path().string() + "' '" + VISTREL_CLI_PATH + "'";
  // Single quotes keep spaces and shell characters literal, so an argument must not itself contain
  // a single quote.
  for (const std::string& a : args) command += " '" + a + "'";
  command += " > '" + out + "' 2> '" + err + "'";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  return {WEXITSTATUS(status), test::ReadLines(out), test::ReadLines(err)};
}

TEST(DicomCli, InfoCountsFramesAndConvertPicksOne) {
  test::TempDir dir;
  const std::string file = test::DicomData("syntaxes/multiframe_jpegls.dcm");
  const CliRun info = RunCli({"info", file}, dir);
  EXPECT_EQ(info.exit_code, 0);
  EXPECT_EQ(info.out, (std::vector<std::string>{"type: DiCOM File", "kind: bitmap", "width: 32", "height: 24", "bits: 8",
                                                "frames: 4"}));
  const std::string picked = dir.file("frame2.bmp");
  const CliRun convert = RunCli({"convert", file, picked, "--frame", "2"}, dir);
  EXPECT_EQ(convert.exit_code, 0);
  EXPECT_TRUE(convert.err.empty());
  // The frame dcmtk shows, as ImageMagick reads our file.
  const std::string compare = "compare -metric AE '" + picked + "' '" +
                              test::DicomData("syntaxes/expected/multiframe.2.pgm") + "' null: 2> '" + dir.file("ae.txt") + "'";
  // A zero status means that the pictures match, and the printed count must say the same.
  EXPECT_EQ(WEXITSTATUS(std::system(compare.c_str())), 0);
  EXPECT_EQ(test::ReadLines(dir.file("ae.txt")), std::vector<std::string>{"0"});

  // The file has 4 frames, so 9 lies past the end. The run must name the frame and leave no output
  // file behind.
  const CliRun beyond = RunCli({"convert", file, dir.file("frame9.bmp"), "--frame", "9"}, dir);
  EXPECT_EQ(beyond.exit_code, 1);
  EXPECT_EQ(beyond.err, (std::vector<std::string>{"vistrel-cli: " + file + ": The file has no frame 9"}));
  EXPECT_FALSE(std::filesystem::exists(dir.file("frame9.bmp")));
}

// Damaged compressed files: one notice in the program's form, exit status 1, nothing written.
TEST(DicomCli, DamagedFilesFailCleanly) {
  // One folder serves all the files, so an output left by one of them would also fail the
  // existence check of those after it.
  test::TempDir dir;
  for (const char* name : {"fragment_cut.dcm", "fragment_length.dcm", "fragment_zeroed.dcm", "frames_compressed.dcm"}) {
    SCOPED_TRACE(name);
    const std::string file = test::DicomData(std::string("syntaxes/must_fail/") + name);
    const CliRun run = RunCli({"convert", file, dir.file("out.png")}, dir);
    EXPECT_EQ(run.exit_code, 1);
    // Asserted, not just expected, because the next check reads the first line.
    ASSERT_EQ(run.err.size(), 1u);
    EXPECT_EQ(run.err[0].rfind("vistrel-cli: " + file + ": ", 0), 0u) << run.err[0];
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
  }
}

}  // namespace
}  // namespace vistrel
