// Vistrel - picture viewer and organiser.
// vistrel-cli ilib: the list and extract output formats and the exit status of failures.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "archive/zlb/zlb_test_util.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Runs the real command-line program in a shell and checks what a script would rely on: the exit
// status, the text on standard output and the files left behind. RunCli builds the command and
// returns status and output together, while standard error lands in a file of the test's temporary
// directory. The tests create their libraries with the program itself and compare the results with
// values worked out by the test helpers. Commands within a test depend on their order, since later
// ones work on the library that earlier ones left.
struct Result {
  int status;
  std::string out;
};

// Runs the CLI with arguments that contain no shell metacharacters; stderr goes to err.txt.
Result RunCli(const TempDir& dir, const std::string& args) {
  const std::string command = std::string(VISTREL_CLI_PATH) + " " + args + " 2>" + dir.file("err.txt");
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // The output is drained to its end before pclose; a child facing a full pipe would otherwise
  // block and never exit.
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  // pclose returns a wait status, so on Linux an exit code of 1 arrives as 256 and must be
  // unpacked. A command ended by a signal becomes -1, which matches neither the 0 nor the 1 that
  // the tests expect.
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Hex8(std::uint32_t v) {
  // Eight digits and the terminator; 0x1A2B becomes 00001A2B.
  char text[9];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

TEST(IlibCli, ListPrintsOneTabSeparatedLinePerEntry) {
  TempDir dir;
  const Bytes text = test::TextBytes(4000, 1);
  // Text shrinks under deflate and noise does not, so the two entries cover both words of the
  // method column.
  const Bytes noise = test::NoiseBytes(300, 2);
  WriteBytes(dir.file("a.txt"), text);
  WriteBytes(dir.file("b.bmp"), noise);
  const std::string lib = dir.file("lib.iLib");
  ASSERT_EQ(RunCli(dir, "ilib create " + lib + " " + dir.file("a.txt") + " " + dir.file("b.bmp")).status, 0);

  const Result list = RunCli(dir, "ilib list " + lib);
  ASSERT_EQ(list.status, 0);
  // The packed size depends on zlib's output, so it is taken from the archive's own records
  // instead of being fixed here.
  const auto records = test::ParseArchive(ReadBytes(lib));
  ASSERT_EQ(records.size(), 2u);
  const std::string expected = "0\ta.txt\t4000\t" + std::to_string(records[0].stored_size) + "\tcompressed\t" + Hex8(test::Crc(text)) +
                               "\n1\tb.bmp\t300\t300\tstored\t" + Hex8(test::Crc(noise)) + "\n";
  EXPECT_EQ(list.out, expected);
}

TEST(IlibCli, ExtractAddUpdateDeleteAndTheirFailures) {
  TempDir dir;
  WriteBytes(dir.file("a.txt"), test::TextBytes(1000, 1));
  WriteBytes(dir.file("b.txt"), test::TextBytes(2000, 2));
  const std::string lib = dir.file("lib.iLib");
  ASSERT_EQ(RunCli(dir, "ilib create " + lib + " " + dir.file("a.txt")).status, 0);
  EXPECT_EQ(RunCli(dir, "ilib create " + lib + " " + dir.file("a.txt")).status, 1);  // exists
  ASSERT_EQ(RunCli(dir, "ilib add " + lib + " " + dir.file("b.txt")).status, 0);
  // An unreadable file is reported and fails the command; the others are added.
  EXPECT_EQ(RunCli(dir, "ilib add " + lib + " " + dir.file("missing.txt")).status, 1);

  ASSERT_EQ(RunCli(dir, "ilib extract " + lib + " " + dir.file("all")).status, 0);
  EXPECT_EQ(ReadBytes(dir.file("all/a.txt")), test::TextBytes(1000, 1));
  EXPECT_EQ(ReadBytes(dir.file("all/b.txt")), test::TextBytes(2000, 2));
  // The last argument is an entry index counted from 0, so 1 selects b.txt alone.
  ASSERT_EQ(RunCli(dir, "ilib extract " + lib + " " + dir.file("one") + " 1").status, 0);
  EXPECT_EQ(ReadBytes(dir.file("one/b.txt")), test::TextBytes(2000, 2));
  EXPECT_FALSE(std::filesystem::exists(dir.file("one/a.txt")));
  // With two entries the valid indices are 0 and 1; 2 is the first one past the end.
  EXPECT_EQ(RunCli(dir, "ilib extract " + lib + " " + dir.file("one") + " 2").status, 1);

  WriteBytes(dir.file("new.bin"), {1, 2, 3});
  // The name is matched without regard to case, and the entry keeps its stored spelling, as the
  // listing below shows.
  ASSERT_EQ(RunCli(dir, "ilib update " + lib + " B.TXT " + dir.file("new.bin")).status, 0);
  EXPECT_EQ(RunCli(dir, "ilib update " + lib + " nothing.txt " + dir.file("new.bin")).status, 1);
  ASSERT_EQ(RunCli(dir, "ilib delete " + lib + " a.txt").status, 0);
  EXPECT_EQ(RunCli(dir, "ilib delete " + lib + " a.txt").status, 1);
  const Result list = RunCli(dir, "ilib list " + lib);
  // Deleting a.txt moves b.txt from index 1 to index 0.
  EXPECT_EQ(list.out, "0\tb.txt\t3\t3\tstored\t" + Hex8(test::Crc({1, 2, 3})) + "\n");

  // A damaged library fails with the container's message.
  Bytes bad = ReadBytes(lib);
  bad[0] ^= 1;
  WriteBytes(lib, bad);
  EXPECT_EQ(RunCli(dir, "ilib list " + lib).status, 1);
  // Each run truncates err.txt, so it has to be read before another command is started.
  const Bytes err = ReadBytes(dir.file("err.txt"));
  // (Qt may add its own notices to standard error.)
  EXPECT_NE(std::string(err.begin(), err.end()).find("vistrel-cli: " + lib + ": The archive file appears to be corrupted\n"),
            std::string::npos);
}

TEST(IlibCli, ConvertReadsAnEntryOfALibraryOrAPageOfAComic) {
  TempDir dir;
  const std::string page = std::string(VISTREL_TEST_DATA_DIR) + "/archive/comic_src/pages/002.png";
  const std::string lib = dir.file("lib.iLib");
  ASSERT_EQ(RunCli(dir, "ilib create " + lib + " " + page).status, 0);
  ASSERT_EQ(RunCli(dir, "convert " + lib + " " + dir.file("out.bmp") + " --entry 0").status, 0);
  const Bytes bmp = ReadBytes(dir.file("out.bmp"));
  // Width is read at offset 18 and height at 22, four bytes each, so 26 bytes are needed for the
  // reads below.
  ASSERT_GE(bmp.size(), 26u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(test::U32At(bmp, 18), 5u);  // width of the page
  EXPECT_EQ(test::U32At(bmp, 22), 4u);

  const std::string comic = std::string(VISTREL_TEST_DATA_DIR) + "/archive/comic_pages.cbz";
  ASSERT_EQ(RunCli(dir, "convert " + comic + " " + dir.file("p.bmp") + " --entry 2").status, 0);
  // The index counts members that are not pictures too: 1 is the text and 2 is a page.
  EXPECT_EQ(test::U32At(ReadBytes(dir.file("p.bmp")), 18), 8u);
  // The text member is no picture.
  EXPECT_EQ(RunCli(dir, "convert " + comic + " " + dir.file("t.bmp") + " --entry 1").status, 1);
  EXPECT_EQ(RunCli(dir, "convert " + lib + " " + dir.file("x.bmp") + " --entry 5").status, 1);
}

}  // namespace
}  // namespace vistrel
