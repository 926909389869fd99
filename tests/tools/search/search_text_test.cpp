// Vistrel - picture viewer and organiser.
// Case folding of names and the file and folder names the search tool makes from typed text.
#include "tools/search/search_text.h"

#include <gtest/gtest.h>

namespace vistrel::search {
namespace {

TEST(UpperText, FoldsAsciiAndUnicodeAndKeepsBrokenBytes) {
  EXPECT_EQ(UpperText("Black Cat.jpg"), "BLACK CAT.JPG");
  // The small umlaut C3 A4 becomes C3 84, while the capital C3 96 stays as it is.
  EXPECT_EQ(UpperText("\xC3\x96lbild \xC3\xA4rger"), "\xC3\x96LBILD \xC3\x84RGER");  // Ölbild ärger
  EXPECT_EQ(UpperText("\xCE\xB1\xCE\xB2"), "\xCE\x91\xCE\x92");                      // αβ
  // The literal is split because a hex escape takes every hex digit that follows: "\xFFb" would be
  // read as one escape. Letters around the broken bytes are still folded.
  EXPECT_EQ(UpperText("a\xFF" "b\xC3"), "A\xFF" "B\xC3");                              // not UTF-8
  EXPECT_EQ(UpperText("\xC0\xAF"), "\xC0\xAF");                                      // overlong "/"
  EXPECT_EQ(UpperText(""), "");
}

TEST(ChangeFileExt, ReplacesOrAppendsTheLastExtension) {
  EXPECT_EQ(ChangeFileExt("cats.old", ".vssh"), "cats.vssh");
  EXPECT_EQ(ChangeFileExt("cats", ".vssh"), "cats.vssh");
  EXPECT_EQ(ChangeFileExt("a.b.c", ".vssh"), "a.b.vssh");
  // A dot in a folder name does not start an extension.
  EXPECT_EQ(ChangeFileExt("dir.x/name", ".vssh"), "dir.x/name.vssh");
}

TEST(CriteriaFileName, IsSafeAndEndsInVssh) {
  // The last extension is replaced, so ".." loses its second dot and gives "..vssh". The explicit
  // length 3 keeps the zero byte in the string.
  const std::pair<std::string, std::string> cases[] = {
      {"my/set?", "my_set_.vssh"},   {"cats.old", "cats.vssh"},  {"cats", "cats.vssh"},
      {"a:b*c|d", "a_b_c_d.vssh"},   {"..", "..vssh"},           {std::string("x\0y", 3), "x_y.vssh"},
      {"plain name", "plain name.vssh"},
  };
  for (const auto& [typed, file] : cases) EXPECT_EQ(CriteriaFileName(typed), file) << typed;
}

TEST(PhraseFolderName, CanNeverLeaveTheOutputFolder) {
  // A phrase made only of dots gets "_" for each dot. In others the separators are replaced and
  // dots stay, as in "a_..", which is an ordinary name.
  const std::pair<std::string, std::string> cases[] = {
      {"cat", "cat"},     {"CAT?", "CAT_"},   {"..", "__"},        {".", "_"},
      {"...", "___"},     {"a/..", "a_.."},   {"../x", ".._x"},    {"..\\..", ".._.."},
      {"", ""},           {" cat", " cat"},   {std::string("\0..", 3), "_.."},
  };
  for (const auto& [phrase, folder] : cases) EXPECT_EQ(PhraseFolderName(phrase), folder) << phrase;
}

}  // namespace
}  // namespace vistrel::search
