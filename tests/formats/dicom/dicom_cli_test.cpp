// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "formats/dicom/dicom_test_util.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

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
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  return {WEXITSTATUS(status), test::ReadLines(out), test::ReadLines(err)};
}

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
  EXPECT_EQ(run.out, c.listing ? test::ReadLines(test::DicomData(c.listing)) : std::vector<std::string>{});
  if (c.error.empty())
    EXPECT_TRUE(run.err.empty());
  else
    EXPECT_EQ(run.err, (std::vector<std::string>{"vistrel-cli: " + path + ": " + c.error}));
}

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
  EXPECT_EQ(run.err[0].rfind("vistrel-cli: " + path + ": ", 0), 0u) << run.err[0];
}

}  // namespace
}  // namespace vistrel
