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

}  // namespace
}  // namespace vistrel
