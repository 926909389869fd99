// Vistrel - picture viewer and organiser.
#include "util/str_tools.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Checks the string helpers on small literal inputs, with the stress on edges: empty text, an
// empty search string, empty parts between separators, and characters that are replaced in file
// names.
TEST(ReplaceIgnoreCase, ReplacesFirstOrEveryOccurrenceKeepingOtherCase) {
  struct Case {
    const char* text;
    std::uint8_t flags;
    const char* expected;
  } cases[] = {
      {"A cat and a CAT", kReplaceAll, "A dog and a dog"},
      {"A cat and a CAT", 0, "A dog and a CAT"},
      {"", kReplaceAll, ""},
      {"catcat", kReplaceAll, "dogdog"},
      {"no match", kReplaceAll, "no match"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceIgnoreCase(c.text, "cat", "dog", c.flags), c.expected) << c.text;
  // An empty search string would match at each position without moving forward, so the text is
  // expected back unchanged.
  EXPECT_EQ(ReplaceIgnoreCase("abc", "", "x", kReplaceAll), "abc");
  // Three matches of one letter give two each, six in all; searching the inserted text again would
  // not end.
  EXPECT_EQ(ReplaceIgnoreCase("aaa", "a", "aa", kReplaceAll), "aaaaaa");  // replacements are not rescanned
}

TEST(SplitByChar, KeepsEmptyPartsButNoTrailingOne) {
  std::vector<std::string> parts;
  SplitByChar(parts, "a,,b,", ',');
  EXPECT_EQ(parts, (std::vector<std::string>{"a", "", "b"}));
  // The same list is passed again and the earlier parts are gone, so a non-empty text replaces the
  // contents instead of adding to them.
  SplitByChar(parts, ",a", ',');
  EXPECT_EQ(parts, (std::vector<std::string>{"", "a"}));
  SplitByChar(parts, "abc", ',');
  EXPECT_EQ(parts, (std::vector<std::string>{"abc"}));
  SplitByChar(parts, "", ',');
  EXPECT_EQ(parts, (std::vector<std::string>{"abc"}));  // an empty text leaves the list alone
}

TEST(SafeFileName, ReplacesTheNineReservedCharacters) {
  EXPECT_EQ(SafeFileName("a/b\\c:d?"), "a_b_c_d_");
  EXPECT_EQ(SafeFileName("x*y|z"), "x_y_z");
  // Each reserved character becomes one underscore, so neighbours are not merged and the length
  // stays at five.
  EXPECT_EQ(SafeFileName("<\"q\">"), "__q__");
  EXPECT_EQ(SafeFileName("plain name.txt"), "plain name.txt");
}

}  // namespace
}  // namespace vistrel
