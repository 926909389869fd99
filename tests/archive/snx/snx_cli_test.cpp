// Vistrel - picture viewer and organiser.
// vistrel-cli snx: create, list and extract, their output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>

#include "archive/snx/snx_test_util.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::kFarTimeZone;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// What one run of the CLI left behind. The status is -1 if the process did not exit normally, so
// it cannot be taken for a real exit status.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Runs the CLI with arguments that contain no shell metacharacters. Its settings and runtime
// folders are the test's own.
Result RunCli(const TempDir& dir, const std::string& args) {
  // popen passes on standard output alone, so standard error goes to a file and the two can be
  // checked separately.
  const std::string command = "XDG_RUNTIME_DIR=" + dir.path().string() + " VISTREL_CONFIG_HOME=" + dir.file("config") + " " +
                              std::string(VISTREL_CLI_PATH) + " " + args + " 2>" + dir.file("err.txt");
  std::FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  // The output is read to its end before this call, since a process blocked on a full pipe would
  // never finish. pclose waits for the exit, and only then is err.txt complete.
  const int status = ::pclose(pipe);
  const Bytes err = ReadBytes(dir.file("err.txt"));
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, std::string(err.begin(), err.end())};
}

TEST(SnxCli, CreateStoresFilesInTheOrderGivenAndListShowsThem) {
  // The local times expected below hold only at UTC+14.
  ASSERT_TRUE(kFarTimeZone);
  TempDir dir;
  WriteBytes(dir.file("b.txt"), test::TextBytes(40000, 1));
  WriteBytes(dir.file("a.txt"), {'a'});
  test::SetModificationTime(dir.file("b.txt"), 1623752430);  // 2021-06-16 00:20:30 at UTC+14
  test::SetModificationTime(dir.file("a.txt"), 1623752430);
  const std::string set = dir.file("s.snx");
  // b.txt comes before a.txt on purpose: a sorted set would fail the checks on the members.
  ASSERT_EQ(RunCli(dir, "snx create " + set + " " + dir.file("b.txt") + " " + dir.file("a.txt")).status, 0);
  const test::RawSet parsed = test::ParseSet(ReadBytes(set));
  ASSERT_EQ(parsed.members.size(), 3u);
  EXPECT_EQ(parsed.members[1].name, dir.file("b.txt"));
  EXPECT_EQ(parsed.members[2].name, dir.file("a.txt"));

  const Result list = RunCli(dir, "snx list " + set);
  ASSERT_EQ(list.status, 0) << list.err;
  const std::size_t list_size = test::MemberData(parsed.members[0]).size();
  // The file list is dated when the set was made; the files by their own times, local.
  const std::string first_line = "FILE:LIST\t" + std::to_string(list_size) + "\t";
  // Only the beginning of this line can be compared, as the CLI uses the real clock and the date
  // that follows differs from run to run.
  ASSERT_EQ(list.out.compare(0, first_line.size(), first_line), 0) << list.out;
  EXPECT_EQ(list.out.substr(list.out.find('\n') + 1), dir.file("b.txt") + "\t40000\t2021-06-16 00:20:30\n" +
                                                        dir.file("a.txt") + "\t1\t2021-06-16 00:20:30\n");

  std::filesystem::create_directories(dir.file("out"));
  // The set holds full paths, yet the files arrive in the output folder under their bare names,
  // with their modification times restored.
  const Result extract = RunCli(dir, "snx extract " + set + " " + dir.file("out"));
  ASSERT_EQ(extract.status, 0) << extract.err;
  EXPECT_EQ(ReadBytes(dir.file("out/b.txt")), ReadBytes(dir.file("b.txt")));
  EXPECT_EQ(test::ModificationTime(dir.file("out/a.txt")), 1623752430);

  // No files: the empty set.
  ASSERT_EQ(RunCli(dir, "snx create " + dir.file("e.snx")).status, 0);
  const test::RawSet empty = test::ParseSet(ReadBytes(dir.file("e.snx")));
  EXPECT_EQ(empty.total_bytes, 0);
  EXPECT_EQ(empty.file_count, 0);
  ASSERT_EQ(empty.members.size(), 1u);
  EXPECT_TRUE(empty.members[0].blocks.empty());
}

TEST(SnxCli, FailuresAndUsageErrorsHaveTheirExitStatus) {
  TempDir dir;
  WriteBytes(dir.file("a.txt"), test::TextBytes(30000, 2));
  // A name that matches nothing: nothing is written.
  Result r = RunCli(dir, "snx create " + dir.file("x.snx") + " " + dir.file("a.txt") + " " + dir.file("missing.txt"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vistrel-cli: " + dir.file("missing.txt") + ": no such file\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("x.snx")));

  ASSERT_EQ(RunCli(dir, "snx create " + dir.file("x.snx") + " " + dir.file("a.txt")).status, 0);
  Bytes bytes = ReadBytes(dir.file("x.snx"));
  // a.txt is the last member, so the 300 lost bytes come from the end of its data and the header
  // stays readable.
  bytes.resize(bytes.size() - 300);
  WriteBytes(dir.file("cut.snx"), bytes);
  r = RunCli(dir, "snx extract " + dir.file("cut.snx") + " " + dir.file("out"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vistrel-cli: " + dir.file("out/a.txt") + ": Cannot read file\n");
  // The part of a.txt that could be unpacked is not left behind.
  EXPECT_EQ(test::FolderNames(dir.file("out")), std::vector<std::string>{});
  // Listing goes through the whole set as well, so the cut end makes it fail too, but the message
  // names the set instead of a member.
  r = RunCli(dir, "snx list " + dir.file("cut.snx"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vistrel-cli: " + dir.file("cut.snx") + ": Cannot read archive\n");
  EXPECT_EQ(RunCli(dir, "snx extract " + dir.file("none.snx") + " " + dir.file("out")).status, 1);
  EXPECT_EQ(RunCli(dir, "snx list " + dir.file("none.snx")).status, 1);

  // The entry that ends in a blank is completed with the path of x.snx, which gives extract one
  // argument instead of two. The others run as they stand.
  for (const char* usage : {"snx", "snx bogus", "snx list", "snx extract " /* one argument */, "snx create"})
    EXPECT_EQ(RunCli(dir, usage + std::string(usage[std::strlen(usage) - 1] == ' ' ? dir.file("x.snx") : "")).status, 2)
        << usage;
  EXPECT_EQ(RunCli(dir, "snx --help").status, 0);
}

}  // namespace
}  // namespace vistrel
