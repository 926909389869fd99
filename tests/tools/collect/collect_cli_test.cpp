// Vistrel - picture viewer and organiser.
// vistrel-cli collect: the report rows it prints, its exit statuses, nested folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/cli_runner.h"
#include "collect_fixture.h"

namespace vistrel::collect {
namespace {

namespace fs = std::filesystem;
using namespace test;
using vistrel::test::RunCli;

TEST(CollectCli, PrintsARowPerActionAndFailsOnRefusedLines) {
  TempDir dir;
  fs::create_directories(dir.path() / "pics");
  const std::string robin = dir.file("pics/robin.jpg");
  WriteBytes(robin, Content(48213, 1));
  const std::string other = dir.file("pics/other picture.jpg");
  WriteBytes(other, Content(77, 2));
  const std::string csv = dir.file("lists/Birds.csv");
  WriteCatalogue(csv, {"robin.jpg,48213," + CrcOf(Content(48213, 1), true) + ",\\Europe\\Garden\\",
                       "o.jpg,77," + CrcOf(Content(77, 2)) + ",..\\..\\out"});
  const std::string root = dir.file("Coll");
  const std::string target = root + "/Birds/Europe/Garden/robin.jpg";

  auto r = RunCli({"collect", "--root", root, csv, "--", robin}, dir.path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "File Found\t" + robin + "\t" + target + "\tFile Copied\n");
  EXPECT_EQ(ReadBytes(target), Content(48213, 1));

  r = RunCli({"collect", "--root", root, "--move", csv, "--", robin, other}, dir.path().string());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Duplicate\t" + robin + "\t\tLeft Due To Options\n" + "File Found\t" + other + "\t" + root +
                       "/Birds/../../out/o.jpg\tUnable To Copy File\n");
  EXPECT_TRUE(fs::exists(other));
  EXPECT_FALSE(fs::exists(dir.path() / "Coll/out"));
}

TEST(CollectCli, UsageErrorsAndMissingCatalogues) {
  TempDir dir;
  const std::string s = dir.path().string();
  EXPECT_EQ(RunCli({"collect"}, s).status, 2);
  EXPECT_EQ(RunCli({"collect", "a.csv", "--", "x"}, s).status, 2);             // no root
  EXPECT_EQ(RunCli({"collect", "--root", s, "--", "x"}, s).status, 2);         // no catalogue
  EXPECT_EQ(RunCli({"collect", "--root", s, "--bogus", "a.csv"}, s).status, 2);
  const auto r = RunCli({"collect", "--root", s, dir.file("none.csv"), "--"}, s);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("none.csv"), std::string::npos);
}

}  // namespace
}  // namespace vistrel::collect
