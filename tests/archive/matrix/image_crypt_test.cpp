// Vistrel - picture viewer and organiser.
// The picture key stream: seeds from keys, and XOR that undoes itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/matrix/image_crypt.h"

namespace vistrel {
namespace {

Bitmap Pattern(int w, int h, PixelFormat format) {
  Bitmap b(w, h, format);
  for (std::size_t i = 0; i < b.byteCount(); ++i) b.data()[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return b;
}

TEST(ImageCrypt, SeedsAreTheSumOfTheKeysBytesLessOne) {
  EXPECT_EQ(SeedForKey(""), -1);
  EXPECT_EQ(SeedForKey("a"), 96);
  EXPECT_EQ(SeedForKey("abc"), 97 + 98 + 99 - 1);
  EXPECT_EQ(SeedForKey("abc"), SeedForKey("cab"));
  EXPECT_EQ(SeedForKey("\xC3\xA9"), 0xC3 + 0xA9 - 1);  // bytes count as unsigned
  EXPECT_EQ(ParseSeedSetting("1592614637"), 0x5EED5EEDu);
  EXPECT_EQ(ParseSeedSetting("-1"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseSeedSetting("4294967295"), 0xFFFFFFFFu);
  EXPECT_EQ(ParseSeedSetting("4294967296"), std::nullopt);
  EXPECT_EQ(ParseSeedSetting("12a"), std::nullopt);
  EXPECT_EQ(ParseSeedSetting(""), std::nullopt);
}

TEST(ImageCrypt, TheSameKeyInAnyOrderRestoresThePicture) {
  const struct {
    int w, h;
    PixelFormat format;
  } cases[] = {{7, 5, PixelFormat::k24}, {1, 1, PixelFormat::k24}, {33, 1, PixelFormat::k24}, {5, 3, PixelFormat::k8},
               {9, 2, PixelFormat::k32}, {3, 4, PixelFormat::k1}};
  for (const auto& c : cases) {
    const Bitmap original = Pattern(c.w, c.h, c.format);
    const Bitmap encrypted = XorWithKeyStream(original, SeedForKey("secret"));
    EXPECT_NE(encrypted, original) << c.w << "x" << c.h;
    EXPECT_EQ(encrypted.palette(), original.palette());
    EXPECT_EQ(encrypted.width(), c.w);
    EXPECT_EQ(encrypted.height(), c.h);
    EXPECT_EQ(XorWithKeyStream(encrypted, SeedForKey("terces")), original);
    EXPECT_NE(XorWithKeyStream(encrypted, SeedForKey("secreu")), original);
    // Every byte of the rows changes with the stream, the alignment bytes included.
    EXPECT_EQ(XorWithKeyStream(XorWithKeyStream(original, -1), -1), original);
  }
}

TEST(ImageCrypt, TheEmptyKeyUsesTheConfiguredSeedAndTheStreamRunsOnAcrossRows) {
  const Bitmap zeros = [] {
    Bitmap b(4, 3, PixelFormat::k24);
    std::fill(b.data(), b.data() + b.byteCount(), 0);
    return b;
  }();
  const Bitmap with_default = XorWithKeyStream(zeros, -1);
  EXPECT_EQ(with_default, XorWithKeyStream(zeros, -1, kDefaultEmptyKeySeed));
  EXPECT_NE(with_default, XorWithKeyStream(zeros, -1, 12345));
  // The seed -1 stands for the configured seed, so an explicit seed equal to it gives the same.
  EXPECT_EQ(XorWithKeyStream(zeros, -1, 12345), XorWithKeyStream(zeros, 12345));
  // XOR of zeros shows the stream: 12 bytes per row, and no row repeats the first.
  ASSERT_EQ(with_default.stride(), 12u);
  EXPECT_FALSE(std::equal(with_default.row(0), with_default.row(0) + 12, with_default.row(1)));
  EXPECT_FALSE(std::equal(with_default.row(1), with_default.row(1) + 12, with_default.row(2)));
  // The stream's first byte is the top byte of seed * M + 1.
  const std::uint32_t first = kDefaultEmptyKeySeed * kKeyStreamMultiplier + 1u;
  EXPECT_EQ(with_default.row(0)[0], static_cast<std::uint8_t>(first >> 24));
}

}  // namespace
}  // namespace vistrel
