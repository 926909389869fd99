// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/bmp.h"
#include "pnm_image.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

// Checks the BMP reader against stored PPM renderings of the same fixtures, then on damaged or
// unusual input. Each BmpCase names a fixture, the pixel format the reader must choose and the
// precision for comparing colours; the parameterised test loads both files from that one name. The
// remaining tests cut a file short or build one through WriteBmp to pin down what is kept, what
// turns black and what throws.
struct BmpCase {
  const char* file;
  PixelFormat format;  // the file's layout kept where Bitmap has it
  int bits = 8;        // channel precision to compare at
};

class BmpFixture : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpFixture, DecodesLikeAnIndependentReader) {
  const BmpCase& c = GetParam();
  const std::string name = c.file;
  const Bitmap bitmap = ReadBmp(test::ReadBytes(DataPath("bmp/" + name + ".bmp")));
  EXPECT_EQ(bitmap.format(), c.format);
  const test::PnmImage expected = test::ReadPnm(DataPath("bmp/expected/" + name + ".ppm"));
  EXPECT_EQ(test::FirstDifference(bitmap, expected, c.bits), "");
}

// The file name doubles as the test name, so a new fixture may use only letters, digits and
// underscores. bmp16_444 is widened to 24 bits and compared at 4 bits per channel.
INSTANTIATE_TEST_SUITE_P(
    Depths, BmpFixture,
    ::testing::Values(BmpCase{"bmp1", PixelFormat::k1}, BmpCase{"bmp4", PixelFormat::k4},
                      BmpCase{"bmp8", PixelFormat::k8}, BmpCase{"bmp24", PixelFormat::k24},
                      BmpCase{"os2_core8", PixelFormat::k8}, BmpCase{"os2_core24", PixelFormat::k24},
                      BmpCase{"bmp16_555", PixelFormat::k15}, BmpCase{"bmp16_565", PixelFormat::k16},
                      BmpCase{"bmp16_444", PixelFormat::k24, 4}, BmpCase{"bmp32_rgb", PixelFormat::k32},
                      BmpCase{"bmp32_bitfields", PixelFormat::k32}, BmpCase{"bmp32_bgr_v5", PixelFormat::k24},
                      BmpCase{"top_down24", PixelFormat::k24}, BmpCase{"bmp8_rle", PixelFormat::k8},
                      BmpCase{"rle8_delta", PixelFormat::k8}, BmpCase{"rle4_delta", PixelFormat::k4}),
    [](const auto& p) { return std::string(p.param.file); });

TEST(BmpRead, TruncatedRleKeepsWhatWasDecoded) {
  std::vector<std::uint8_t> bytes = test::ReadBytes(DataPath("bmp/rle8_delta.bmp"));
  const Bitmap whole = ReadBmp(bytes);
  // Keep the stream up to the end of its first (bottom) row: "5,2 | 0,3,1,3,4,0 | 5,5 | 0,0".
  const std::uint32_t offset = bytes[10] | (bytes[11] << 8);
  // The 12 bytes are 2 + 6 + 2 + 2: a run of 5, three literal pixels with a pad byte, another run
  // of 5 and the end of line. That is 5 + 3 + 5 = 13 pixels, the full bottom row.
  bytes.resize(offset + 12 + 1);  // plus the dangling first byte of the next run
  const Bitmap cut = ReadBmp(bytes);
  for (int x = 0; x < 13; ++x) EXPECT_EQ(cut.pixelRgb(x, 6), whole.pixelRgb(x, 6)) << x;
  // Compares raw indices, not colours, so the check does not depend on what palette entry 0 looks
  // like.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(cut.row(y)[x], 0) << "undecoded pixels keep index 0";
}

TEST(BmpRead, PaletteIndexPastThePaletteIsBlack) {
  Bitmap b(3, 1, PixelFormat::k8);
  b.palette() = {{0, 0, 255, 0}, {0, 255, 0, 0}};  // red, green
  b.row(0)[0] = 0;
  b.row(0)[1] = 1;
  b.row(0)[2] = 200;
  const Bitmap back = ReadBmp(WriteBmp(b));
  // The writer must keep the short palette: if it were filled up to 256 entries, index 200 would
  // no longer be past its end.
  ASSERT_EQ(back.palette().size(), 2u);
  EXPECT_EQ(back.pixelRgb(0, 0), 0xFF0000u);
  EXPECT_EQ(back.pixelRgb(1, 0), 0x00FF00u);
  EXPECT_EQ(back.pixelRgb(2, 0), 0x000000u);
}

TEST(BmpRead, RejectsWithReadableMessages) {
  std::vector<std::uint8_t> bytes = test::ReadBytes(DataPath("bmp/bmp24.bmp"));
  bytes.resize(200);
  try {
    ReadBmp(bytes);
    FAIL() << "a cut pixel array must not load";
  } catch (const Error& e) {
    // Truncated input has its own error code, and the text is compared exactly, so rewording the
    // message breaks this test.
    EXPECT_EQ(e.code(), ErrorCode::Truncated);
    EXPECT_STREQ(e.what(), "Invalid bitmap file: the pixel data ends early");
  }
}

}  // namespace
}  // namespace vistrel
