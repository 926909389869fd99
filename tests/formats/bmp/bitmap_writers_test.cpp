// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include "formats/bmp.h"
#include "pnm_image.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// A picture with a different value in every pixel, written straight into the format's bytes.
Bitmap Sample(PixelFormat format, int width = 13, int height = 5) {
  Bitmap b(width, height, format);
  if (b.hasPalette()) {
    // A full palette, 2 to 256 entries, so that no index written below can fall outside it. The
    // factor 37 is odd, so the first channel differs in all 256 entries even though it wraps.
    const std::size_t n = std::size_t{1} << b.bitsPerPixel();
    b.palette().clear();
    for (std::size_t i = 0; i < n; ++i)
      b.palette().push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i * 11),
                             static_cast<std::uint8_t>(i * 5 + 3), 0});
  }
  // Bytes that hold pixels, without the row padding: 15-bit pixels occupy 16 bits, so 13 of them
  // take 26 bytes, while 13 one-bit pixels round up to 2.
  const std::size_t row_bytes = (static_cast<std::size_t>(width) * (b.bitsPerPixel() == 15 ? 16 : b.bitsPerPixel()) + 7) / 8;
  for (int y = 0; y < height; ++y)
    for (std::size_t i = 0; i < row_bytes; ++i) b.row(y)[i] = static_cast<std::uint8_t>(y * 71 + i * 29 + 5);
  return b;
}

// Reads four bytes, lowest first; at + 3 must lie inside the vector. The top byte is widened
// before its shift because a value of 128 or more would not fit a signed int.
std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (std::uint32_t{d[at + 3]} << 24);
}

class BmpWriterFormat : public ::testing::TestWithParam<PixelFormat> {};

// Round trip through our own reader. The format is compared too, since equal colours alone would
// not show that a palette picture came back as 24-bit.
TEST_P(BmpWriterFormat, KeepsThePixelFormatAndEveryPixel) {
  const Bitmap original = Sample(GetParam());
  const std::vector<std::uint8_t> file = WriteBmp(original);
  const Bitmap back = ReadBmp(file);
  EXPECT_EQ(back.format(), original.format());
  for (int y = 0; y < original.height(); ++y)
    for (int x = 0; x < original.width(); ++x) ASSERT_EQ(back.pixelRgb(x, y), original.pixelRgb(x, y)) << x << "," << y;
}

// An outside reader catches a mistake that WriteBmp and ReadBmp share and that the round trip
// would therefore hide.
TEST_P(BmpWriterFormat, ImageMagickReadsWhatWeWrite) {
  if (!test::HaveTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const Bitmap original = Sample(GetParam());
  test::TempDir dir;
  test::WriteBytes(dir.file("ours.bmp"), WriteBmp(original));
  ASSERT_TRUE(test::Run("convert " + dir.file("ours.bmp") + " -alpha off -depth 8 " + dir.file("theirs.ppm")));
  EXPECT_EQ(test::FirstDifference(original, test::ReadPnm(dir.file("theirs.ppm"))), "");
}

INSTANTIATE_TEST_SUITE_P(AllFormats, BmpWriterFormat,
                         ::testing::Values(PixelFormat::k1, PixelFormat::k4, PixelFormat::k8, PixelFormat::k15,
                                           PixelFormat::k16, PixelFormat::k24, PixelFormat::k32),
                         [](const auto& p) { return "bits" + std::to_string(static_cast<int>(p.param)); });

TEST(BmpWriter, HeaderFieldsPerFormat) {
  struct Row {
    PixelFormat format;
    std::uint32_t bit_count, compression, offset;
  };
  // Offsets are 14 bytes of file header plus 40 of info header, then 4 bytes per palette entry (2
  // x 4 = 8, 256 x 4 = 1024) or, for compression 3, three 4-byte masks.
  for (const Row& r : {Row{PixelFormat::k1, 1, 0, 54 + 8}, Row{PixelFormat::k8, 8, 0, 54 + 1024},
                       Row{PixelFormat::k15, 16, 0, 54}, Row{PixelFormat::k16, 16, 3, 54 + 12},
                       Row{PixelFormat::k24, 24, 0, 54}}) {
    const Bitmap b = Sample(r.format);
    const std::vector<std::uint8_t> f = WriteBmp(b);
    SCOPED_TRACE(static_cast<int>(r.format));
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[1], 'M');
    EXPECT_EQ(Le32(f, 2), f.size());
    EXPECT_EQ(Le32(f, 10), r.offset);
    EXPECT_EQ(Le32(f, 14), 40u);
    EXPECT_EQ(Le32(f, 22), 5u) << "positive height: bottom row first";
    EXPECT_EQ(f[28], r.bit_count);
    EXPECT_EQ(Le32(f, 30), r.compression);
    // Rows are stored at the bitmap's own stride: 13 one-bit pixels pad to 4 bytes, so k1 gives 62
    // + 4 x 5 = 82.
    EXPECT_EQ(f.size(), r.offset + b.stride() * 5);
    // The masks sit between header and pixels and split 16 bits into red 5, green 6 and blue 5.
    if (r.compression == 3) {
      EXPECT_EQ(Le32(f, 54), 0xF800u);
      EXPECT_EQ(Le32(f, 58), 0x07E0u);
      EXPECT_EQ(Le32(f, 62), 0x001Fu);
    }
  }
}

TEST(BmpWriter, BottomRowComesFirstAndPaddingIsZero) {
  Bitmap b(1, 2, PixelFormat::k24);
  b.row(0)[0] = 1;  // top pixel blue 1
  b.row(1)[0] = 2;  // bottom pixel blue 2
  const std::vector<std::uint8_t> f = WriteBmp(b);
  // One pixel is 3 bytes plus 1 of padding, so the bottom row fills bytes 54 to 57 and the top row
  // 58 to 61.
  ASSERT_EQ(f.size(), 54u + 8u);
  EXPECT_EQ(f[54], 2);
  EXPECT_EQ(f[58], 1);
  EXPECT_EQ(f[57], 0);
  EXPECT_EQ(f[61], 0);
}

}  // namespace
}  // namespace vistrel
