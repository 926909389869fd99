// Vistrel - picture viewer and organiser.
#include "formats/pgm.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/own/own_test_support.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(PgmHeader, SizeLineRules) {
  struct Case {
    const char* text;
    int width, height;
  };
  const Case cases[] = {
      {"P5\n640 480\n255\n", 640, 480},
      {"P5\r\n8 4\r\n255\r\n", 8, 100},         // the carriage return spoils the height only
      {"P5\n# made by hand\n8 4\n255\n", 100, 100},  // a comment as the second line
      {"P5\n8x4\n", 100, 100},                   // no blank
      {"P5\n8 4x\n", 8, 100},
      {"P5\n 8 4\n", 100, 100},                  // nothing before the first blank
      {"P5\n12 34", 12, 34},                     // the line ends at the end of the file
      {"P5", 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PgmHeader h = ParsePgmHeader(Bytes(c.text));
    EXPECT_EQ(h.width, c.width);
    EXPECT_EQ(h.height, c.height);
  }
}

TEST(PgmDecode, TakesTheLastWidthTimesHeightBytes) {
  // 640 x 480 in a file of 307 215 bytes: the header is exactly 15 bytes here.
  std::vector<std::uint8_t> d = Bytes("P5\n640 480\n255\n");
  ASSERT_EQ(d.size(), 15u);
  for (std::size_t i = 0; i < 640u * 480u; ++i) d.push_back(static_cast<std::uint8_t>(i % 251));
  ASSERT_EQ(d.size(), 307215u);
  const Bitmap b = DecodePgm(d);
  ASSERT_EQ(b.width(), 640);
  ASSERT_EQ(b.height(), 480);
  EXPECT_EQ(b.format(), PixelFormat::k24);
  EXPECT_EQ(b.pixelRgb(0, 0), 0u);
  EXPECT_EQ(b.pixelRgb(1, 0), 0x010101u);
  EXPECT_EQ(b.pixelRgb(639, 479), 0x010101u * ((640u * 480u - 1) % 251));

  // With CR LF line ends the height stays 100 and the last 8 x 100 bytes are used.
  std::vector<std::uint8_t> crlf = Bytes("P5\r\n8 4\r\n255\r\n");
  for (int i = 0; i < 800; ++i) crlf.push_back(static_cast<std::uint8_t>(i / 8));
  const Bitmap c = DecodePgm(crlf);
  EXPECT_EQ(c.height(), 100);
  EXPECT_EQ(c.pixelRgb(7, 99), 0x636363u);
}

TEST(PgmDecode, RefusesWhatItCannotShow) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    ErrorCode code;
  };
  std::vector<std::uint8_t> wide = Bytes("P5\n65537 1\n255\n");
  wide.resize(wide.size() + 65537, 0);
  std::vector<std::uint8_t> widest_ok = Bytes("P5\n65536 1\n255\n");
  widest_ok.resize(widest_ok.size() + 65536, 0);
  const Case cases[] = {
      {"wider than 65536", wide, ErrorCode::Unsupported},
      {"zero width", Bytes("P5\n0 5\n255\n"), ErrorCode::Corrupt},
      {"negative height", Bytes("P5\n5 -1\n255\n"), ErrorCode::Corrupt},
      {"huge", Bytes("P5\n65536 65536\n255\n"), ErrorCode::TooLarge},
      {"shorter than its image", Bytes("P5\n10 10\n255\n0123456789"), ErrorCode::Truncated},
      {"comment line, small file", Bytes("P5\n# c\n4 4\n255\n0123456789abcdef"), ErrorCode::Truncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      DecodePgm(c.data);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
    }
  }
  EXPECT_EQ(DecodePgm(widest_ok).width(), 65536);
}

TEST(PgmDecode, NetpbmRampMatchesItsPixels) {
  const std::string path = test::DataPath("own/ramp.pgm");
  EXPECT_EQ(test::FirstDifference(ReadPgmFile(path), test::ReadNetpbm(path)), "");
  EXPECT_THROW(ReadPgmFile(test::DataPath("own/no-such-file.pgm")), Error);
}

}  // namespace
}  // namespace vistrel
