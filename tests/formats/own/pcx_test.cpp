// Vistrel - picture viewer and organiser.
#include "formats/pcx.h"

#include <gtest/gtest.h>

#include "formats/messages.h"
#include "formats/own/own_test_support.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;
using test::FirstDifference;

// A 128-byte header; rows and trailer are appended by the caller.
std::vector<std::uint8_t> Header(int version, int bits, int planes, int width, int height, int bytes_per_line) {
  // Zero filling leaves x min and y min at 0 and the 16-colour palette black, so a test sets only
  // the bytes it is about.
  std::vector<std::uint8_t> h(128, 0);
  h[0] = 10;
  h[1] = static_cast<std::uint8_t>(version);
  h[2] = 1;
  h[3] = static_cast<std::uint8_t>(bits);
  // The fields hold the last column and row, not the size, low byte first: width 300 is stored as
  // 299, that is 0x2B, then 0x01.
  h[8] = static_cast<std::uint8_t>(width - 1), h[9] = static_cast<std::uint8_t>((width - 1) >> 8);
  h[10] = static_cast<std::uint8_t>(height - 1), h[11] = static_cast<std::uint8_t>((height - 1) >> 8);
  h[65] = static_cast<std::uint8_t>(planes);
  // Counts the bytes of one plane; a whole row takes this many times the number of planes.
  h[66] = static_cast<std::uint8_t>(bytes_per_line), h[67] = static_cast<std::uint8_t>(bytes_per_line >> 8);
  return h;
}

// Takes ints so that loop variables can stand in the braces without a cast; each value is cut to
// its low 8 bits.
void Append(std::vector<std::uint8_t>& d, std::initializer_list<int> bytes) {
  for (int b : bytes) d.push_back(static_cast<std::uint8_t>(b));
}

// An accepted file gives "", so a search for a word of the message fails as well. Exceptions other
// than Error pass through.
std::string ErrorText(const std::vector<std::uint8_t>& data) {
  try {
    DecodePcx(data);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// ReadPcxFile fills a bitmap the caller owns. A refusal must leave it as it was, so each case
// starts from known content and compares it afterwards.
TEST(PcxHeader, RefusalsKeepTheBitmapAndGiveTheirReason) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    const char* reason;
  };
  std::vector<std::uint8_t> first5 = Header(5, 8, 3, 4, 4, 4);
  first5[0] = 5;
  std::vector<Case> cases = {
      {"first byte 5", first5, kPcxNotPcxFile},
      {"2 bits per pixel", Header(5, 2, 1, 4, 4, 1), kPcxNotValidFile},
      {"header cut short", Header(5, 8, 1, 4, 4, 4), kPcxNotPcxFile},
  };
  // Acts on the last case, so "header cut short" has to stay at the end of the list.
  cases.back().data.resize(60);
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("x.pcx");
    test::WriteBytes(path, c.data);
    // A size of 3 x 2 and one pixel set to 7 make it visible if the reader resizes or clears the
    // bitmap before it refuses the file.
    Bitmap bitmap(3, 2, PixelFormat::k8);
    bitmap.row(1)[2] = 7;
    const Bitmap before = bitmap;
    try {
      ReadPcxFile(path, bitmap);
      // Records the failure without leaving the test, so the comparison after the handler still
      // runs.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.reason);
    }
    EXPECT_TRUE(bitmap == before);
  }
}

TEST(PcxHeader, AbsurdOrUnusableSizesAreRefused) {
  // 65535 x 65535 x 3 bytes is about 12.9 GB. Only the header is supplied, and the refusal must
  // name the size rather than the missing rows.
  std::vector<std::uint8_t> huge = Header(5, 8, 3, 65535, 65535, 65535);
  EXPECT_EQ(ErrorText(huge), msg::kImageTooLarge);
  std::vector<std::uint8_t> empty = Header(5, 8, 1, 4, 4, 4);
  empty[4] = 5;  // x min 5, x max 4: the 16-bit width is 0
  empty[8] = 4;
  EXPECT_EQ(ErrorText(empty), msg::kInvalidImageSize);
  // A row longer than width x 4 + 20 bytes does not fit the row buffer.
  std::vector<std::uint8_t> long_rows = Header(5, 8, 3, 2, 1, 10);
  // 3 planes of 10 bytes make a 30-byte row, and the limit for width 2 is 2 x 4 + 20 = 28.
  EXPECT_NE(ErrorText(long_rows).find("not supported"), std::string::npos);
  // A 256-colour file too short to hold its palette.
  std::vector<std::uint8_t> no_palette = Header(5, 8, 1, 2, 1, 2);
  // The file is now 130 bytes long, while the marker and the palette alone take 769.
  Append(no_palette, {1, 2});
  EXPECT_NE(ErrorText(no_palette).find("palette"), std::string::npos);
}

TEST(PcxPalette, VersionTwoWidensTwoBitLevelsAndSixteenColoursGetFourCPlusThree) {
  // 1 bit x 4 planes, 2 x 1 pixels: pixel 0 has index 0, pixel 1 index 15.
  for (int version : {2, 5}) {
    SCOPED_TRACE(version);
    std::vector<std::uint8_t> d = Header(version, 1, 4, 2, 1, 1);
    const int pal[] = {0, 1, 2, 3, 255, 128};
    for (int i = 0; i < 6; ++i) d[16 + i] = static_cast<std::uint8_t>(pal[i]);
    // Entry 15 starts at 16 + 3 x 15. White stays white in both versions: 255 >> 2 = 63 and 4 x 63
    // + 3 = 255.
    d[16 + 45] = 255, d[16 + 46] = 255, d[16 + 47] = 255;
    // Bytes below 0xC0 stand for themselves in the run-length coding, so each 0x40 is the single
    // byte of one plane and not a run count.
    Append(d, {0x40, 0x40, 0x40, 0x40});  // bit for pixel 1 set in every plane
    const Bitmap b = DecodePcx(d);
    ASSERT_EQ(b.format(), PixelFormat::k8);
    ASSERT_EQ(b.palette().size(), 16u);
    auto rgb = [](const PaletteColor& c) { return std::vector<int>{c.red, c.green, c.blue}; };
    if (version == 2) {
      // Version 2 spreads the levels 0 to 3 to 0, 21, 42 and 63 before the 4c + 3 step, so 1 gives
      // 87 and 2 gives 171. In the next entry 3 gives 255, while 255 and 128 go through >> 2 as in
      // version 5.
      EXPECT_EQ(rgb(b.palette()[0]), (std::vector<int>{3, 4 * 21 + 3, 4 * 42 + 3}));
      EXPECT_EQ(rgb(b.palette()[1]), (std::vector<int>{255, 255, 4 * 32 + 3}));
    } else {
      // Here 0, 1 and 2 all become 0 in >> 2, and 4 x 0 + 3 leaves 3.
      EXPECT_EQ(rgb(b.palette()[0]), (std::vector<int>{3, 3, 3}));
      EXPECT_EQ(rgb(b.palette()[1]), (std::vector<int>{3, 255, 4 * 32 + 3}));
    }
    EXPECT_EQ(b.row(0)[0], 0);
    EXPECT_EQ(b.row(0)[1], 15);
    EXPECT_EQ(b.pixelRgb(1, 0), 0xFFFFFFu);
  }
}

TEST(PcxPalette, VersionThreeUsesTheFixedPalette) {
  std::vector<std::uint8_t> d = Header(3, 1, 4, 1, 1, 1);
  // If these bytes were used they would show as 4 x 50 + 3 = 203, a value none of the checks below
  // expects.
  for (int i = 0; i < 48; ++i) d[16 + i] = 200;  // ignored
  Append(d, {0x80, 0x00, 0x80, 0x80});            // index 1 + 4 + 8 = 13
  const Bitmap b = DecodePcx(d);
  EXPECT_EQ(b.row(0)[0], 13);
  EXPECT_EQ(b.pixelRgb(0, 0), (std::uint32_t{4 * 63 + 3} << 16) | (3u << 8) | (4u * 63 + 3));  // (63,0,63)
  // Entry 7 is the lighter grey, 171, and entry 8 the darker one, 87; the pixel check above would
  // not notice the two being swapped.
  EXPECT_EQ(b.palette()[7], (PaletteColor{4 * 42 + 3, 4 * 42 + 3, 4 * 42 + 3, 0}));
  EXPECT_EQ(b.palette()[8], (PaletteColor{4 * 21 + 3, 4 * 21 + 3, 4 * 21 + 3, 0}));
}

TEST(PcxPalette, TwoHundredFiftySixColoursComeFromTheFileEndAsFourC) {
  std::vector<std::uint8_t> d = Header(5, 8, 1, 3, 1, 3);
  Append(d, {0, 1, 2});
  // The marker byte and 256 x 3 colour bytes form the last 769 bytes of the file.
  d.push_back(12);
  for (int i = 0; i < 256; ++i) Append(d, {255, i, 3});
  const Bitmap b = DecodePcx(d);
  ASSERT_EQ(b.format(), PixelFormat::k8);
  // These components become (c >> 2) x 4 without the + 3 of the 16-colour palettes, so full
  // intensity ends at 252.
  EXPECT_EQ(b.pixelRgb(0, 0), 0xFC0000u);               // 255 -> 252, 0 -> 0, 3 -> 0
  EXPECT_EQ(b.pixelRgb(2, 0), 0xFC0000u);               // green 2 -> 0
  EXPECT_EQ(b.palette()[200].green, 200);               // 200 >> 2 = 50, x 4 = 200
  EXPECT_EQ(b.palette()[203].green, 200);
}

TEST(PcxDecode, TrueColourOddWidthWithPaddedPlanesShowsExactlyWidthPixels) {
  // 3 pixels, bytes per line 4: each plane carries one padding byte.
  std::vector<std::uint8_t> d = Header(5, 8, 3, 3, 2, 4);
  // A row is stored plane by plane: pixel 0 takes 10, 40 and 70, the first byte of each plane. The
  // 99s are padding and must not appear in a pixel.
  Append(d, {10, 20, 30, 99, 40, 50, 60, 99, 70, 80, 90, 99});
  // A byte from 0xC0 up carries a run count in its low 6 bits, so 0xC4, 1 means four ones. A data
  // byte of 0xC5 therefore needs a run of one, 0xC1, 0xC5.
  Append(d, {0xC4, 1, 0xC4, 2, 0xC3, 3, 0xC1, 0xC5});  // runs; the last padding byte 0xC5 is escaped
  const Bitmap b = DecodePcx(d);
  ASSERT_EQ(b.format(), PixelFormat::k24);
  ASSERT_EQ(b.width(), 3);
  EXPECT_EQ(b.pixelRgb(0, 0), 0x0A2846u);
  EXPECT_EQ(b.pixelRgb(1, 0), 0x143250u);
  EXPECT_EQ(b.pixelRgb(2, 0), 0x1E3C5Au);
  EXPECT_EQ(b.pixelRgb(0, 1), 0x010203u);
  EXPECT_EQ(b.pixelRgb(2, 1), 0x010203u);
}

TEST(PcxDecode, ARunPastTheRowEndIsNotCarriedIntoTheNextRow) {
  std::vector<std::uint8_t> d = Header(5, 8, 1, 2, 2, 2);
  Append(d, {0xC5, 7, 8, 9});  // a run of 5 sevens for a 2-byte row, then row 1 = 8, 9
  d.push_back(12);
  for (int i = 0; i < 256; ++i) Append(d, {i, i, i});
  const Bitmap b = DecodePcx(d);
  EXPECT_EQ(b.row(0)[0], 7);
  EXPECT_EQ(b.row(0)[1], 7);
  // With the three surplus sevens carried over, this row would start with 7, 7.
  EXPECT_EQ(b.row(1)[0], 8);
  EXPECT_EQ(b.row(1)[1], 9);
}

TEST(PcxDecode, TruncatedRowsKeepTheInitialFillAndUndecodedKindsKeepTheSize) {
  std::vector<std::uint8_t> d = Header(5, 8, 3, 2, 3, 2);
  Append(d, {1, 2, 3, 4, 5, 6, 7});  // row 0 and one byte of row 1
  const Bitmap b = DecodePcx(d);
  EXPECT_EQ(b.pixelRgb(0, 0), 0x010305u);
  // A row takes 6 bytes, so the seventh is the red of this pixel. It stays white because a row is
  // placed only when complete; the missing data raises no error.
  EXPECT_EQ(b.pixelRgb(0, 1), 0xFFFFFFu);
  EXPECT_EQ(b.pixelRgb(1, 2), 0xFFFFFFu);

  // 4 bits in one plane gives a bitmap of the right size without an error, unlike 2 bits, which is
  // refused. 9 pixels of 4 bits need 5 bytes per line.
  const Bitmap four = DecodePcx(Header(5, 4, 1, 9, 5, 5));
  EXPECT_EQ(four.width(), 9);
  EXPECT_EQ(four.height(), 5);
}

// Fixtures written by netpbm and ImageMagick, compared with their source pictures.
TEST(PcxDecode, IndependentlyWrittenFilesMatchTheirSources) {
  // The masks work on all three components at once. A component of 201 becomes 200 with the first
  // and 203 with the second, the same as (c >> 2) x 4 without and with + 3.
  auto six_bit = [](std::uint32_t c) { return c & 0xFCFCFCu; };
  auto sixteen = [](std::uint32_t c) { return (c & 0xFCFCFCu) | 0x030303u; };
  struct Case {
    const char* pcx;
    const char* source;
    std::function<std::uint32_t(std::uint32_t)> colour;
    PixelFormat format;
  };
  const std::vector<Case> cases = {
      {"rgb24_netpbm.pcx", "source_rgb.ppm", nullptr, PixelFormat::k24},
      {"rgb24_magick.pcx", "source_rgb.ppm", nullptr, PixelFormat::k24},
      {"pal256_netpbm.pcx", "source_200colours.ppm", six_bit, PixelFormat::k8},
      {"pal16_netpbm.pcx", "source_12colours.ppm", sixteen, PixelFormat::k8},
      {"mono_netpbm.pcx", "checker.pbm", nullptr, PixelFormat::k1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pcx);
    Bitmap b;
    ReadPcxFile(DataPath(std::string("own/") + c.pcx), b);
    EXPECT_EQ(b.format(), c.format);
    Bitmap expected = test::ReadNetpbm(DataPath(std::string("own/") + c.source));
    // An empty function means the colours must match unchanged; calling it would throw
    // std::bad_function_call.
    if (c.colour) expected = test::MapColours(expected, c.colour);
    EXPECT_EQ(FirstDifference(b, expected), "");
  }
}

// A bitmap with every kind of content the writer's four types see.
Bitmap Sample(PixelFormat format, int width, int height) {
  Bitmap b(width, height, format);
  if (format == PixelFormat::k8) {
    for (int i = 0; i < 256; ++i)
      b.palette()[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                   static_cast<std::uint8_t>(i * 7), 0};
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* row = b.row(y);
      // For the 29 x 9 bitmap v cannot exceed 140 + 24 + 6 = 170, so 200 - v stays positive, while
      // v x 3 may wrap to 8 bits.
      const unsigned v = static_cast<unsigned>(x * 5 + y * 3 + (x * y) % 7);
      switch (format) {
        case PixelFormat::k1:
          // The leftmost pixel is the top bit: x = 9 is mask 0x40 of byte 1. Bits are only
          // cleared, so the pattern relies on the bitmap starting with them set.
          if ((x + y) % 3 == 0) row[x / 8] = static_cast<std::uint8_t>(row[x / 8] & ~(0x80 >> (x % 8)));
          break;
        case PixelFormat::k4:
          // Two pixels share a byte, the even x in the high half. The other half is masked and
          // kept, or each pixel would wipe out its neighbour.
          row[x / 2] = static_cast<std::uint8_t>((x & 1) ? (row[x / 2] & 0xF0) | (v & 15) : (row[x / 2] & 0x0F) | ((v & 15) << 4));
          break;
        case PixelFormat::k8: row[x] = static_cast<std::uint8_t>(v); break;
        default:
          // This branch writes three bytes per pixel, so it fits k24, the only other format these
          // tests pass in.
          row[3 * x] = static_cast<std::uint8_t>(v), row[3 * x + 1] = static_cast<std::uint8_t>(v * 3),
          row[3 * x + 2] = static_cast<std::uint8_t>(200 - v);
      }
    }
  return b;
}

TEST(PcxWrite, TypeFollowsThePixelFormat) {
  EXPECT_EQ(PcxImageTypeFor(PixelFormat::k1), PcxImageType::Monochrome);
  EXPECT_EQ(PcxImageTypeFor(PixelFormat::k4), PcxImageType::Colors16);
  EXPECT_EQ(PcxImageTypeFor(PixelFormat::k8), PcxImageType::Colors256);
  for (PixelFormat f : {PixelFormat::k15, PixelFormat::k16, PixelFormat::k24, PixelFormat::k32})
    EXPECT_EQ(PcxImageTypeFor(f), PcxImageType::TrueColor);
  // The writer does not reduce colours: a 24-bit bitmap asked for as 256 colours is an error.
  EXPECT_THROW(EncodePcx(Sample(PixelFormat::k24, 3, 3), PcxImageType::Colors256), Error);
  EXPECT_THROW(EncodePcx(Sample(PixelFormat::k24, 3, 3), static_cast<PcxImageType>(7)), Error);
}

// Every type written by us, read back by our reader and by ImageMagick. Palette components go
// through 6 bits on the way: the file holds (c >> 2) x 255 / 63.
TEST(PcxWrite, RoundTripsThroughOurReaderAndImageMagick) {
  const bool magick = test::ToolAvailable(test::MagickConvert());
  // Gives the component as the file holds it: 200 >> 2 = 50, and 50 x 255 / 63 = 202 in whole
  // numbers. The largest result is 255, so nothing spills into the next component.
  auto stored = [](std::uint32_t c) {
    std::uint32_t out = 0;
    for (int s = 0; s < 24; s += 8) out |= (((c >> s) & 0xFF) >> 2) * 255 / 63 << s;
    return out;
  };
  test::TempDir dir;
  for (PixelFormat f : {PixelFormat::k1, PixelFormat::k4, PixelFormat::k8, PixelFormat::k24}) {
    SCOPED_TRACE(static_cast<int>(f));
    // Width 29 is no multiple of 8 or 2, so 1-bit and 4-bit rows end in a partly used byte.
    const Bitmap source = Sample(f, 29, 9);
    const std::string path = dir.file("w.pcx");
    WritePcxFile(path, source, PcxImageTypeFor(f));
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    // The writer ends all four types with the 769-byte trailer. The assertion also keeps the
    // subtraction below from wrapping on a short file.
    ASSERT_GE(bytes.size(), 128u + 769u);
    EXPECT_EQ(bytes[bytes.size() - 769], 12);

    Bitmap ours;
    ReadPcxFile(path, ours);
    Bitmap expected = source;
    // The reader reduces the stored value once more: 200 is stored as 202, masked to 200 and read
    // as 203 here, or as 200 for 256 colours.
    if (f == PixelFormat::k4) expected = test::MapColours(source, [&](std::uint32_t c) { return (stored(c) & 0xFCFCFCu) | 0x030303u; });
    if (f == PixelFormat::k8) expected = test::MapColours(source, [&](std::uint32_t c) { return stored(c) & 0xFCFCFCu; });
    EXPECT_EQ(FirstDifference(ours, expected), "");

    if (f == PixelFormat::k1) {
      // ImageMagick takes a set bit of a 1-bit PCX as black, netpbm and the PCX readers of the
      // paint programs as white; netpbm checks this one.
      if (!test::ToolAvailable("pcxtoppm")) continue;
      const test::ToolOutput ppm = test::RunTool({"pcxtoppm", path});
      ASSERT_EQ(ppm.exit_code, 0) << ppm.err;
      test::WriteBytes(dir.file("w.ppm"), std::vector<std::uint8_t>(ppm.out.begin(), ppm.out.end()));
      EXPECT_EQ(FirstDifference(test::ReadNetpbm(dir.file("w.ppm")), source), "");
      continue;
    }
    if (!magick) continue;
    Bitmap theirs = test::DecodeWithMagick(path, 29, 9);
    // ImageMagick takes the palette bytes as they stand, so its expectation stops at the stored
    // value.
    Bitmap expected_magick = f == PixelFormat::k4 || f == PixelFormat::k8 ? test::MapColours(source, stored) : source;
    EXPECT_EQ(FirstDifference(theirs, expected_magick), "");
  }
  // Comes last so that the checks with our own reader have run before the test is marked as
  // skipped.
  if (!magick) GTEST_SKIP() << "ImageMagick convert not installed";
}

}  // namespace
}  // namespace vistrel
