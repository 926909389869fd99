// Vistrel - picture viewer and organiser.
// Catalogue lines, their CRC lookup, the folder a line asks for and where that puts a file.
#include "tools/collect/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel::collect {
namespace {

TEST(Catalogue, SplitsLinesAtCrLfLfAndCr) {
  const Catalogue c = Catalogue::Parse("a\r\nb\nc\rd\r\n\r\ne");
  ASSERT_EQ(c.lineCount(), 6u);
  EXPECT_EQ(c.line(0), "a");
  EXPECT_EQ(c.line(3), "d");
  EXPECT_EQ(c.line(4), "");
  EXPECT_EQ(c.line(5), "e");
  EXPECT_EQ(Catalogue::Parse("").lineCount(), 0u);
  EXPECT_EQ(Catalogue::Parse("x\n").lineCount(), 1u);
  EXPECT_EQ(Catalogue::Parse("x\n\n").lineCount(), 2u);
}

TEST(Catalogue, FindsTheFirstLineWithFourFieldsAndTheCrcInEitherCase) {
  const Catalogue c = Catalogue::Parse(
      "name,size,crc,folder\n"          // a header is a line like any other
      "short,1,1A2B3C4D\n"              // three fields
      "empty-last,1,1A2B3C4D,\n"        // an empty last field does not count
      "\n"
      "first,48213,1a2b3c4d,Europe\\\n"  // the first with four fields
      "second,48213,1A2B3C4D,Asia\n"
      "spaced,1, 0000ABC,x\n"
      "nine,1,00000ABCD,x\n"
      "zero,0,00000000,,\n");  // an empty fourth field followed by a comma counts
  EXPECT_EQ(c.findCrc(0x1A2B3C4D), std::optional<std::size_t>(4));
  EXPECT_EQ(c.findCrc(0x00000ABC), std::nullopt);
  EXPECT_EQ(c.findCrc(0x0000ABCD), std::nullopt);
  EXPECT_EQ(c.findCrc(0), std::optional<std::size_t>(8));
  EXPECT_EQ(c.findCrc(0xDEADBEEF), std::nullopt);
}

TEST(Catalogue, ReadsFilesAndRefusesMissingOnes) {
  test::TempDir dir;
  test::WriteBytes(dir.file("c.csv"), {'a', ',', 'b', '\r', '\n', 'c'});
  EXPECT_EQ(Catalogue::Read(dir.file("c.csv")).lineCount(), 2u);
  try {
    Catalogue::Read(dir.file("missing.csv"));
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Io);
  }
}

TEST(EntryFromLine, BuildsTheFolderFromTheFourthFieldOn) {
  struct Case {
    const char* line;
    const char* name;
    const char* size;
    const char* folder;
  };
  const Case cases[] = {
      {"robin.jpg,48213,1a2b3c4d,Europe\\Garden\\", "robin.jpg", "48213", "Europe\\Garden\\"},
      {"robin.jpg,48213,1a2b3c4d,Birds,Garden", "robin.jpg", "48213", "Birds, Garden\\"},
      {"robin.jpg,48213,1a2b3c4d,Europe\\,Garden", "robin.jpg", "48213", "Europe, Garden\\"},
      {"r,1,c,,A,,B,", "r", "1", ", A, B\\"},
      {"r,1,c,\\Europe\\", "r", "1", "\\Europe\\"},
      {"r,1,c,,", "r", "1", "\\"},
      {" spaced ,048213,c, x ", " spaced ", "048213", " x \\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CatalogueEntry e = EntryFromLine(c.line);
    EXPECT_EQ(e.name, c.name);
    EXPECT_EQ(e.size_text, c.size);
    EXPECT_EQ(e.folder, c.folder);
  }
}

TEST(TargetFor, PutsTheFileUnderRootCatalogueAndFolder) {
  const auto t = TargetFor("/coll", "/lists/Birds.csv", EntryFromLine("robin.jpg,48213,1a2b3c4d,Europe\\Garden\\"));
  EXPECT_TRUE(t.safe);
  EXPECT_EQ(t.folder, "/coll/Birds/Europe/Garden/");
  EXPECT_EQ(t.file, "/coll/Birds/Europe/Garden/robin.jpg");
  EXPECT_EQ(TargetFor("/coll/", "Birds.csv", EntryFromLine("a.jpg,1,c,,")).file, "/coll/Birds/a.jpg");
  EXPECT_EQ(TargetFor("/coll", "/l/Birds.csv", EntryFromLine("a.jpg,1,c,Birds,Garden")).file, "/coll/Birds/Birds, Garden/a.jpg");
  EXPECT_EQ(CatalogueBaseName("/lists/my.birds.csv"), "my.birds");
  EXPECT_EQ(CatalogueBaseName("plain"), "plain");
  EXPECT_EQ(CatalogueBaseName("/l/.csv"), "");
}

TEST(TargetFor, RefusesNamesAndFoldersThatCouldLeaveTheCatalogueFolder) {
  struct Case {
    std::string line;
    bool safe;
  };
  const Case cases[] = {
      {"a.jpg,1,c,Europe\\Garden", true},
      {"a.jpg,1,c,\\Europe", true},
      {"a..b.jpg,1,c,x..y\\.hidden", true},
      {"a.jpg,1,c,..", false},
      {"a.jpg,1,c,..\\..\\etc", false},
      {"a.jpg,1,c,Europe\\..\\..\\x", false},
      {"a.jpg,1,c,Europe/../../x", false},
      {"a.jpg,1,c,C:\\Windows", false},
      {"a.jpg,1,c,x\\d:\\y", false},
      {"a.jpg,1,c,\\\\server\\share", false},
      {"a.jpg,1,c,//etc", false},
      {"..,1,c,x", false},
      {"..\\a.jpg,1,c,x", false},
      {"../a.jpg,1,c,x", false},
      {"\\a.jpg,1,c,x", false},
      {"/etc/passwd,1,c,x", false},
      {"c:a.jpg,1,c,x", false},
      {",1,c,x", false},
      {".,1,c,x", false},
      {"a\\,1,c,x", false},
      {std::string("a\0/../../b", 10) + ",1,c,x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const CollectionTarget t = TargetFor("/coll", "/l/Birds.csv", EntryFromLine(c.line));
    EXPECT_EQ(t.safe, c.safe) << t.file;
  }
}

}  // namespace
}  // namespace vistrel::collect

namespace vistrel::collect {
namespace {

// Resolves "." and ".." by the text alone; nullopt when ".." climbs above the top.
std::optional<std::string> Normalised(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(path);
  while (std::getline(in, part, '/')) {
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out;
}

// Every catalogue fixture (fuzzer findings included): what is followed stays in its folder.
TEST(CatalogueFixtures, NoLineIsFollowedOutOfTheCatalogueFolder) {
  int files = 0, followed = 0;
  for (const auto& e : std::filesystem::directory_iterator(test::DataPath("catalogue"))) {
    if (e.path().extension() == ".md") continue;
    ++files;
    SCOPED_TRACE(e.path().string());
    const Catalogue c = Catalogue::Read(e.path().string());
    const std::string folder = "/root/" + CatalogueBaseName(e.path().string()) + "/";
    for (std::size_t i = 0; i < c.lineCount(); ++i) {
      const CollectionTarget t = TargetFor("/root", e.path().string(), EntryFromLine(c.line(i)));
      if (!t.safe) continue;
      ++followed;
      const auto file = Normalised(t.file);
      ASSERT_TRUE(file.has_value()) << c.line(i);
      EXPECT_EQ(file->rfind(folder, 0), 0u) << c.line(i) << " -> " << *file;
    }
  }
  EXPECT_GE(files, 2);
  EXPECT_GT(followed, 0);
  const Catalogue hostile = Catalogue::Read(test::DataPath("catalogue/hostile.csv"));
  ASSERT_EQ(hostile.lineCount(), 7u);
  for (std::size_t i = 0; i < hostile.lineCount(); ++i)
    EXPECT_EQ(TargetFor("/root", "hostile.csv", EntryFromLine(hostile.line(i))).safe, i == 6) << hostile.line(i);
  const Catalogue birds = Catalogue::Read(test::DataPath("catalogue/Birds.csv"));
  EXPECT_EQ(birds.findCrc(0x1A2B3C4D), std::optional<std::size_t>(1));
  EXPECT_EQ(birds.findCrc(0x12345678), std::nullopt);
}

}  // namespace
}  // namespace vistrel::collect
