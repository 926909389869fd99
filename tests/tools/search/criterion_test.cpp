// Vistrel - picture viewer and organiser.
// MatchCriterion and the extension test of the folder searches.
#include "tools/search/criterion.h"

#include <gtest/gtest.h>

namespace vistrel::search {
namespace {

// Checks the two decisions made about a single path: whether it meets a criterion, and whether its
// extension counts as an image. Both are tables of plain strings; no file is opened and none needs
// to exist. A criterion picks a part of the path and a way of comparing it, and two flags alter
// the comparison. A type or part that is empty or unknown gives no match instead of an error.
TEST(MatchCriterion, FollowsTypePartCaseAndWhereTheSearchRuns) {
  const std::string contains = kTypeContaining;
  const std::string match = kTypeMatching;
  struct Case {
    Criterion criterion;
    std::string file;
    bool case_sensitive;
    // When set, a blank is put before the value being searched for a phrase. " cat" then finds
    // "cat.jpg", because the name starts with it, but not "bobcat.jpg".
    bool file_list;
    bool result;
  };
  // The rows also fix what each part includes: Path keeps its closing slash, Extension keeps its
  // dot, and Filename leaves the folders out. An empty phrase can match a missing extension but is
  // contained in nothing. Ignoring case covers letters outside ASCII too.
  const Case cases[] = {
      {{"cat", contains, "Filename"}, "/p/Black Cat.jpg", false, false, true},
      {{"cat", contains, "Filename"}, "/p/Black Cat.jpg", true, false, false},
      {{"Cat", contains, "Filename"}, "/p/Black Cat.jpg", true, false, true},
      {{"cat", contains, "Filename"}, "/cats/dog.jpg", false, false, false},
      {{"cat", contains, "Path"}, "/cats/dog.jpg", false, false, true},
      {{"/cats/", match, "Path"}, "/cats/dog.jpg", false, false, true},
      {{" cat", contains, "Filename"}, "/p/cat.jpg", false, true, true},    // the blank before the value
      {{" cat", contains, "Filename"}, "/p/cat.jpg", false, false, false},
      {{" cat", contains, "Filename"}, "/p/bobcat.jpg", false, true, false},
      {{".jpg", match, "Extension"}, "/p/A.JPG", false, false, true},
      {{".jpg", match, "Extension"}, "/p/A.JPG", true, false, false},
      {{"", match, "Extension"}, "/p/noext", false, true, true},
      {{"", contains, "Full Filename"}, "/p/a.jpg", false, true, false},   // an empty phrase occurs nowhere
      {{"/p/a.jpg", match, "Full Filename"}, "/p/a.jpg", false, false, true},
      {{"cat", "", ""}, "/p/cat.jpg", false, false, false},                // added without choosing
      {{"cat", contains, ""}, "/p/cat.jpg", false, false, false},
      {{"cat", contains, "Bogus"}, "/p/cat.jpg", false, false, false},
      {{"cat", "search entries containing phrase", "FILENAME"}, "/p/cat.jpg", false, false, true},
      {{"\xC3\xB6l", contains, "Filename"}, "/p/\xC3\x96lbild.jpg", false, false, true},  // öl in Ölbild
      {{"\xC3\xB6l", contains, "Filename"}, "/p/\xC3\x96lbild.jpg", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.criterion.phrase + "|" + c.criterion.type + "|" + c.criterion.search_using + " on " + c.file);
    EXPECT_EQ(MatchCriterion(c.criterion, c.file, c.case_sensitive, c.file_list), c.result);
  }
}

// The test runs the other way round from what one might expect: the file's extension has to occur
// inside a fixed text of extensions. That is why the incomplete ".JP" and even a lone "." pass.
TEST(ImageExtensionPasses, IsATestForAPieceOfTheExtensionText) {
  for (const char* yes : {"/a/b.jpg", "/a/b.JPEG", "/a/b.png", "/a/b.tga", "/a/b.JP", "/a/b.TI", "/a/b.", "/a/b.webp", "/a/IMG.HEIC", "/a/b.avif",
                          "/a/b.jxl", "/a/b.dng", "/a/IMG_1.CR3", "/a/DSC_1.nef"})
    EXPECT_TRUE(ImageExtensionPasses(yes)) << yes;
  // A longer ending such as ".jpg2" occurs nowhere in that text. A name without a dot is refused,
  // and a dot in a folder name does not count as an extension.
  for (const char* no : {"/a/b", "/a/b.txt", "/a.jpg/b", "/a/b.pgm", "/a/b.cbz", "/a/b.jpg2"})
    EXPECT_FALSE(ImageExtensionPasses(no)) << no;
}

}  // namespace
}  // namespace vistrel::search
