// Vistrel - picture viewer and organiser.
// Matrix files: the text rules, the colour names and numbers, and the bitmap copy on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive/matrix/matrix_file.h"
#include "archive/matrix/matrix_text.h"
#include "archive/zlb/zlb_archive.h"
#include "formats/bmp.h"
#include "formats/own/own_test_support.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::TempDir;

// These are 0xRRGGBB, as pixelRgb returns them. Numbers in a matrix text have red in the low byte
// instead, so $0000FF there is kRed here.
constexpr std::uint32_t kRed = 0xFF0000, kLime = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

// Lists the pixels row by row from the top, left to right, so that the expected lists read in the
// order of the text.
std::vector<std::uint32_t> Pixels(const Bitmap& b) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) out.push_back(b.pixelRgb(x, y));
  return out;
}

// A matrix file whose entry 0 holds `text`, made with the container's writer.
std::string WriteMatrixFile(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::string source = dir.file("matrix.txt");
  test::WriteBytes(source, std::vector<std::uint8_t>(text.begin(), text.end()));
  TZLBArchive zlb;
  zlb.CompressionLevel = TFileCompressionLevel::fcMaximum;
  zlb.CreateArchive(dir.file(name));
  zlb.AddFile(source);
  zlb.CloseArchive();
  // The source goes once it is in the container. A matrix.txt found later could then only come
  // from a load that unpacked the entry.
  std::filesystem::remove(source);
  return dir.file(name);
}

// The first line sets the width, one less than its number of values, and the number of lines less
// one is the height. Three lines of three values give 2 x 2, and four lines, one of them empty,
// give a height of 3. A final line break or a trailing comma adds nothing to either count.
TEST(MatrixText, WorkedValues) {
  const struct {
    const char* what;
    std::string text;
    int width, height;
    std::vector<std::uint32_t> pixels;
  } cases[] = {
      {"three lines of three colours", "clRed,clLime,clBlue\nclRed,clLime,clBlue\nclRed,clLime,clBlue", 2, 2,
       {kRed, kLime, kRed, kLime}},
      {"CR LF and a final break", "clRed,clLime,clBlue\r\nclRed,clLime,clBlue\r\nclRed,clLime,clBlue\r\n", 2, 2,
       {kRed, kLime, kRed, kLime}},
      {"CR alone", "clRed,clLime,clBlue\rclBlue,clBlue,clBlue\r0", 2, 2, {kRed, kLime, kBlue, kBlue}},
      {"a trailing comma adds no value", "clRed,clLime,clBlue,\nclRed,clLime,clBlue,\nclRed,clLime,clBlue,", 2, 2,
       {kRed, kLime, kRed, kLime}},
      {"an empty line stays black", "clRed,clLime,clBlue\n\nclBlue,clBlue,clBlue\nclBlack", 2, 3,
       {kRed, kLime, kBlack, kBlack, kBlue, kBlue}},
      {"a short line leaves black", "clRed,clLime,clBlue\nclBlue\nclBlack", 2, 2, {kRed, kLime, kBlue, kBlack}},
      {"longer lines are read beyond the width", "clRed,clLime,clBlue\nclBlue,clBlue,clBlue,clBlue,clRed\nclBlack", 2, 2,
       {kRed, kLime, kBlue, kBlue}},
      {"one pixel", "$0000FF,0\n", 1, 0, {}},
  };
  for (const auto& c : cases) {
    // Height 0 marks a text that must be refused. "$0000FF,0" has two values, hence width 1, but a
    // single line leaves no row of pixels.
    if (c.height == 0) {
      EXPECT_THROW(MatrixBitmapFromText(c.text), Error) << c.what;
      continue;
    }
    const Bitmap b = MatrixBitmapFromText(c.text);
    EXPECT_EQ(b.format(), PixelFormat::k32) << c.what;
    EXPECT_EQ(b.width(), c.width) << c.what;
    EXPECT_EQ(b.height(), c.height) << c.what;
    EXPECT_EQ(Pixels(b), c.pixels) << c.what;
  }
}

TEST(MatrixText, ValuesThatAreNoColourAndTextsWithoutPixelsFail) {
  // Some of these fail on a value: an empty one between commas, an unknown name, or digits
  // followed by a letter. Others have no pixels: "clRed" on three lines has width 0, and
  // "clRed,clRed" on one line has height 0.
  for (const char* text : {"clRed,,clBlue\nclRed,clLime,clBlue\nx", "clRed,clLime,clBlue\nclRed,clNavyBlue,clBlue\nx",
                           "", "\n\n", "clRed\nclRed\nclRed", "clRed,clRed\n", "a,b\nc,d\n1,2x\n",
                           // beyond the last line and the width, values must still be colours
                           "clRed,clLime\nclRed,clLime,oops\nx"}) {
    EXPECT_THROW(MatrixBitmapFromText(text), Error) << text;
  }
  // An absurd size is refused before anything is allocated.
  std::string huge(70000, ',');
  // The first line becomes "0", 70000 commas and "0", which is 70001 values and a width of 70000.
  // The values between the commas are empty and would be errors too, so the TooLarge code below
  // also shows that the size is checked before the values.
  huge.insert(0, "0");
  huge += "0";
  huge.append(70000, '\n');
  try {
    MatrixBitmapFromText(huge);
    FAIL() << "a 70000 x 70000 matrix was accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::TooLarge);
  }
}

// Names match in any letter case, but blanks may only stand before a number, not before a name or
// after a value. Hexadecimal takes $ and up to 32 bits, so $FFFFFFFF is -1 while nine digits are
// refused. System colours such as clBtnFace have the top bit set and are negative as 32-bit
// integers.
TEST(MatrixText, ColourNamesAndNumbers) {
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"clBlack", 0},           {"CLRED", 0x0000FF},      {"clmaroon", 0x000080},   {"clGreen", 0x008000},
      {"clOlive", 0x008080},    {"clNavy", 0x800000},     {"clPurple", 0x800080},   {"clTeal", 0x808000},
      {"clGray", 0x808080},     {"clSilver", 0xC0C0C0},   {"clLime", 0x00FF00},     {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},     {"clFuchsia", 0xFF00FF},  {"clAqua", 0xFFFF00},     {"clWhite", 0xFFFFFF},
      {"clScrollBar", static_cast<std::int32_t>(0x80000000u)}, {"clInfoBk", static_cast<std::int32_t>(0x80000018u)},
      {"clBtnFace", static_cast<std::int32_t>(0x8000000Fu)},   {"cl3DDkShadow", static_cast<std::int32_t>(0x80000015u)},
      {"clNone", 0x1FFFFFFF},   {"255", 255},             {"  255", 255},           {"-1", -1},
      {"+16", 16},              {"$FF", 255},             {"$00ff00", 0x00FF00},    {"-$10", -16},
      {"$FFFFFFFF", -1},        {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"$123456789", std::nullopt}, {"255 ", std::nullopt}, {" clRed", std::nullopt},
      {"", std::nullopt},       {"$", std::nullopt},      {"-", std::nullopt},      {"0x10", std::nullopt},
      {"clRed2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorFromText(c.text), c.value) << c.text;

  EXPECT_EQ(ColorToRgb(0x0000FF), 0xFF0000u);  // red is the low byte
  // The lowest and highest of the three bytes change places: 0x12 34 56 becomes 0x56 34 12.
  EXPECT_EQ(ColorToRgb(0x123456), 0x563412u);
  EXPECT_EQ(ColorToRgb(kClNone), 0xFFFFFFu);
  EXPECT_EQ(ColorToRgb(static_cast<std::int32_t>(0x80000005u)), 0xFFFFFFu);  // clWindow
  EXPECT_EQ(ColorToRgb(static_cast<std::int32_t>(0x80000008u)), 0x000000u);  // clWindowText
  // "-1" and "$FFFFFFFF" are accepted as colours, so this index must give a defined result as
  // well.
  EXPECT_EQ(ColorToRgb(-1), 0x000000u);  // a system index beyond the 25
}

TEST(MatrixFile, ReadsEntryZeroInMemoryAndSavesTheBitmapCopy) {
  TempDir dir;
  const std::string file = WriteMatrixFile(dir, "pic.vsmax", "clRed,clLime,clBlue\nclYellow,clWhite,0\nclRed,clLime,clBlue\n");
  const std::string copy = dir.file("data/vistrel.bmp");
  std::filesystem::create_directories(dir.file("data"));
  // Old content in the copy's place shows that a load replaces a file that is already there.
  test::WriteBytes(copy, {'o', 'l', 'd'});
  const Bitmap b = ReadMatrixFile(file, copy);
  // clYellow is 0x00FFFF with red in the low byte, hence 0xFFFF00 here. The last value of each
  // line and the whole third line only count towards the size.
  EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{kRed, kLime, 0xFFFF00, 0xFFFFFF}));
  // Nothing but the copy was written: not the entry's text under its stored name.
  EXPECT_EQ(std::filesystem::directory_iterator(dir.file("data"))->path().filename(), "vistrel.bmp");
  EXPECT_FALSE(std::filesystem::exists(dir.file("matrix.txt")));
  // An independent reader sees the same pixels in the copy.
  const Bitmap seen = test::DecodeWithMagick(copy, 2, 2);
  EXPECT_EQ(Pixels(seen), Pixels(b));
  EXPECT_EQ(ReadBmp(test::ReadBytes(copy)), b);

  // Without a copy path nothing is written.
  std::filesystem::remove(copy);
  EXPECT_EQ(ReadMatrixFile(file, ""), b);
  EXPECT_FALSE(std::filesystem::exists(copy));
}

// The copy may be replaced only after the container has been read and its text accepted, so each
// failure here has to leave the old three bytes.
TEST(MatrixFile, ContainerFaultsFailTheLoadAndLeaveTheCopyAlone) {
  TempDir dir;
  const std::string copy = dir.file("vistrel.bmp");
  test::WriteBytes(copy, {'o', 'l', 'd'});
  // No entries at all.
  TZLBArchive zlb;
  zlb.CreateArchive(dir.file("empty.vsmax"));
  std::vector<std::string> none;
  // Adding an empty list makes a well-formed container without entries, so that the request for
  // entry 0 is what fails.
  zlb.AddFiles(none);
  zlb.CloseArchive();
  try {
    ReadMatrixFile(dir.file("empty.vsmax"), copy);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Index out of bounds");
  }
  const std::string bad = WriteMatrixFile(dir, "bad.vsmax", "clRed,,clBlue\nclRed,clLime,clBlue\nx\n");
  EXPECT_THROW(ReadMatrixFile(bad, copy), Error);
  EXPECT_THROW(ReadMatrixFile(dir.file("missing.vsmax"), copy), Error);
  // The copy cannot be written: the load fails too.
  const std::string good = WriteMatrixFile(dir, "good.vsmax", "1,2,3\n4,5,6\n7,8,9\n");
  // This matrix is valid, so the missing folders are the only reason to fail: the load does not
  // create them for the copy.
  EXPECT_THROW(ReadMatrixFile(good, dir.file("no/such/folder/vistrel.bmp")), Error);
  EXPECT_EQ(test::ReadBytes(copy), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

}  // namespace
}  // namespace vistrel
