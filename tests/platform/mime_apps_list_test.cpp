// Vistrel - picture viewer and organiser.
// The mimeapps.list model: what it refuses, what it reads, and that edits keep every other line.
#include <gtest/gtest.h>

#include <string>

#include "platform/mime_apps_list.h"

namespace vistrel {
namespace {

using Ids = std::vector<std::string>;
// Shorthand for the group names, used as the first argument of applications() and
// setApplications(). kRemoved appears only in the reading test, which asks for a group that its
// text lacks.
constexpr std::string_view kDefault = MimeAppsList::kDefaultApplications;
constexpr std::string_view kAdded = MimeAppsList::kAddedAssociations;
constexpr std::string_view kRemoved = MimeAppsList::kRemovedAssociations;

// Each text is parsed whole and damagedLine() is compared with the expected number. Comment lines,
// blank lines and an empty text are not damage.
TEST(MimeAppsList, FindsTheFirstLineAKeyFileReaderRefuses) {
  const struct {
    // A plain C string ends at its first NUL, so a text that contains one cannot be a row here; it
    // is checked after the loop.
    const char* text;
    // Counted from 1, with 0 for a text without damage.
    int line;
  } cases[] = {
      {"", 0},
      {"# only a comment\n\n", 0},
      {"[Default Applications]\nimage/png=a.desktop;\n", 0},
      {"  [Default Applications]  \n\timage/png = a.desktop\n", 0},      // blanks around are allowed
      {"[Default Applications]\r\nimage/png=a.desktop;\r\n", 0},          // CR LF lines
      {"[Added Associations]\nx-scheme-handler/http=b.desktop;\n[Empty]\n", 0},
      {"image/png=a.desktop\n[Default Applications]\n", 1},              // a key before any group
      {"[Default Applications]\nimage/png a.desktop\n", 2},             // neither key nor group
      {"[Default Applications]\n=a.desktop\n", 2},                      // an empty key
      {"[Default Applications\nimage/png=a.desktop\n", 1},              // unclosed group
      {"[Default]x\n", 1},                                              // text after the group
      {"[]\n", 1},                                                      // an empty group name
      {"[Default Applications]\nimage/png=a.desktop;\n\xff\xfe\n", 1},  // not UTF-8: the whole file
      {"[Default Applications]\nimage/png=\xc3\xa9.desktop;\n", 0},     // UTF-8 is fine
      {"[Default Applications]\nimage/\x01png=a\n", 2},                 // a control character in a key
  };
  for (const auto& c : cases) EXPECT_EQ(MimeAppsList::Parse(c.text).damagedLine(), c.line) << c.text;
  EXPECT_EQ(MimeAppsList::Parse(std::string_view("[A]\nx=1\n\0\n", 10)).damagedLine(), 3);
}

// Covers the list syntax (a missing final semicolon, escapes, empty entries), types matched in any
// letter case, and a type or group that is absent.
TEST(MimeAppsList, ReadsListsAsKeyFileReadersDo) {
  const MimeAppsList list = MimeAppsList::Parse(
      "[Default Applications]\n"
      "image/png=a.desktop;b.desktop\n"
      "Image/JPEG=first.desktop;\n"
      "image/jpeg=second.desktop;third.desktop;\n"  // the last line for a type counts
      "image/gif=we\\;ird.desktop;;\\sspaced.desktop;\n"
      "[Added Associations]\n"
      "image/png=c.desktop;\n");
  EXPECT_EQ(list.applications(kDefault, "image/png"), (Ids{"a.desktop", "b.desktop"}));
  // The two JPEG lines differ only in letter case, so they are the same key. The later one
  // replaces the earlier one instead of being joined to it, which is why first.desktop is gone.
  EXPECT_EQ(list.applications(kDefault, "IMAGE/JPEG"), (Ids{"second.desktop", "third.desktop"}));
  // An escaped semicolon belongs to the name, the empty entry between two semicolons is dropped,
  // and "\s" stands for a blank.
  EXPECT_EQ(list.applications(kDefault, "image/gif"), (Ids{"we;ird.desktop", " spaced.desktop"}));
  EXPECT_EQ(list.applications(kAdded, "image/png"), (Ids{"c.desktop"}));
  EXPECT_TRUE(list.applications(kRemoved, "image/png").empty());
  EXPECT_TRUE(list.applications(kDefault, "image/tiff").empty());
}

// For image/png the program moves to the front of the defaults, leaves the removed list and enters
// the added one. For image/jpeg a default line is inserted before the blank line that ends the
// group, and the removed line disappears because its list became empty.
TEST(MimeAppsList, MakeDefaultChangesOnlyTheLinesOfTheType) {
  const std::string before =
      "# my associations\n"
      "[Default Applications]\n"
      "image/png=gimp.desktop;vistrel.desktop;\n"
      "text/plain=gedit.desktop\n"
      "\n"
      "[Removed Associations]\n"
      "image/png=vistrel.desktop;other.desktop;\n"
      "image/jpeg=vistrel.desktop;\n"
      "\n"
      "[X-Own Group]\n"
      "kept = as it was \n";
  MimeAppsList list = MimeAppsList::Parse(before);
  ASSERT_EQ(list.damagedLine(), 0);
  list.makeDefault("image/png", "vistrel.desktop");
  list.makeDefault("image/jpeg", "vistrel.desktop");
  EXPECT_EQ(list.text(),
            "# my associations\n"
            "[Default Applications]\n"
            "image/png=vistrel.desktop;gimp.desktop;\n"
            "text/plain=gedit.desktop\n"
            "image/jpeg=vistrel.desktop;\n"
            "\n"
            "[Removed Associations]\n"
            "image/png=other.desktop;\n"
            "\n"
            "[X-Own Group]\n"
            "kept = as it was \n"
            "\n"
            "[Added Associations]\n"
            "image/png=vistrel.desktop;\n"
            "image/jpeg=vistrel.desktop;\n");
  // Doing it again changes nothing.
  const std::string once = list.text();
  // The program already leads the defaults and is in the added list, so a repeated call must not
  // enter it twice.
  list.makeDefault("image/png", "vistrel.desktop");
  EXPECT_EQ(list.text(), once);
}

// The inserted key, the blank separator and the new group all end in CR LF, while the existing
// image/png line does not even gain a final semicolon.
TEST(MimeAppsList, NewLinesFollowTheFilesLineEnds) {
  MimeAppsList list = MimeAppsList::Parse("[Default Applications]\r\nimage/png=a.desktop\r\n");
  list.makeDefault("image/gif", "vistrel.desktop");
  EXPECT_EQ(list.text(),
            "[Default Applications]\r\nimage/png=a.desktop\r\nimage/gif=vistrel.desktop;\r\n"
            "\r\n[Added Associations]\r\nimage/gif=vistrel.desktop;\r\n");
}

TEST(MimeAppsList, AnEmptyOrMissingListGetsBothGroups) {
  MimeAppsList list = MimeAppsList::Parse("");
  list.makeDefault("image/x-tga", "vistrel.desktop");
  EXPECT_EQ(list.text(),
            "[Default Applications]\nimage/x-tga=vistrel.desktop;\n\n"
            "[Added Associations]\nimage/x-tga=vistrel.desktop;\n");
  // A last line without a line feed gets one; its text stays.
  MimeAppsList unterminated = MimeAppsList::Parse("[Default Applications]\nimage/png=a.desktop");
  // The semicolon inside the second name is written with a backslash; unescaped, it would read
  // back as two entries.
  unterminated.setApplications(kDefault, "image/png", {"b.desktop", "semi;colon.desktop"});
  EXPECT_EQ(unterminated.text(), "[Default Applications]\nimage/png=b.desktop;semi\\;colon.desktop;\n");
}

// Both matching lines get the new list, so no stale value is left in either group, and each keeps
// its own spelling of the key.
TEST(MimeAppsList, RepeatedGroupsAndKeysAreAllRewritten) {
  MimeAppsList list = MimeAppsList::Parse(
      "[Default Applications]\nimage/png=a.desktop\n[Other]\n[Default Applications]\nIMAGE/PNG=b.desktop\n");
  list.setApplications(kDefault, "image/png", {"vistrel.desktop"});
  EXPECT_EQ(list.text(),
            "[Default Applications]\nimage/png=vistrel.desktop;\n[Other]\n[Default Applications]\n"
            "IMAGE/PNG=vistrel.desktop;\n");
  // An empty list deletes the lines instead of writing an empty value. The group headers stay,
  // even with nothing under them.
  list.setApplications(kDefault, "image/png", {});
  EXPECT_EQ(list.text(), "[Default Applications]\n[Other]\n[Default Applications]\n");
}

}  // namespace
}  // namespace vistrel
