// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "tools/resize/ini_document.h"
#include "tools/resize/size_presets.h"
#include "util/error.h"

namespace vistrel::resize {
namespace {

// Checks how presets are stored in an INI file, and the INI parser beneath them. The tests write
// through SizePresetsFile and compare the raw bytes on disk, or put raw text on disk and read it
// through the class. Preset sections and the numbered name list are written by separate calls, so
// a caller has to keep the two in step. Each test works in its own temporary folder.
std::string ReadText(const std::string& path) {
  const auto bytes = test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text) {
  test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Sections appear in the order of their first write, which is why the name list comes last here.
// The file is complete after each call, with no flush or close before it is read back. The "Big"
// section also records the defaults of a fresh SizePreset.
TEST(SizePresets, WritesTheIniLayout) {
  test::TempDir dir;
  SizePresetsFile file(SizePresetsFile::PathInFolder(dir.path().string()));
  EXPECT_EQ(file.path(), dir.file("vistrel.SizePre"));
  SizePreset p;
  p.pixel_group_enabled = false;
  p.percent_group_enabled = true;
  p.width = 640;
  p.height = 480;
  p.filter = 5;
  p.keep_ratio = false;
  p.type = 1;
  file.writePreset("Small", p);
  file.writePreset("Big", SizePreset{});
  file.writeNames({"Small", "Big"});
  EXPECT_EQ(ReadText(file.path()),
            "[Small]\nGBPix=0\nGBPer=1\nActWidEdit=640\nActHeiEdit=480\nTypeCombo=5\nRatioCheckBox=0\nRdoType=1\n\n"
            "[Big]\nGBPix=1\nGBPer=0\nActWidEdit=0\nActHeiEdit=0\nTypeCombo=6\nRatioCheckBox=1\nRdoType=0\n\n"
            "[Size_Presets]\nCount=2\n1=Small\n2=Big\n\n");
  EXPECT_EQ(file.readPreset("Small"), p);
  EXPECT_EQ(file.readPreset("small"), p);  // names compare without case
  EXPECT_EQ(file.readNames(), (std::vector<std::string>{"Small", "Big"}));
}

TEST(SizePresets, MissingKeysReadAsDefaults) {
  test::TempDir dir;
  const std::string path = dir.file("vistrel.SizePre");
  SizePresetsFile file(path);
  // A missing file reads like an empty one and is not an error.
  EXPECT_TRUE(file.readNames().empty());  // no file at all
  EXPECT_EQ(file.readPreset("Anything"), SizePreset{});

  // Sections and keys are written in another case and with CR LF, and still have to be found. Key
  // 2 is absent, so its place is filled with an empty name and "Third" stays third. "junk" is no
  // number and reads as the default 0.
  WriteText(path, "[size_presets]\r\nCOUNT=3\r\n1=Bare\r\n3=Third\r\n\r\n[BARE]\r\ntypecombo=0x2\r\nActWidEdit=junk\r\n");
  EXPECT_EQ(file.readNames(), (std::vector<std::string>{"Bare", "", "Third"}));
  SizePreset expected;
  expected.filter = 2;  // hexadecimal after "0x"
  EXPECT_EQ(file.readPreset("Bare"), expected);
  const SizePreset bare = file.readPreset("Bare");
  EXPECT_EQ(bare.width, 0);
  EXPECT_EQ(bare.height, 0);

  // The same object sees the new text, so it must not keep contents from an earlier read.
  WriteText(path, "[Size_Presets]\nCount=2000000000\n");
  // A count from the file is capped, otherwise this one line would ask for two billion names.
  EXPECT_EQ(file.readNames().size(), static_cast<std::size_t>(kMaxPresetCount));
  WriteText(path, "[Size_Presets]\nCount=-4\n");
  EXPECT_TRUE(file.readNames().empty());
}

// Section names compare without case, so writing "twin" updates the existing [Twin] in place and
// keeps its first spelling. The name list does keep both entries, and both then lead to the same
// 30x20 values.
TEST(SizePresets, DuplicateNamesShareOneSection) {
  test::TempDir dir;
  SizePresetsFile file(dir.file("p.SizePre"));
  SizePreset a;
  a.width = 10;
  a.height = 20;
  file.writePreset("Twin", a);
  a.width = 30;
  file.writePreset("twin", a);
  file.writeNames({"Twin", "Twin"});
  EXPECT_EQ(ReadText(file.path()),
            "[Twin]\nGBPix=1\nGBPer=0\nActWidEdit=30\nActHeiEdit=20\nTypeCombo=6\nRatioCheckBox=1\nRdoType=0\n\n"
            "[Size_Presets]\nCount=2\n1=Twin\n2=Twin\n\n");
}

// Erasing removes only the section; the following writeNames renumbers the list. It also has to
// drop the old key 3, which would otherwise remain beside Count=2.
TEST(SizePresets, DeletingLeavesNoGap) {
  test::TempDir dir;
  SizePresetsFile file(dir.file("p.SizePre"));
  for (const char* name : {"A", "B", "C"}) file.writePreset(name, SizePreset{});
  file.writeNames({"A", "B", "C"});
  file.erasePreset("b");
  file.writeNames({"A", "C"});
  const std::string text = ReadText(file.path());
  EXPECT_EQ(text.find("[B]"), std::string::npos);
  EXPECT_NE(text.find("[Size_Presets]\nCount=2\n1=A\n2=C\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("3="), std::string::npos);
}

TEST(SizePresets, UnchangedFileIsNotRewritten) {
  test::TempDir dir;
  const std::string path = dir.file("p.SizePre");
  // Comments and CR LF would not survive a rewrite.
  const std::string original = "; kept\r\n[Size_Presets]\r\nCount=1\r\n1=A\r\n\r\n[A]\r\nGBPix=1\r\n";
  WriteText(path, original);
  SizePresetsFile file(path);
  // Neither call changes any content: there is no such section, and the list already holds just
  // "A". Saving has to be skipped in both cases, or the comment and the line ends would be lost.
  file.erasePreset("Missing");
  file.writeNames({"A"});
  EXPECT_EQ(ReadText(path), original);
}

TEST(SizePresets, LongLinesAndWriteFailures) {
  test::TempDir dir;
  const std::string path = dir.file("p.SizePre");
  WriteText(path, "[Size_Presets]\nCount=1\n1=" + std::string(300, 'n') + "\n");
  const auto names = SizePresetsFile(path).readNames();
  ASSERT_EQ(names.size(), 1u);
  // The 2 stands for the "1=" in front of the name, which counts towards the line length: 255 - 2
  // leaves 253 of the 300 letters.
  EXPECT_EQ(names[0].size(), IniDocument::kMaxLine - 2);  // the line was cut at 255 characters

  const std::string before = ReadText(path);
  SizePresetsFile file(path);
  // With its brackets this name would make a header line of 302 characters, longer than a line
  // that can be read back. The refusal must come before the file is touched, as the next check
  // shows.
  EXPECT_THROW(file.writePreset(std::string(300, 'x'), SizePreset{}), Error);
  EXPECT_EQ(ReadText(path), before);

  // The folder is not created on demand; the failed write reaches the caller as an Error.
  SizePresetsFile nowhere(dir.file("missing-folder/p.SizePre"));
  EXPECT_THROW(nowhere.writePreset("A", SizePreset{}), Error);
}

TEST(IniDocument, KeysAndSectionsIgnoreCaseAndKeepOrder) {
  // Covers several rules at once: text before the first section is dropped, blanks around key and
  // value are trimmed, and [ONE] continues [One] instead of starting a new section.
  IniDocument doc = IniDocument::Parse("junk before sections\n[One]\nb=2\na=1\nB=3\n[two]\nx = y \n[ONE]\nc=4\n");
  EXPECT_EQ(doc.readString("one", "B", ""), "2");  // the first of duplicate keys counts
  EXPECT_EQ(doc.readString("TWO", "X", ""), "y");
  EXPECT_EQ(doc.keys("one"), (std::vector<std::string>{"b", "a", "c"}));
  doc.writeInteger("Three", "n", -5);
  // The key exists as "a" and keeps that spelling, so the result shows a=1 and not A=1.
  doc.writeBool("one", "A", true);
  // The later B=3 must not reappear once b is deleted; the duplicate was already dropped while
  // parsing.
  doc.deleteKey("ONE", "b");
  EXPECT_EQ(doc.serialize(), "[One]\na=1\nc=4\n\n[two]\nx=y\n\n[Three]\nn=-5\n\n");
}

}  // namespace
}  // namespace vistrel::resize
