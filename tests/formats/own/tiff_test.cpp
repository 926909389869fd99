// Vistrel - picture viewer and organiser.
#include "formats/tiff.h"

#include <gtest/gtest.h>

#include <regex>

#include "formats/messages.h"
#include "formats/own/own_test_support.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;
using test::FirstDifference;

// Stands for image data that could not be decoded: the bitmap still comes back in its right size,
// white where no row was placed.
const TiffNotice kReadFailed{kTiffReadFailedTitle, kTiffReadFailedText};
// Stands for a file that gave fewer bytes than its stated size. Decoding goes on, so kReadFailed
// may follow it.
const TiffNotice kNotQuiteRead{kTiffNotQuiteReadTitle, kTiffNotQuiteReadText};

// Feeds the strip-wise reader from memory, so that cut or damaged bytes can be tested without
// writing a file. It holds its own copy of the bytes, and reads near the end come back short
// instead of failing.
class BytesSource : public TiffSource {
 public:
  explicit BytesSource(std::vector<std::uint8_t> d) : d_(std::move(d)) {}
  std::uint64_t size() const override { return d_.size(); }
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    // Has to come before the subtraction below, which is unsigned and would wrap to a huge count
    // for an offset beyond the end.
    if (offset >= d_.size()) return 0;
    // With 100 bytes held, a request for 10 at offset 96 returns 4.
    const std::size_t n = std::min<std::size_t>(into.size(), d_.size() - offset);
    std::copy_n(d_.begin() + static_cast<std::ptrdiff_t>(offset), n, into.begin());
    return n;
  }

 private:
  std::vector<std::uint8_t> d_;
};

// Both strategies on the same bytes.
std::vector<TiffLoadResult> DecodeBoth(const std::vector<std::uint8_t>& d) {
  // The in-memory result comes first, the strip-wise one second. The true size is passed as the
  // stated size, so kNotQuiteRead is not expected from either.
  BytesSource source(d);
  std::vector<TiffLoadResult> r;
  r.push_back(DecodeTiffInMemory(d, d.size()));
  r.push_back(DecodeTiffStripWise(source));
  return r;
}

TEST(TiffRead, IndependentlyWrittenFilesMatchTheirSources) {
  struct Case {
    const char* tiff;
    const char* expected;
  };
  const Case cases[] = {
      {"rgb_none.tif", "source_rgb.ppm"},           // netpbm, uncompressed
      {"rgb_lzw_pred2.tif", "source_rgb.ppm"},      // tiffcp -c lzw:2
      {"rgb_lzw_strips.tif", "source_rgb.ppm"},     // LZW, 3 rows per strip
      {"rgba_magick_lzw.tif", "source_rgb.ppm"},    // ImageMagick RGBA, LZW + predictor: alpha dropped
      {"pal_none.tif", "source_12colours.ppm"},     // colour map, 8 bits
      {"pal_lzw.tif", "source_12colours.ppm"},
      {"pal4_magick.tif", "pal4_expected.ppm"},     // colour map, 4 bits
      {"grey8_none.tif", "ramp.pgm"},
      {"grey8_lzw_pred2.tif", "ramp.pgm"},          // predictor per byte, 7 rows per strip
      {"mono_none.tif", "checker.pbm"},
      {"noise_lzw_pred2.tif", "source_noise.ppm"},  // long LZW strips: 12-bit codes and table resets
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tiff);
    const Bitmap expected = test::ReadNetpbm(DataPath(std::string("own/") + c.expected));
    for (const TiffLoadResult& r : DecodeBoth(test::ReadBytes(DataPath(std::string("own/") + c.tiff)))) {
      // Bilevel, grey and palette files also come out as 24-bit bitmaps, so one comparison serves
      // all the layouts.
      EXPECT_EQ(r.bitmap.format(), PixelFormat::k24);
      EXPECT_EQ(FirstDifference(r.bitmap, expected), "");
      EXPECT_TRUE(r.notices.empty());
    }
    // Covers the entry that takes a path as well; the loop above hands bytes straight to the two
    // decoders.
    const TiffLoadResult viewer = LoadTiff(DataPath(std::string("own/") + c.tiff));
    EXPECT_EQ(FirstDifference(viewer.bitmap, expected), "");
  }
}

TEST(TiffRead, OtherCompressionGivesTheRightSizeAndTheFailureNotice) {
  for (const TiffLoadResult& r : DecodeBoth(test::ReadBytes(DataPath("own/rgb_deflate.tif")))) {
    EXPECT_EQ(r.bitmap.width(), 37);
    EXPECT_EQ(r.bitmap.height(), 11);
    // White is the initial fill, so no row was placed. Unlike an unsupported sample layout, an
    // unknown compression is reported by a notice and not by an exception.
    EXPECT_EQ(r.bitmap.pixelRgb(5, 5), 0xFFFFFFu);
    EXPECT_EQ(r.notices, std::vector<TiffNotice>{kReadFailed});
  }
}

TEST(TiffRead, ShortReadsKeepWhatWasReadAndSaySo) {
  const std::vector<std::uint8_t> full = test::ReadBytes(DataPath("own/rgb_none.tif"));
  const Bitmap expected = test::ReadNetpbm(DataPath("own/source_rgb.ppm"));
  // The file claims more bytes than were read: notice, decoding goes on.
  const TiffLoadResult whole = DecodeTiffInMemory(full, full.size() + 10);
  // The second argument is the size the file should have. All the rows are there, so only the size
  // difference is reported.
  EXPECT_EQ(whole.notices, std::vector<TiffNotice>{kNotQuiteRead});
  EXPECT_EQ(FirstDifference(whole.bitmap, expected), "");

  // Our writer puts the directory first and the rows from offset 182: cut after 4 rows and 5 bytes.
  const std::vector<std::uint8_t> ours = EncodeTiff(expected);
  // 182 is the 8-byte header, a 2-byte entry count, 14 entries of 12 bytes and the 4-byte link to
  // the next directory. The cut leaves 182 + 444 + 5 = 631 bytes.
  const std::vector<std::uint8_t> cut(ours.begin(), ours.begin() + 182 + 37 * 3 * 4 + 5);
  const TiffLoadResult partial = DecodeTiffInMemory(cut, ours.size());
  // The order matters: the short file is noticed when it is loaded, the missing rows only during
  // decoding.
  EXPECT_EQ(partial.notices, (std::vector<TiffNotice>{kNotQuiteRead, kReadFailed}));
  BytesSource source(cut);
  const TiffLoadResult strip_wise = DecodeTiffStripWise(source);
  // This reader takes the size from its source, here the cut length, so it has no larger size to
  // compare with and reports only the failed strip.
  EXPECT_EQ(strip_wise.notices, std::vector<TiffNotice>{kReadFailed});
  for (const Bitmap* b : {&partial.bitmap, &strip_wise.bitmap}) {
    // Pixel 36 of row 3 is the last one before the cut. Row 4 has 5 bytes, enough for its first
    // pixel, yet it stays white because only whole rows are placed.
    EXPECT_EQ(b->pixelRgb(36, 3), expected.pixelRgb(36, 3));
    EXPECT_EQ(b->pixelRgb(0, 4), 0xFFFFFFu);
  }

  // An LZW strip cut short: the whole rows decoded before the cut are placed.
  const std::vector<std::uint8_t> lzw = test::ReadBytes(DataPath("own/noise_lzw_pred2.tif"));
  const Bitmap noise = test::ReadNetpbm(DataPath("own/source_noise.ppm"));
  BytesSource lzw_source(lzw);
  // The directory is read from the intact file just to learn where the strips lie.
  const TiffDirectory d = ReadTiffDirectory(lzw_source);
  std::vector<std::uint8_t> damaged = lzw;
  const std::size_t s2 = d.strip_offsets[2];
  // Overwrites the second half of strip 2 with ones. Offsets and lengths stay valid, so the damage
  // lies in the LZW codes and not in the structure of the file.
  std::fill(damaged.begin() + static_cast<std::ptrdiff_t>(s2 + d.strip_byte_counts[2] / 2),
            damaged.begin() + static_cast<std::ptrdiff_t>(s2 + d.strip_byte_counts[2]), std::uint8_t{0xFF});
  // A bad strip costs one notice and decoding goes on with the next. The checks use the last pixel
  // before strip 2 and the first one after it, rows 31 and 48.
  for (const TiffLoadResult& r : DecodeBoth(damaged)) {
    EXPECT_EQ(r.notices, std::vector<TiffNotice>{kReadFailed});
    EXPECT_EQ(r.bitmap.pixelRgb(159, 31), noise.pixelRgb(159, 31));  // strip 1 intact
    EXPECT_EQ(r.bitmap.pixelRgb(0, 48), noise.pixelRgb(0, 48));      // strip 3 intact
  }
}

// Little-endian helpers for crafting damaged files from a good one.
void Put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
  // Writes the low byte first, so 0x7FFFFFF0 becomes F0 FF FF 7F. Four bytes are replaced even for
  // a 16-bit value, whose other two bytes in the entry are unused. The caller must make sure that
  // at + 3 lies inside d.
  for (int i = 0; i < 4; ++i) d[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Our writer's directory: entry i at 10 + 12 i, its value at + 8.
std::size_t ValueOf(int entry) { return 10 + 12 * static_cast<std::size_t>(entry) + 8; }
// These are positions in the directory our writer produces, not TIFF tag numbers: kWidth = 1 puts
// the width value at 10 + 12 + 8 = 30. A change in the writer's entry order must be repeated here.
enum Entry { kWidth = 1, kLength = 2, kBits = 3, kCompression = 4, kPhotometric = 5, kOffsets = 7, kSamples = 9, kRows = 10, kCounts = 11 };

TEST(TiffRead, DamagedFilesAreRefusedWithErrors) {
  Bitmap tall(50, 700, PixelFormat::k24);  // 150-byte rows: 218 rows per strip, 4 strips
  // With four strips the offsets no longer fit in their entry and move to an array at 182, so the
  // case that writes to 182 + 8 hits the offset of the third strip.
  const std::vector<std::uint8_t> good = EncodeTiff(tall);
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    ErrorCode code;
  };
  // An entry is a tag and a type of 2 bytes each, a 4-byte count and a 4-byte value, so
  // ValueOf(...) - 4 reaches the count. "counts disagree" thus leaves 4 offsets against 3 byte
  // counts. Cutting at 100 bytes ends the file inside the directory, which runs from 8 to 182.
  const std::vector<Case> cases = {
      {"header only", [](auto& d) { d.resize(5); }, ErrorCode::Truncated},
      {"not tiff", [](auto& d) { d[0] = 'X'; }, ErrorCode::UnknownFormat},
      {"big endian", [](auto& d) { d[0] = d[1] = 'M'; }, ErrorCode::Unsupported},
      {"directory beyond the end", [](auto& d) { Put32(d, 4, 0x7FFFFFF0); }, ErrorCode::Corrupt},
      {"directory cut", [](auto& d) { d.resize(100); }, ErrorCode::Corrupt},
      {"huge size", [](auto& d) { Put32(d, ValueOf(kWidth), 100000); Put32(d, ValueOf(kLength), 100000); }, ErrorCode::TooLarge},
      {"zero width", [](auto& d) { Put32(d, ValueOf(kWidth), 0); }, ErrorCode::Corrupt},
      {"strip offset beyond the end", [](auto& d) { Put32(d, 182 + 8, 0x7FFFFFF0); }, ErrorCode::Corrupt},
      {"offset array beyond the end", [](auto& d) { Put32(d, ValueOf(kOffsets), 0xFFFFFFF0); }, ErrorCode::Corrupt},
      {"absurd strip count", [](auto& d) { Put32(d, ValueOf(kOffsets) - 4, 0x40000000); }, ErrorCode::Corrupt},
      {"counts disagree", [](auto& d) { Put32(d, ValueOf(kCounts) - 4, 3); }, ErrorCode::Corrupt},
      {"rows per strip 0", [](auto& d) { Put32(d, ValueOf(kRows), 0); }, ErrorCode::Corrupt},
      {"palette without colour map", [](auto& d) { Put32(d, ValueOf(kSamples), 1); Put32(d, ValueOf(kPhotometric), 3); }, ErrorCode::Corrupt},
      {"16 bits per pixel", [](auto& d) { Put32(d, ValueOf(kSamples), 2); }, ErrorCode::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> d = good;
    c.damage(d);
    // The inner handler checks the error code and throws again so that EXPECT_THROW still sees the
    // exception; a file that is accepted fails in the macro.
    EXPECT_THROW(
        {
          try {
            DecodeTiffInMemory(d, d.size());
          } catch (const Error& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            throw;
          }
        },
        Error);
    BytesSource source(d);
    // The strip-wise reader must refuse the same files, but its error code is left open.
    EXPECT_THROW(DecodeTiffStripWise(source), Error);
  }
}

TEST(TiffRead, BigEndianFilesAreRefusedClearly) {
  try {
    LoadTiff(DataPath("own/rgb_bigendian.tif"));  // tiffcp -B
    ADD_FAILURE() << "big-endian file accepted";
  } catch (const Error& e) {
    // Pins the exact wording; the "big endian" case among the damaged files checks only the code.
    EXPECT_STREQ(e.what(), "Big-endian TIFF files are not supported");
  }
}

// Files other programs wrote in forms the reader cannot represent are refused by name, by both
// strategies, instead of showing noise or false colours.
TEST(TiffRead, UnrepresentableImagesAreRefusedNamingWhatIsNotSupported) {
  const std::pair<const char*, const char*> cases[] = {
      {"cmyk.tif", "TIFF images with photometric interpretation 5 (separated, CMYK) are not supported"},
      {"tiled.tif", "TIFF images stored in tiles are not supported"},
      {"grey16_alpha.tif", "TIFF images with 16 bits per sample are not supported"},
      {"float32.tif", "TIFF images with floating-point samples are not supported"},
  };
  for (const auto& [file, message] : cases) {
    SCOPED_TRACE(file);
    const std::string path = DataPath(std::string("own/") + file);
    // Both loaders must keep the same signature, or the list has no common type. Default arguments
    // are lost through a function pointer, so the options are passed explicitly.
    for (auto load : {&LoadTiff, &LoadTiffStripWise}) {
      try {
        load(path, DecodeOptions{});
        ADD_FAILURE() << "accepted";
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Unsupported);
        EXPECT_STREQ(e.what(), message);
      }
    }
  }
}

TEST(TiffRead, SampleLayoutsOutsideTheReadersAreRefused) {
  Bitmap grey(8, 4, PixelFormat::k8);
  // The starting point is a valid file with one 8-bit grey sample per pixel, so a refusal comes
  // from the fields a case changes.
  const std::vector<std::uint8_t> good = EncodeTiff(grey);
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> change;
  };
  // Two samples of 4 bits add up to 8 bits per pixel, the same as plain 8-bit grey, so a check of
  // the total alone would let the first case through.
  const std::vector<Case> cases = {
      {"4-bit grey with a second sample", [](auto& d) { Put32(d, ValueOf(kBits), 4); Put32(d, ValueOf(kSamples), 2); }},
      {"RGB of one sample", [](auto& d) { Put32(d, ValueOf(kPhotometric), 2); }},
      {"2-bit samples", [](auto& d) { Put32(d, ValueOf(kBits), 2); }},
      {"YCbCr", [](auto& d) { Put32(d, ValueOf(kPhotometric), 6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> d = good;
    c.change(d);
    try {
      DecodeTiffInMemory(d, d.size());
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Unsupported) << e.what();
      // The tests above fix the full messages; here the shared ending is enough.
      EXPECT_NE(std::string(e.what()).find("are not supported"), std::string::npos) << e.what();
    }
  }
}

// ---- Writer ----

Bitmap Sample(PixelFormat format, int width, int height) {
  Bitmap b(width, height, format);
  // 17 x i spreads the 16 levels evenly from 0 to 255, which is how 4-bit grey is read back from a
  // TIFF. The other formats keep what the constructor gave them.
  if (format == PixelFormat::k4)
    for (int i = 0; i < 16; ++i) b.palette()[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(17 * i), static_cast<std::uint8_t>(17 * i), static_cast<std::uint8_t>(17 * i), 0};
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.row(y);
    // Fills the whole stride, including padding bytes and unused bits, so padding that leaks into
    // the file or the pixels can be noticed.
    for (std::size_t i = 0; i < b.stride(); ++i) row[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(y) * 7 + (i * static_cast<std::size_t>(y)) % 5);
  }
  return b;
}

// The values stay in the text form of tiffdump, a count and then the numbers, as in "2<198
// 32598>", so one string comparison checks both. The expected layouts below are filled in by
// position and depend on this member order.
struct Layout {
  int entries = 0;
  std::string strip_offsets, strip_counts, bits, photometric, samples, rows;
};

// What tiffdump says about our file's only directory.
Layout DumpLayout(const std::string& path) {
  const test::ToolOutput r = test::RunTool({"tiffdump", path});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The directory must follow the 8-byte header directly, and next 0 means that no other one is
  // linked.
  EXPECT_NE(r.out.find("Directory 0: offset 8 (0x8) next 0 (0)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Directory 1"), std::string::npos);
  Layout l;
  // Group 2 is the tag number and group 3 the count with its values: "StripOffsets (273) LONG (4)
  // 1<182>" gives 273 and 1<182>. Entries of other types do not match and would show up as a wrong
  // entry count.
  const std::regex entry(R"((\w+) \((\d+)\) (?:SHORT|LONG) \(\d\) (\d+<[^>]*>))");
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), entry); it != std::sregex_iterator(); ++it) {
    // Counts the entries the switch passes over too, so an added or lost tag is noticed.
    ++l.entries;
    const int tag = std::stoi((*it)[2].str());
    const std::string value = (*it)[3].str();
    switch (tag) {
      case 258: l.bits = value; break;
      case 262: l.photometric = value; break;
      case 273: l.strip_offsets = value; break;
      case 277: l.samples = value; break;
      case 278: l.rows = value; break;
      case 279: l.strip_counts = value; break;
      default: break;
    }
  }
  return l;
}

TEST(TiffWrite, LayoutIsCheckedByTiffdump) {
  if (!test::ToolAvailable("tiffdump")) GTEST_SKIP() << "tiffdump not installed";
  test::TempDir dir;
  struct Case {
    PixelFormat format;
    int width, height;
    Layout expected;
  };
  // Rows per strip is 32768 divided by the row length, rounded down but at least 1, and it is not
  // limited to the height: 30-byte rows give 1092 for a picture of 4 rows. A single offset sits in
  // its entry and the data starts at 182; two strips need 2 x 4 + 2 x 4 bytes of arrays, which
  // moves it to 198. The second strip of the 200 x 100 picture starts at 198 + 54 x 600 = 32598.
  const Case cases[] = {
      {PixelFormat::k24, 10, 4, {14, "1<182>", "1<120>", "1<8>", "1<2>", "1<3>", "1<1092>"}},
      // 600-byte rows: 54 rows per strip, 2 strips; arrays at 182, data at 198.
      {PixelFormat::k24, 200, 100, {14, "2<198 32598>", "2<32400 27600>", "1<8>", "1<2>", "1<3>", "1<54>"}},
      {PixelFormat::k1, 9, 3, {14, "1<182>", "1<6>", "1<1>", "1<0>", "1<1>", "1<16384>"}},
      {PixelFormat::k4, 5, 3, {14, "1<182>", "1<9>", "1<4>", "1<1>", "1<1>", "1<10922>"}},
      {PixelFormat::k8, 40000, 2, {14, "2<198 40198>", "2<40000 40000>", "1<8>", "1<1>", "1<1>", "1<1>"}},  // a row over 32768 bytes: one row per strip
      {PixelFormat::k16, 3, 2, {14, "1<182>", "1<18>", "1<8>", "1<2>", "1<3>", "1<3640>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " bits " + std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::string path = dir.file("w.tif");
    WriteTiffFile(path, Sample(c.format, c.width, c.height));
    const Layout l = DumpLayout(path);
    EXPECT_EQ(l.entries, c.expected.entries);
    EXPECT_EQ(l.strip_offsets, c.expected.strip_offsets);
    EXPECT_EQ(l.strip_counts, c.expected.strip_counts);
    EXPECT_EQ(l.bits, c.expected.bits);
    EXPECT_EQ(l.photometric, c.expected.photometric);
    EXPECT_EQ(l.samples, c.expected.samples);
    EXPECT_EQ(l.rows, c.expected.rows);
    // With -D tiffinfo reads the image data as well, so strips that do not fit the directory are
    // reported too.
    const test::ToolOutput info = test::RunTool({"tiffinfo", "-D", path});
    EXPECT_EQ(info.exit_code, 0);
    // libtiff knows the Predictor tag only for compressed files and warns about it; nothing else.
    EXPECT_EQ(std::regex_replace(info.err, std::regex(".*Unknown field with tag 317 .*\n"), ""), "");
  }
}

// Read back by ImageMagick (libtiff) and by our reader: 1-bit stays black and white, 4- and 8-bit
// grey palettes stay their greys, 16- and 32-bit pixels arrive as their 8-bit RGB values.
TEST(TiffWrite, ReadBackByImageMagickAndOurReader) {
  const bool magick = test::ToolAvailable(test::MagickConvert());
  test::TempDir dir;
  for (PixelFormat f : {PixelFormat::k1, PixelFormat::k4, PixelFormat::k8, PixelFormat::k15, PixelFormat::k16,
                        PixelFormat::k24, PixelFormat::k32}) {
    SCOPED_TRACE(static_cast<int>(f));
    // 24-bit rows of 369 bytes give 88 rows per strip and so 4 strips, while the 16-byte rows of
    // the 1-bit picture all fit into one.
    const Bitmap source = Sample(f, 123, 300);  // several strips for the 24-bit case
    const std::string path = dir.file("w.tif");
    WriteTiffFile(path, source);
    // The reader returns 24 bits for all of these formats; the comparison is by colour, so it
    // works against the source in its own format.
    EXPECT_EQ(FirstDifference(LoadTiff(path).bitmap, source), "");
    if (magick) {
      // A second reader is needed because a mistake made alike in our writer and our reader would
      // cancel out above.
      EXPECT_EQ(FirstDifference(test::DecodeWithMagick(path, 123, 300), source), "");
    }
  }
  // A colour palette has no place in the grey layout: its pixels are written as their grey levels.
  Bitmap colour = Sample(PixelFormat::k8, 4, 1);
  // The colour starts with blue, so the third value is red. With all entries alike, the index
  // stored in the pixel does not matter.
  for (auto& c : colour.palette()) c = {0, 0, 255, 0};  // all red
  const std::vector<std::uint8_t> red_file = EncodeTiff(colour);
  const TiffLoadResult red = DecodeTiffInMemory(red_file, red_file.size());
  // 0.299 x 255 is 76.2, stored as 76 = 0x4C in all three components. With red and blue mixed up
  // it would be 0.114 x 255, about 29.
  EXPECT_EQ(red.bitmap.pixelRgb(0, 0), 0x4C4C4Cu);  // 0.299 x 255
  // Placed at the end so that a missing ImageMagick does not hold back the checks with our own
  // reader.
  if (!magick) GTEST_SKIP() << "ImageMagick convert not installed";
}

}  // namespace
}  // namespace vistrel
