// Vistrel - picture viewer and organiser.
#include "formats/camera411.h"

#include <gtest/gtest.h>

#include "formats/own/own_test_support.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// A file whose groups are all `group` except group (row 5, group 3) = `special`.
std::vector<std::uint8_t> File(const std::array<std::uint8_t, 6>& group, const std::array<std::uint8_t, 6>& special) {
  std::vector<std::uint8_t> d;
  for (int y = 0; y < 48; ++y)
    for (int g = 0; g < 16; ++g) {
      const auto& src = (y == 5 && g == 3) ? special : group;
      d.insert(d.end(), src.begin(), src.end());
    }
  return d;
}

TEST(Camera411, ColourConversionOfKnownGroups) {
  struct Case {
    std::array<std::uint8_t, 6> group;
    std::array<std::uint32_t, 4> rgb;
  };
  const Case cases[] = {
      {{128, 128, 128, 128, 128, 128}, {0x808080, 0x808080, 0x808080, 0x808080}},
      // Y 255, Cb +127, Cr 0: green 255 - Round(43.706) = 211, blue limited to 255.
      {{255, 255, 255, 255, 255, 128}, {0xFFD3FF, 0xFFD3FF, 0xFFD3FF, 0xFFD3FF}},
      // Cb +10, Cr -20: red Y + Round(-28.04), green Y - Round(-10.8414), blue Y + Round(17.72).
      {{100, 0, 30, 250, 138, 108}, {0x486F76, 0x000B12, 0x022930, 0xDEFFFF}},
  };
  for (const Case& c : cases) {
    const Bitmap b = Decode411(File({16, 16, 16, 16, 128, 128}, c.group));
    ASSERT_EQ(b.width(), 64);
    ASSERT_EQ(b.height(), 48);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(b.pixelRgb(12 + i, 5), c.rgb[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(b.pixelRgb(11, 5), 0x101010u);
    EXPECT_EQ(b.pixelRgb(16, 5), 0x101010u);
  }
}

TEST(Camera411, MissingFileIsWhiteAndShortFileLeavesTheRestWhite) {
  const Bitmap white(64, 48, PixelFormat::k24);
  EXPECT_TRUE(Read411File(test::DataPath("own/no-such-file.411")) == white);

  test::TempDir dir;
  std::vector<std::uint8_t> d = File({0, 0, 0, 0, 128, 128}, {0, 0, 0, 0, 128, 128});
  d.resize(6 * 16 * 2 + 6 * 5 + 3);  // two rows, five groups and half a group
  test::WriteBytes(dir.file("short.411"), d);
  const Bitmap b = Read411File(dir.file("short.411"));
  EXPECT_EQ(b.pixelRgb(63, 1), 0u);
  EXPECT_EQ(b.pixelRgb(19, 2), 0u);
  EXPECT_EQ(b.pixelRgb(20, 2), 0xFFFFFFu);
  EXPECT_EQ(b.pixelRgb(0, 47), 0xFFFFFFu);
}

}  // namespace
}  // namespace vistrel
