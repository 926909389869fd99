// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/dicom/dicom_reader.h"
#include "formats/dicom/dicom_test_util.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::DicomData;
using test::ReadLines;

// Runs the DICOM reader over fixture files and over data sets built byte by byte, and checks what
// it yields: the text listing of the elements and the grey bitmap. Expected listings are compared
// line for line; a DicomReadError carries the lines listed before the failure, so the same
// comparison works there. Fixture tests go through ReadDicomFile, while the damage and in-memory
// tests hand bytes to ReadDicomBytes or ParseDicomElements. FirstLines shortens an expected
// listing for files that stop early; count must not exceed the number of lines, as the iterator is
// moved unchecked.
std::vector<std::string> FirstLines(const std::vector<std::string>& lines, std::size_t count) {
  return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Grey levels of an 8-bit bitmap, row after row.
std::vector<int> GreyLevels(const Bitmap& bitmap) {
  std::vector<int> levels;
  // Reads the stored bytes, one per pixel, and not the colours. They count as grey levels only
  // because the palette maps index i to grey i, which ListingAndSize checks for its fixtures.
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) levels.push_back(bitmap.row(y)[x]);
  return levels;
}

// ---- Readable fixtures: listing line for line, size, grey palette --------------------------------

struct ReadableCase {
  const char* file;
  const char* expected_listing;  // under expected/
  std::size_t listing_lines;     // 0: the whole expected file
  int width;
  int height;
};

class DicomReadable : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(DicomReadable, ListingAndSize) {
  const ReadableCase& c = GetParam();
  const DicomImage image = ReadDicomFile(DicomData(c.file));
  std::vector<std::string> expected = ReadLines(DicomData(std::string("expected/") + c.expected_listing));
  // A file cut short can borrow the listing of the whole file: truncated_before_pixels.dicom must
  // give exactly the first 17 lines of preamble_8bit.listing.txt.
  if (c.listing_lines) expected = FirstLines(expected, c.listing_lines);
  EXPECT_EQ(image.listing, expected);
  EXPECT_EQ(image.bitmap.width(), c.width);
  EXPECT_EQ(image.bitmap.height(), c.height);
  EXPECT_EQ(image.bitmap.format(), PixelFormat::k8);
  // An ASSERT, because the loop below indexes 256 entries and must not run on a shorter palette.
  ASSERT_EQ(image.bitmap.palette().size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    EXPECT_EQ(image.bitmap.palette()[static_cast<std::size_t>(i)], (PaletteColor{v, v, v, 0}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DicomReadable,
    ::testing::Values(ReadableCase{"preamble_8bit.dicom", "preamble_8bit.listing.txt", 0, 5, 3},
                      ReadableCase{"dicm_at_0.dicom", "dicm_at_0.listing.txt", 0, 5, 3},
                      ReadableCase{"range_16bit.dicom", "range_16bit.listing.txt", 0, 4, 2},
                      ReadableCase{"width511_8bit.dicom", "width511_8bit.listing.txt", 0, 511, 2},
                      ReadableCase{"uniform_16bit.dicom", "uniform_16bit.listing.txt", 0, 3, 2},
                      // Cut inside the pixel data: the range covers the samples that are there.
                      ReadableCase{"truncated_pixels.dicom", "range_16bit.listing.txt", 0, 4, 2},
                      // Cut after (0028,0011): everything up to columns is listed.
                      ReadableCase{"truncated_before_pixels.dicom", "preamble_8bit.listing.txt", 17, 5, 3},
                      // A sequence and an item of undefined length, listed element by element.
                      ReadableCase{"undefined_length.dicom", "undefined_length.listing.txt", 0, 2, 1}),
    [](const ::testing::TestParamInfo<ReadableCase>& p) {
      // gtest allows only letters, digits and underscores in a parameter name, so everything from
      // the first dot is dropped. What remains must be unique within the suite, so a file can
      // appear in one row only.
      std::string name = p.param.file;
      return name.substr(0, name.find('.'));
    });

TEST(DicomPixels, EightBitSamplesAreGreyLevelsRowByRow) {
  const DicomImage image = ReadDicomFile(DicomData("preamble_8bit.dicom"));
  EXPECT_EQ(GreyLevels(image.bitmap), (std::vector<int>{0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90,
                                                        0xA0, 0xB0, 0xC0, 0xD0, 0xFF}));
  EXPECT_EQ(image.bitmap.pixelRgb(4, 2), 0xFFFFFFu & 0xFFFFFF);
  // Pixel (1, 0) holds index 0x10; pixelRgb gives the colour behind it, with the level in all
  // three channels.
  EXPECT_EQ(image.bitmap.pixelRgb(1, 0), 0x101010u);
}

TEST(DicomPixels, SixteenBitRangeIsStretchedAndTruncated) {
  // 100 -> 0, 1100 -> 255, 600 -> 127 (127.5 truncated), 350 -> 63, 850 -> 191.
  const DicomImage image = ReadDicomFile(DicomData("range_16bit.dicom"));
  // The level is (sample - min) * 255 / (max - min), here with min 100 and max 1100: 350 gives 250
  // * 255 / 1000 = 63.75, cut to 63.
  EXPECT_EQ(GreyLevels(image.bitmap), (std::vector<int>{0, 127, 255, 63, 191, 0, 255, 127}));
}

TEST(DicomPixels, UniformSixteenBitImageIsAllZero) {
  const DicomImage image = ReadDicomFile(DicomData("uniform_16bit.dicom"));
  // With all samples equal, max - min is 0, so the stretch has no range to divide by; the expected
  // result is level 0 for all 6 pixels.
  EXPECT_EQ(GreyLevels(image.bitmap), std::vector<int>(6, 0));
}

TEST(DicomPixels, Width511RowsFollowEachOther) {
  const DicomImage image = ReadDicomFile(DicomData("width511_8bit.dicom"));
  // The pattern repeats every 251 samples, which does not divide the width: row 1 starts at 511 %
  // 251 = 9, not 0. Padding bytes mixed into a row, or a row read twice, would therefore show.
  // ASSERT stops at the first wrong pixel instead of reporting up to 1022.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 511; ++x) ASSERT_EQ(image.bitmap.row(y)[x], (y * 511 + x) % 251) << x << "," << y;
}

TEST(DicomPixels, MissingSamplesAreBlack) {
  // Three of the eight samples are left, 100, 600 and 1100. They still include the smallest and
  // the largest, so their levels equal those of the whole file, and the five missing pixels stay
  // 0.
  EXPECT_EQ(GreyLevels(ReadDicomFile(DicomData("truncated_pixels.dicom")).bitmap),
            (std::vector<int>{0, 127, 255, 0, 0, 0, 0, 0}));
  // Here no sample is left, but rows and columns were read before the cut, so the bitmap still has
  // its 5 x 3 = 15 pixels.
  EXPECT_EQ(GreyLevels(ReadDicomFile(DicomData("truncated_before_pixels.dicom")).bitmap), std::vector<int>(15, 0));
}

TEST(DicomPixels, MatchesDcmtkPixelData) {
  const DicomImage image = ReadDicomFile(DicomData("img2dcm_implicit.dicom"));
  const std::vector<std::uint8_t> raw = test::ReadBytes(DicomData("expected/img2dcm_implicit.pixels.raw"));
  // One raw byte per pixel is expected. A wrong size ends the test here, before the comparison
  // prints two long vectors.
  ASSERT_EQ(image.bitmap.width() * image.bitmap.height(), static_cast<int>(raw.size()));
  const std::vector<int> levels = GreyLevels(image.bitmap);
  EXPECT_EQ(levels, std::vector<int>(raw.begin(), raw.end()));
}

// ---- Explicit VR little endian ----------------------------------------------------------------------

// The data set part of a listing (the lines after the meta group), offsets left out: they differ
// because explicit elements are longer, everything else must not.
std::vector<std::string> DataSetLines(const std::vector<std::string>& listing) {
  std::vector<std::string> lines;
  for (const std::string& line : listing) {
    // The meta group names the transfer syntax, so it differs between the two forms by nature and
    // is left out.
    if (line.find(": (0002,") != std::string::npos) continue;
    const std::size_t colon = line.find(": (");
    // "000C: (0008,0008) image type: 1 200" becomes ": (0008,0008) image type: 1 200". Lines
    // without a tag, such as the pixel range or the length line of the pixel data, have no offset
    // to remove and are kept whole.
    lines.push_back(colon == std::string::npos ? line : line.substr(colon));
  }
  return lines;
}

class DicomExplicitVr : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

// dcmtk's conversions of the same data set: the same lines and the same picture.
TEST_P(DicomExplicitVr, ListsAndShowsWhatTheImplicitFormDoes) {
  const auto& [implicit_file, explicit_file] = GetParam();
  const DicomImage implicit_image = ReadDicomFile(DicomData(implicit_file));
  const DicomImage explicit_image = ReadDicomFile(DicomData(explicit_file));
  EXPECT_EQ(DataSetLines(explicit_image.listing), DataSetLines(implicit_image.listing));
  // Two empty listings would also be equal; this makes sure that there was something to compare.
  EXPECT_GT(DataSetLines(explicit_image.listing).size(), 8u);
  EXPECT_EQ(explicit_image.bitmap, implicit_image.bitmap);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DicomExplicitVr,
                         ::testing::Values(std::pair{"preamble_8bit.dicom", "explicit_8bit.dicom"},
                                           std::pair{"range_16bit.dicom", "explicit_16bit.dicom"},
                                           std::pair{"long_vrs_implicit.dicom", "long_vrs_explicit.dicom"},
                                           std::pair{"img2dcm_implicit.dicom", "img2dcm_explicit.dicom"}));

TEST(DicomExplicitVrLengths, LongValueRepresentationsCarryFourByteLengths) {
  const DicomImage image = ReadDicomFile(DicomData("long_vrs_explicit.dicom"));
  // These representations have a 12-byte header instead of 8. A reader that took the two reserved
  // bytes for a length would see 0 and go on in the middle of the header. Four-byte values are
  // listed as one little-endian number: 1145258561 is 0x44434241, the bytes 41 42 43 44.
  const std::vector<std::string> lines = DataSetLines(image.listing);
  // UN, OW, OB and UT values after their two reserved bytes and 4-byte lengths.
  for (const char* line : {": (0009,1001) unknown: 4 1145258561", ": (0028,1201) unknown: 4 50594050",
                           ": (0029,1002) unknown: 6 ......", ": (0040,A160) unknown: 22 free text of a report "})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  EXPECT_EQ(GreyLevels(image.bitmap), (std::vector<int>{0, 15, 31, 47, 63, 255}));  // 0x1000 * 255 / 0xFFFF = 15.9
}

// ---- Failures: the kind of error and what was listed before it ------------------------------------

struct FailCase {
  const char* file;  // under must_fail/
  ErrorCode code;
  std::string message;
  // Passed to DicomData as it stands, unlike file, so the path has to name its own folder.
  const char* listing_source;  // expected/ file whose first lines were listed; null: none
  // 0 takes the whole source file.
  std::size_t listing_lines;
};

class DicomMustFail : public ::testing::TestWithParam<FailCase> {};

TEST_P(DicomMustFail, FailsWithListingSoFar) {
  const FailCase& c = GetParam();
  try {
    ReadDicomFile(DicomData(std::string("must_fail/") + c.file));
    // FAIL leaves the test at once. An exception of another type is not caught below and fails the
    // test as well.
    FAIL() << "read succeeded";
  } catch (const DicomReadError& e) {
    EXPECT_EQ(e.code(), c.code);
    EXPECT_EQ(std::string(e.what()), c.message);
    // Stays empty when there is no listing source, so such a case also demands that nothing was
    // listed before the refusal.
    std::vector<std::string> expected;
    if (c.listing_source) {
      expected = ReadLines(DicomData(c.listing_source));
      if (c.listing_lines) expected = FirstLines(expected, c.listing_lines);
    }
    EXPECT_EQ(e.listing(), expected);
  }
}

// The files that break off in the data set share their beginning with preamble_8bit and must have
// listed its first 14 or 15 lines. Both cases refused as not DICOM expect an empty listing.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, DicomMustFail,
    ::testing::Values(
        FailCase{"bits_allocated_12.dicom", ErrorCode::Unsupported, std::string(dicom_msg::kBitsAllocated) + "12",
                 "must_fail/bits_allocated_12.listing.txt", 0},
        FailCase{"group0018_start.dicom", ErrorCode::Corrupt, dicom_msg::kNotDicom, nullptr, 0},
        FailCase{"not_dicom.dicom", ErrorCode::Corrupt, dicom_msg::kNotDicom, nullptr, 0},
        FailCase{"value_past_end.dicom", ErrorCode::Truncated, std::string(dicom_msg::kLengthPastEnd) + "0194",
                 "expected/preamble_8bit.listing.txt", 14},
        FailCase{"length_unreadable.dicom", ErrorCode::Truncated, std::string(dicom_msg::kLengthUnreadable) + "01A8",
                 "expected/preamble_8bit.listing.txt", 15}),
    [](const ::testing::TestParamInfo<FailCase>& p) {
      std::string name = p.param.file;
      return name.substr(0, name.find('.'));
    });

// Compressed, deflated and big-endian data sets are refused by the name of their transfer syntax,
// after the meta group has been listed.
TEST(DicomMustFail, OtherTransferSyntaxesAreRefusedByName) {
  // Each entry pairs a file with the wording expected inside the message: the kind of syntax, then
  // its UID in brackets.
  const std::pair<const char*, const char*> cases[] = {
      {"mpeg2_syntax.dicom", "compressed (1.2.840.10008.1.2.4.100)"},
  };
  for (const auto& [file, syntax] : cases) {
    SCOPED_TRACE(file);
    try {
      ReadDicomFile(DicomData(std::string("must_fail/") + file));
      // ADD_FAILURE does not return, so the loop goes on to further entries.
      ADD_FAILURE() << "read succeeded";
    } catch (const DicomReadError& e) {
      EXPECT_EQ(e.code(), ErrorCode::Unsupported);
      EXPECT_EQ(std::string(e.what()), std::string("The transfer syntax ") + syntax + " is not supported");
      // back() on an empty vector is undefined, so the test has to stop here if nothing was
      // listed.
      ASSERT_FALSE(e.listing().empty());
      EXPECT_NE(e.listing().back().find("(0002,"), std::string::npos);  // the meta group, nothing after it
    }
  }
}

// Cut at every length: the read stops or fails cleanly, and whatever was listed is the start of
// the whole file's listing.
TEST(DicomDamage, EveryTruncationListsAPrefix) {
  // The explicit file without its preamble, so that "DICM" stands at 0 (as in dicm_at_0.dicom):
  // a preamble cut short would read as elements of group 0000.
  const std::pair<const char*, std::size_t> files[] = {
      {"dicm_at_0.dicom", 0}, {"width511_8bit.dicom", 0}, {"explicit_8bit.dicom", 128}};
  for (const auto& [name, skip] : files) {
    const std::vector<std::uint8_t> whole = test::ReadBytes(DicomData(name));
    const std::vector<std::uint8_t> bytes(whole.begin() + static_cast<std::ptrdiff_t>(skip), whole.end());
    // The uncut bytes must read without an error; their listing is the reference for all cuts.
    const std::vector<std::string> full = ReadDicomBytes(bytes).listing;
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      SCOPED_TRACE(std::string(name) + " cut at " + std::to_string(n));
      // A vector of its own for each cut, so that the reader is given exactly n bytes and no hint
      // of the rest.
      const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      std::vector<std::string> listed;
      try {
        // A cut may still read successfully, since missing pixel samples are tolerated; then the
        // listing comes from the image, otherwise from the exception.
        listed = ReadDicomBytes(cut).listing;
      } catch (const DicomReadError& e) {
        EXPECT_TRUE(e.code() == ErrorCode::Truncated || e.code() == ErrorCode::Corrupt) << e.what();
        listed = e.listing();
      }
      // Must come before std::equal, which takes as many elements from full as listed has and
      // would run past its end if listed were longer.
      ASSERT_LE(listed.size(), full.size());
      EXPECT_TRUE(std::equal(listed.begin(), listed.end(), full.begin()));
    }
  }
}

TEST(DicomMustFail, MissingFileIsAnIoError) {
  test::TempDir dir;
  try {
    // The test creates no such file. The handler takes the general Error, as only the code matters
    // here.
    ReadDicomFile(dir.file("absent.dicom"));
    FAIL() << "read succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Io);
  }
}

// ---- Built in memory: value printing and layouts no fixture shows ---------------------------------

class DataSet {
 public:
  // Appends one element in implicit VR little endian: group, element, 4-byte length, value.
  // Elements stand in the order of the calls, and nothing puts a preamble or meta group before
  // them, so the first element begins at offset 0.
  DataSet& add(std::uint16_t group, std::uint16_t element, const std::vector<std::uint8_t>& value) {
    return addWithLength(group, element, static_cast<std::uint32_t>(value.size()), value);
  }
  // The length is written as given and not checked against the value, which lets a test announce
  // more than follows, or an undefined length.
  DataSet& addWithLength(std::uint16_t group, std::uint16_t element, std::uint32_t length,
                         const std::vector<std::uint8_t>& value) {
    put16(group);
    put16(element);
    // The low half goes first, which makes the two halves one 32-bit little-endian number: 1000 is
    // written as E8 03 00 00.
    put16(static_cast<std::uint16_t>(length));
    put16(static_cast<std::uint16_t>(length >> 16));
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  DataSet& us(std::uint16_t group, std::uint16_t element, std::uint16_t v) {
    return add(group, element, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  }
  DataSet& text(std::uint16_t group, std::uint16_t element, const std::string& t) {
    // No padding to an even length is added, so "1a_" takes 3 bytes and can show how odd lengths
    // are handled.
    return add(group, element, std::vector<std::uint8_t>(t.begin(), t.end()));
  }
  DataSet& raw(const std::vector<std::uint8_t>& b) {
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return *this;
  }
  // A reference into the builder: it is valid while the DataSet lives, and further additions
  // change what it shows.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void put16(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  std::vector<std::uint8_t> bytes_;
};

TEST(DicomValues, NumbersTextAndFullStops) {
  DataSet ds;
  ds.add(0x0008, 0x0001, {0xFE, 0xFF, 0xFF, 0xFF})  // 4 bytes: signed
      .add(0x0008, 0x0008, {200})                   // 1 byte: unsigned
      .add(0x0008, 0x0010, {0xFF, 0xFF})            // 2 bytes: unsigned
      .text(0x0008, 0x0020, "1a_")                  // 3 bytes: text
      .add(0x0008, 0x0021, {})                      // empty value
      .text(0x0008, 0x1070, "A^B")                  // operator's name switches text mode on
      .add(0x0008, 0x1090, {0x31, 0x32, 0x00, 0x7F})
      .text(0x4000, 0x0010, "x y")
      .add(0x0009, 0x4000, {1})
      .add(0x0009, 0x0000, {1});
  const DicomElements e = ParseDicomElements(ds.bytes());
  // Each offset is the one before plus 8 header bytes and the value: 0000 + 8 + 4 = 000C, then + 8
  // + 1 = 0015. After the operator's name, values are printed as text whatever their size: the
  // four bytes 31 32 00 7F give "12.." and a single byte 1 gives a full stop, where the single
  // byte 200 before it was a number.
  EXPECT_EQ(e.listing, (std::vector<std::string>{
                           "0000: (0008,0001) length to end: 4 -2",
                           "000C: (0008,0008) image type: 1 200",
                           "0015: (0008,0010) recognition code: 2 65535",
                           "001F: (0008,0020) study date: 3 1a.",
                           "002A: (0008,0021) series date: 0 ",
                           "0032: (0008,1070) operator's name: 3 A.B",
                           "003D: (0008,1090) manufacturer's model name: 4 12..",
                           "0049: (4000,0010) text: 3 x y",
                           "0054: (0009,4000) comments: 1 .",
                           "005D: (0009,0000) group length: 1 .",
                       }));
  EXPECT_FALSE(e.pixel_data_found);
}

// A rows value longer than 2 bytes: the number comes from its first 2 bytes and the next element
// starts after the whole value.
TEST(DicomValues, LongImageValueIsSkippedWhole) {
  DataSet ds;
  ds.add(0x0008, 0x0000, {0, 0, 0, 0})
      .add(0x0028, 0x0010, {3, 0, 9, 9})
      .us(0x0028, 0x0011, 2)
      .add(0x7FE0, 0x0010, {1, 2, 3, 4, 5, 6});
  const DicomImage image = ReadDicomBytes(ds.bytes());
  // All four bytes taken as one number would be 0x09090003 rows. The next offset, 0018, is 000C +
  // 8 + 4 and so counts the whole value.
  EXPECT_EQ(image.listing[1], "000C: (0028,0010) rows: 4 3");
  EXPECT_EQ(image.listing[2], "0018: (0028,0011) columns: 2 2");
  EXPECT_EQ(image.bitmap.height(), 3);
  EXPECT_EQ(GreyLevels(image.bitmap), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

// 16-bit samples holding 8 significant bits are still read two bytes each.
TEST(DicomValues, BitsStoredDoesNotShrinkSixteenBitSamples) {
  DataSet ds;
  ds.add(0x0008, 0x0000, {0, 0, 0, 0})
      .us(0x0028, 0x0010, 1)
      .us(0x0028, 0x0011, 4)
      .us(0x0028, 0x0100, 16)
      .us(0x0028, 0x0101, 8)
      .add(0x7FE0, 0x0010, {0, 0, 1, 0, 0xFF, 0, 0x80, 0});
  const DicomImage image = ReadDicomBytes(ds.bytes());
  // The samples run from 0 to 255, so the stretch leaves them unchanged. Read one byte each, the
  // first four would have been 0, 0, 1, 0.
  EXPECT_EQ(GreyLevels(image.bitmap), (std::vector<int>{0, 1, 255, 128}));
  // Index 8 follows five element lines, two lines for the pixel data and an empty line.
  EXPECT_EQ(image.listing[8], "Pixel value range: min= 0, max= 255");
}

TEST(DicomValues, FullSixteenBitRange) {
  // The samples are 0, 1, 257 and 65535, low byte first. The largest product, 65535 x 255 =
  // 16711425, needs more than 16 bits.
  DataSet ds;
  ds.add(0x0008, 0x0000, {0, 0, 0, 0})
      .us(0x0028, 0x0010, 1)
      .us(0x0028, 0x0011, 4)
      .us(0x0028, 0x0100, 16)
      .add(0x7FE0, 0x0010, {0, 0, 1, 0, 1, 1, 0xFF, 0xFF});
  // 1 x 255 / 65535 truncates to 0; 257 x 255 / 65535 is exactly 1.
  EXPECT_EQ(GreyLevels(ReadDicomBytes(ds.bytes()).bitmap), (std::vector<int>{0, 0, 1, 255}));
}

TEST(DicomValues, PixelDataLengthIsNotTrustedButUndefinedIsRefused) {
  DataSet ok;
  ok.add(0x0008, 0x0000, {0, 0, 0, 0}).us(0x0028, 0x0010, 1).us(0x0028, 0x0011, 2);
  ok.addWithLength(0x7FE0, 0x0010, 1000, {7, 9});  // announces more than the file holds
  const DicomImage image = ReadDicomBytes(ok.bytes());
  EXPECT_EQ(GreyLevels(image.bitmap), (std::vector<int>{7, 9}));
  // The listing keeps the announced length of 1000, although only two bytes follow.
  EXPECT_EQ(image.listing.back(), ": 1000 2");

  DataSet encapsulated;
  encapsulated.add(0x0008, 0x0000, {0, 0, 0, 0}).us(0x0028, 0x0010, 1).us(0x0028, 0x0011, 2);
  // 0xFFFFFFFF is DICOM's mark for an undefined length, used for encapsulated pixel data. Taken as
  // an ordinary length it would pass like the 1000 above, and the encoded bytes would be shown as
  // samples.
  encapsulated.addWithLength(0x7FE0, 0x0010, 0xFFFFFFFF, {7, 9});
  EXPECT_THROW(ReadDicomBytes(encapsulated.bytes()), DicomReadError);
}

TEST(DicomValues, HugeValueLengthIsRefusedWithoutAllocating) {
  DataSet ds;
  // The value starts at 12 + 8 = 20, and 20 + 0xFFFFFFF0 wraps round to 4 in 32 bits. An end
  // computed that way would seem to lie inside the data, so the check must not overflow.
  ds.add(0x0008, 0x0000, {0, 0, 0, 0}).addWithLength(0x0008, 0x0010, 0xFFFFFFF0u, {1, 2, 3});
  try {
    ReadDicomBytes(ds.bytes());
    FAIL() << "read succeeded";
  } catch (const DicomReadError& e) {
    EXPECT_EQ(e.code(), ErrorCode::Truncated);
    // The element with the bad length is not listed itself, only the one before it.
    EXPECT_EQ(e.listing(), (std::vector<std::string>{"0000: (0008,0000) identifying group: 4 0"}));
  }
}

TEST(DicomValues, AbsurdDimensionsAreRefused) {
  DataSet ds;
  // 65535 x 65535 is 4294836225 pixels, more than a signed 32-bit integer can hold.
  ds.add(0x0008, 0x0000, {0, 0, 0, 0}).us(0x0028, 0x0010, 65535).us(0x0028, 0x0011, 65535);
  ds.add(0x7FE0, 0x0010, {1});
  try {
    ReadDicomBytes(ds.bytes());
    FAIL() << "read succeeded";
  } catch (const DicomReadError& e) {
    EXPECT_EQ(e.code(), ErrorCode::TooLarge);
    // Three elements and the two lines of the pixel data: the size is refused only after
    // everything has been listed.
    EXPECT_EQ(e.listing().size(), 5u);
  }
}

TEST(DicomValues, StartRules) {
  // Group 0000 and 0004 also start a data set; a short or foreign start does not.
  for (std::uint16_t group : {0x0000, 0x0004}) {
    DataSet ds;
    ds.add(group, 0x0000, {4, 0, 0, 0});
    EXPECT_EQ(ParseDicomElements(ds.bytes()).listing.size(), 1u) << group;
  }
  // Too short to hold a group number: no bytes, then one byte. The last case has a complete group,
  // 0006, that may not start a data set.
  EXPECT_THROW(ParseDicomElements(std::vector<std::uint8_t>{}), DicomReadError);
  EXPECT_THROW(ParseDicomElements(std::vector<std::uint8_t>{0x08}), DicomReadError);
  EXPECT_THROW(ParseDicomElements(std::vector<std::uint8_t>{0x06, 0x00, 0, 0}), DicomReadError);
}

TEST(DicomBitmap, ZeroSizeGivesAnEmptyBitmap) {
  EXPECT_TRUE(MakeGreyBitmap(0, 4, {}).empty());
  EXPECT_TRUE(MakeGreyBitmap(4, 0, {}).empty());
  DataSet ds;
  // Without rows and columns the size is 0 x 0. That is no error: the read succeeds with an empty
  // bitmap, and the pixel data is still listed, with length 0 and nothing after the space.
  ds.text(0x0008, 0x0060, "OT").add(0x7FE0, 0x0010, {});
  const DicomImage image = ReadDicomBytes(ds.bytes());
  EXPECT_TRUE(image.bitmap.empty());
  EXPECT_EQ(image.listing.back(), ": 0 ");
}

}  // namespace
}  // namespace vistrel
