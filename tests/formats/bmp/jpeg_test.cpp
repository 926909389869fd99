// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include "formats/jpeg.h"
#include "pnm_image.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// Tests reduced-size JPEG decoding and the size lookup on files encoded here from a smooth
// gradient. The scaled decoder must pick the smallest eighth that covers the requested size and,
// where djpeg is installed, match its pixels exactly. Truncated input must make both the lookup
// and the scaled decode throw.
Bitmap Smooth(int width, int height) {
  Bitmap b(width, height, PixelFormat::k24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 255 / width);
      p[1] = static_cast<std::uint8_t>(y * 255 / height);
      p[2] = static_cast<std::uint8_t>((x + y) * 127 / (width + height));
    }
  return b;
}

// The requested minimum size, then the size the decoder should choose for the 640x480 source. For
// 150x150, 2/8 gives 160x120, which is too low, so 3/8 and 240x180 is right. A request of 641
// cannot be covered and gets full size.
struct ScaleCase {
  int min_width, min_height, width, height;
};

TEST(JpegScaledDecode, PicksTheSmallestScaleThatCoversTheSizeAndDecodesAsDjpeg) {
  const std::vector<std::uint8_t> file = EncodeJpeg(Smooth(640, 480));
  const bool judge = test::HaveTool("djpeg");
  test::TempDir dir;
  test::WriteBytes(dir.file("in.jpg"), file);
  for (const ScaleCase c : {ScaleCase{150, 150, 240, 180}, ScaleCase{80, 10, 80, 60}, ScaleCase{1, 1, 80, 60},
                            ScaleCase{641, 10, 640, 480}, ScaleCase{320, 240, 320, 240}}) {
    SCOPED_TRACE(testing::Message() << c.min_width << "x" << c.min_height);
    const Bitmap scaled = DecodeJpegScaled(file, c.min_width, c.min_height);
    EXPECT_EQ(scaled.width(), c.width);
    EXPECT_EQ(scaled.height(), c.height);
    // Without djpeg only the pixel comparison is dropped, and the size checks still run for each
    // case.
    if (!judge) continue;
    // Turns the expected width back into eighths, so 240 * 8 / 640 gives "3/8".
    const std::string scale = std::to_string(c.width * 8 / 640) + "/8";
    // The DCT method is named because other methods round differently and the comparison allows no
    // difference.
    ASSERT_TRUE(test::Run("djpeg -dct int -scale " + scale + " -outfile " + dir.file("out.ppm") + " " +
                          dir.file("in.jpg")));
    EXPECT_EQ(test::FirstDifference(scaled, test::ReadPnm(dir.file("out.ppm"))), "");
  }
  EXPECT_EQ(DecodeJpegScaled(file, 640, 480), DecodeJpeg(file)) << "full scale is the plain decode";
}

TEST(JpegSize, ReadFromTheHeaderAlone) {
  std::vector<std::uint8_t> file = EncodeJpeg(Smooth(640, 480));
  const JpegSize size = ReadJpegSize(file);
  EXPECT_EQ(size.width, 640);
  EXPECT_EQ(size.height, 480);
  file.resize(file.size() / 2);  // the header is intact, the scan is not
  EXPECT_EQ(ReadJpegSize(file).width, 640);
  // Twenty bytes cannot hold complete headers, so no size may be reported, and the same goes for
  // empty input.
  file.resize(20);
  EXPECT_ANY_THROW(ReadJpegSize(file));
  EXPECT_ANY_THROW(ReadJpegSize({}));
}

TEST(JpegScaledDecode, DamagedDataFailsAsThePlainDecodeDoes) {
  std::vector<std::uint8_t> file = EncodeJpeg(Smooth(64, 48));
  file.resize(20);
  EXPECT_ANY_THROW(DecodeJpegScaled(file, 8, 8));
}

}  // namespace
}  // namespace vistrel
