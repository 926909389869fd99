// Vistrel - picture viewer and organiser.
// Criteria files: what is written is read back exactly; anything else is refused clearly.
#include "tools/search/criteria_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel::search {
namespace {

namespace fs = std::filesystem;

// Checks the text format in which search criteria are saved: a header line with a version number,
// then one line per criterion with three fields separated by tabs. The tests cover encoding and
// parsing in memory, then saving and loading through files, and finally a set of sample files. A
// missing file gives no value, while content that does not fit the format, or a file that is too
// large, raises an Error whose code tells the two apart.
TEST(CriteriaFile, WritesOneEscapedLinePerCriterionAndReadsItBack) {
  const std::vector<Criterion> rows = {
      {"cat", kTypeContaining, kUsingFilename},
      {" tab\there\\ new\nline\r", kTypeMatching, kUsingFullFilename},
      {"", "", ""},
      {"\xC3\x96l | \"x\"", "odd type", "Bogus"},
  };
  // The rows are chosen for what could get lost: a leading blank, characters that would break a
  // line or a field, three empty fields, and names no search knows. The empty row is written as
  // two tabs, so it is not mistaken for a blank line.
  const std::string text = EncodeCriteria(rows);
  // The header has 25 characters and its line end is at index 25. Searching from 26 therefore
  // finds the end of the first criterion, and the comparison covers exactly two lines.
  EXPECT_EQ(text.substr(0, text.find('\n', 26) + 1),
            "Vistrel search criteria 1\ncat\tSearch Entries Containing Phrase\tFilename\n");
  EXPECT_NE(text.find(" tab\\there\\\\ new\\nline\\r\t"), std::string::npos);
  EXPECT_EQ(ParseCriteria(text), rows);
  EXPECT_EQ(ParseCriteria(EncodeCriteria({})), std::vector<Criterion>{});

  test::TempDir dir;
  const std::string path = dir.file("set.vssh");
  SaveCriteria(path, rows);
  EXPECT_EQ(LoadCriteria(path), rows);
  // Saves fewer rows over a longer file; anything left from the old contents would show up when
  // loading.
  SaveCriteria(path, {rows[0]});
  EXPECT_EQ(LoadCriteria(path), std::vector<Criterion>{rows[0]});
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);  // no temporary left
  EXPECT_EQ(LoadCriteria(dir.file("missing.vssh")), std::nullopt);
}

TEST(CriteriaFile, AcceptsWindowsLineEndsAndBlankLines) {
  // A CR before the line end is not part of the third field. A CR that belongs to a phrase is
  // written as an escape, so the two cannot be confused.
  EXPECT_EQ(ParseCriteria("Vistrel search criteria 1\r\n\r\na\tb\tc\r\n"), (std::vector<Criterion>{{"a", "b", "c"}}));
}

TEST(CriteriaFile, RefusesWhatItDidNotWrite) {
  // In order: no header, binary data, a later version number, two fields, four fields, an unknown
  // escape, and a backslash with nothing after it.
  const char* bad[] = {
      "",
      "TPF0\x0bTListView",
      "Vistrel search criteria 2\n",
      "Vistrel search criteria 1\na\tb\n",
      "Vistrel search criteria 1\na\tb\tc\td\n",
      "Vistrel search criteria 1\na\\x\tb\tc\n",
      "Vistrel search criteria 1\na\tb\tc\\\n",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      ParseCriteria(text);
      FAIL();
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Corrupt);
      // Searching backwards from position 0 can match only at the start, so this tests the
      // beginning of the message and leaves the detail after it free.
      EXPECT_EQ(std::string(e.what()).rfind("Invalid criteria file", 0), 0u);
    }
  }
}

TEST(CriteriaFile, RefusesHugeFilesBeforeReadingThem) {
  test::TempDir dir;
  const std::string path = dir.file("huge.vssh");
  test::WriteBytes(path, {});
  // Extends the empty file to one byte over the limit without writing that much data. The new
  // bytes read as zeros, which would count as corrupt content, so TooLarge shows that the size was
  // tested first.
  ASSERT_EQ(::truncate(path.c_str(), kMaxCriteriaBytes + 1), 0);
  try {
    LoadCriteria(path);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::TooLarge);
  }
}

}  // namespace
}  // namespace vistrel::search

namespace vistrel::search {
namespace {

TEST(CriteriaFixtures, ReadsTheGoodOneAndRefusesEveryMustFail) {
  const auto good = LoadCriteria(test::DataPath("criteria/cats.vssh"));
  ASSERT_TRUE(good.has_value());
  ASSERT_EQ(good->size(), 5u);
  EXPECT_EQ((*good)[0], (Criterion{"cat", kTypeContaining, kUsingFilename}));
  // The leading blank is part of the phrase and must survive loading, because it affects what the
  // phrase matches.
  EXPECT_EQ((*good)[2].phrase, " cat");
  EXPECT_EQ((*good)[3].phrase, "tab\there\\back\nline");
  EXPECT_EQ((*good)[4], (Criterion{"", "", ""}));
  int refused = 0;
  // Takes whatever the folder holds, so a new bad sample is covered as soon as it is added.
  for (const auto& e : fs::directory_iterator(test::DataPath("criteria/must_fail"))) {
    SCOPED_TRACE(e.path().string());
    try {
      LoadCriteria(e.path().string());
      ADD_FAILURE();
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), ErrorCode::Corrupt);
      ++refused;
    }
  }
  // Without this, an empty folder would let the test pass with nothing checked.
  EXPECT_GE(refused, 5);
}

}  // namespace
}  // namespace vistrel::search
