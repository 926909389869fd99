// Vistrel - picture viewer and organiser.
#include "formats/bitmap.h"

#include <gtest/gtest.h>

#include "util/error.h"

namespace vistrel {
namespace {

TEST(Bitmap, StridePadsRowsToFourBytes) {
  struct Case {
    int width, bpp;
    std::size_t stride;
  } cases[] = {{1, 24, 4}, {2, 24, 8}, {5, 24, 16}, {1, 1, 4}, {33, 1, 8}, {3, 4, 4}, {9, 8, 12}, {3, 15, 8}, {3, 32, 12}};
  for (const Case& c : cases) EXPECT_EQ(BitmapStride(c.width, c.bpp), c.stride) << c.width << "x" << c.bpp;
}

TEST(Bitmap, NewBitmapIsWhiteInEveryFormat) {
  for (PixelFormat f : {PixelFormat::k1, PixelFormat::k4, PixelFormat::k8, PixelFormat::k15, PixelFormat::k16,
                        PixelFormat::k24, PixelFormat::k32}) {
    Bitmap b(7, 3, f);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(b.pixelRgb(x, y), 0xFFFFFFu) << static_cast<int>(f) << " at " << x << "," << y;
  }
}

TEST(Bitmap, TwentyFourBitsAreBlueGreenRedTopRowFirst) {
  Bitmap b(2, 2);
  b.row(0)[0] = 0x11;  // blue of the top-left pixel
  b.row(0)[1] = 0x22;
  b.row(0)[2] = 0x33;
  EXPECT_EQ(b.pixelRgb(0, 0), 0x332211u);
  EXPECT_EQ(b.pixelRgb(0, 1), 0xFFFFFFu);
  EXPECT_EQ(b.toRgb24(), b);
}

TEST(Bitmap, AbsurdSizesAreRefusedBeforeAllocating) {
  EXPECT_THROW(Bitmap(1 << 16, 1 << 16), Error);
  EXPECT_THROW(Bitmap(-1, 5), Error);
  EXPECT_NO_THROW(Bitmap(0, 0));
  try {
    CheckedPixelBufferSize(100000, 100000, 24);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::TooLarge);
  }
}

// A reader that writes every pixel of an unfilled bitmap ends with the very bitmap it would have
// made from a white one: the row padding is defined too. Sizes on both sides of the point where
// pixel memory is taken from huge pages.
TEST(Bitmap, UnfilledBitmapsMatchWhiteOnesOnceEveryPixelIsWritten) {
  struct Case {
    int width, height;
    PixelFormat format;
  };
  for (const Case& c : {Case{5, 3, PixelFormat::k24}, Case{7, 2, PixelFormat::k15}, Case{9, 4, PixelFormat::k1},
                        Case{3, 3, PixelFormat::k8}, Case{1999, 1500, PixelFormat::k24}}) {
    Bitmap unfilled = Bitmap::Unfilled(c.width, c.height, c.format);
    Bitmap white(c.width, c.height, c.format);
    ASSERT_EQ(unfilled.stride(), white.stride());
    ASSERT_EQ(unfilled.byteCount(), white.byteCount());
    EXPECT_EQ(unfilled.palette(), white.palette());
    const std::size_t used = (static_cast<std::size_t>(c.width) * (c.format == PixelFormat::k15 ? 16 : unfilled.bitsPerPixel()) + 7) / 8;
    for (int y = 0; y < c.height; ++y)
      for (std::size_t i = 0; i < used; ++i) unfilled.row(y)[i] = white.row(y)[i] = static_cast<std::uint8_t>(i * 7 + y);
    EXPECT_TRUE(unfilled == white) << c.width << "x" << c.height;
  }
  EXPECT_THROW(Bitmap::Unfilled(1 << 16, 1 << 16, PixelFormat::k24), Error);
}

}  // namespace
}  // namespace vistrel
