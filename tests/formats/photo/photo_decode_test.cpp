// Vistrel - picture viewer and organiser.
// The decoders hand out photos as they are meant to be seen: the eight orientations of JPEG,
// PNG and TIFF against ImageMagick's -auto-orient, embedded profiles against Little CMS's own
// jpgicc and tificc (fixtures: tests/data/photo/README.md), and the options that keep the
// stored pixels.
#include <gtest/gtest.h>

#include "formats/jpeg.h"
#include "formats/photo/orientation.h"
#include "formats/png.h"
#include "formats/tiff.h"
#include "photo_compare.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::CompareSamples;
using test::DataPath;
using test::ReadBytes;

std::vector<std::uint8_t> Fixture(const std::string& name) { return ReadBytes(DataPath("photo/" + name)); }
Bitmap Expected(const std::string& name) { return DecodePng(Fixture(name)); }

Bitmap DecodeAny(const std::string& name, const DecodeOptions& options = {}) {
  const std::vector<std::uint8_t> bytes = Fixture(name);
  if (name.ends_with(".jpg")) return DecodeJpeg(bytes, options);
  if (name.ends_with(".png")) return DecodePng(bytes, options);
  return DecodeTiffInMemory(bytes, bytes.size(), options).bitmap;
}

class EightOrientations : public ::testing::TestWithParam<int> {};

TEST_P(EightOrientations, JpegPngAndTiffComeOutUpright) {
  const int o = GetParam();
  const std::string n = "orient/o" + std::to_string(o);
  for (const std::string& file : {n + ".jpg", n + ".png", n + ".tif"}) {
    const Bitmap got = DecodeAny(file);
    const Bitmap expected = Expected(file.ends_with(".jpg") ? n + ".jpg.expected.png" : n + ".expected.png");
    const auto d = CompareSamples(got, expected);
    EXPECT_LE(d.largest, file.ends_with(".jpg") ? 2 : 0) << file;
  }
}

TEST_P(EightOrientations, WithoutAutoRotationTheStoredPixelsStay) {
  const std::string n = "orient/o" + std::to_string(GetParam());
  const DecodeOptions keep{false};
  EXPECT_LE(CompareSamples(DecodeAny(n + ".jpg", keep), Expected("orient/o1.jpg.expected.png")).largest, 2);
  EXPECT_EQ(CompareSamples(DecodeAny(n + ".png", keep), Expected("orient/o1.expected.png")).largest, 0);
  EXPECT_EQ(CompareSamples(DecodeAny(n + ".tif", keep), Expected("orient/o1.expected.png")).largest, 0);
}

TEST_P(EightOrientations, HeaderSizeAndReducedDecodeAreUpright) {
  const int o = GetParam();
  const std::vector<std::uint8_t> bytes = Fixture("orient/o" + std::to_string(o) + ".jpg");
  const bool swapped = OrientationSwapsSides(o);
  const JpegSize size = ReadJpegSize(bytes);
  EXPECT_EQ(size.width, swapped ? 24 : 40);
  EXPECT_EQ(size.height, swapped ? 40 : 24);
  EXPECT_EQ(ReadJpegSize(bytes, DecodeOptions{false}).width, 40);
  // At least 10 x 5 upright: the quarter scale (10 x 6 stored) for 1-4, the half scale for 5-8.
  const Bitmap reduced = DecodeJpegScaled(bytes, 10, 5);
  EXPECT_EQ(reduced.width(), swapped ? 12 : 10);
  EXPECT_EQ(reduced.height(), swapped ? 20 : 6);
  // The reduced decode is the full one made small: its top-left corner is the same colour.
  const Bitmap full = DecodeJpeg(bytes);
  const std::uint32_t a = reduced.pixelRgb(0, 0), b = full.pixelRgb(0, 0);
  for (int shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int>((a >> shift) & 0xFF), static_cast<int>((b >> shift) & 0xFF), 40);
}

INSTANTIATE_TEST_SUITE_P(Photo, EightOrientations, ::testing::Range(1, 9));

TEST(Orientation, ValuesOutsideOneToEightAreNotRotated) {
  for (const char* file : {"orient/bad0.jpg", "orient/bad9.jpg"})
    EXPECT_LE(CompareSamples(DecodeAny(file), Expected("orient/o1.jpg.expected.png")).largest, 2) << file;
}

struct ColourCase {
  const char* file;
  const char* expected;
  double mean;  // largest mean difference allowed, levels per channel
};

class EmbeddedProfiles : public ::testing::TestWithParam<ColourCase> {};

TEST_P(EmbeddedProfiles, MatchLittleCmsOwnTools) {
  const ColourCase c = GetParam();
  const auto d = CompareSamples(DecodeAny(std::string("colour/") + c.file), Expected(std::string("colour/") + c.expected));
  EXPECT_LE(d.mean, c.mean) << c.file << " (largest " << d.largest << ")";
}

INSTANTIATE_TEST_SUITE_P(Photo, EmbeddedProfiles,
                         ::testing::Values(ColourCase{"adobe.jpg", "adobe.expected.png", 2},
                                           ColourCase{"prophoto.jpg", "prophoto.expected.png", 2},
                                           ColourCase{"widegamut.jpg", "widegamut.expected.png", 2},
                                           ColourCase{"cmyk_profile.jpg", "cmyk_profile.expected.png", 2},
                                           ColourCase{"cmyk.jpg", "cmyk.expected.png", 2},
                                           ColourCase{"grey.jpg", "grey.expected.png", 2},
                                           ColourCase{"prophoto8.png", "prophoto8.expected.png", 0.5},
                                           ColourCase{"prophoto16.png", "prophoto16.expected.png", 0.5},
                                           ColourCase{"prophoto.tif", "prophoto8.expected.png", 0.5}));

// Without converting, the pictures are far from what they mean: the fixtures test something.
TEST(EmbeddedProfiles, IgnoringTheProfileWouldBeFarOff) {
  const Bitmap expected = Expected("colour/prophoto.expected.png");
  const std::vector<std::uint8_t> bytes = Fixture("colour/prophoto.jpg");
  // The same JPEG stripped of its profile: libjpeg's plain decode of the samples.
  Bitmap plain = DecodeJpeg(bytes);
  EXPECT_LE(CompareSamples(plain, expected).mean, 2);
  const auto cut = std::search(bytes.begin(), bytes.end(), std::begin("ICC_PROFILE"), std::end("ICC_PROFILE") - 1);
  ASSERT_NE(cut, bytes.end());
  std::vector<std::uint8_t> damaged = bytes;
  damaged[static_cast<std::size_t>(cut - bytes.begin())] = 'X';  // no longer an ICC chunk
  EXPECT_GT(CompareSamples(DecodeJpeg(damaged), expected).mean, 10);
}

TEST(EmbeddedProfiles, OrientationAndProfileTogether) {
  const Bitmap got = DecodeAny("colour/adobe_o3.jpg");
  const Bitmap stored = DecodeAny("colour/adobe_o3.jpg", DecodeOptions{false});
  EXPECT_EQ(CompareSamples(got, ApplyOrientation(stored, 3)).largest, 0);
  EXPECT_LE(CompareSamples(got, Expected("orient/o3.jpg.expected.png")).largest, 2);  // its marks are pure primaries
}

// A photo-sized JPEG turned upright on the decoder's second thread is the same as one turned
// afterwards.
TEST(JpegDecode, LargeOrientedPicturesThroughTheThreadedFinisher) {
  Bitmap stored(1400, 900, PixelFormat::k24);
  for (int y = 0; y < stored.height(); ++y)
    for (int x = 0; x < stored.width(); ++x) {
      std::uint8_t* p = stored.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = static_cast<std::uint8_t>(x ^ y);
    }
  const std::vector<std::uint8_t> plain = EncodeJpeg(stored, 95);
  for (int o : {2, 6, 8}) {
    const std::vector<std::uint8_t> tagged = test::WithSegment(plain, 0xE1, test::ExifBlock(static_cast<std::uint32_t>(o)));
    const Bitmap got = DecodeJpeg(tagged);
    EXPECT_EQ(CompareSamples(got, ApplyOrientation(DecodeJpeg(plain), o)).largest, 0) << o;
  }
}

TEST(JpegDecode, ATruncatedFileWarnsAndStillDecodes) {
  Bitmap noise(200, 150, PixelFormat::k24);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < 3 * noise.width(); ++x) noise.row(y)[x] = static_cast<std::uint8_t>((x * 7919 + y * 104729) >> 3);
  const std::vector<std::uint8_t> whole = EncodeJpeg(noise, 90);
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 2 / 3));
  std::vector<std::string> warnings;
  const Bitmap b = DecodeJpeg(cut, {}, &warnings);
  EXPECT_EQ(b.width(), 200);
  ASSERT_FALSE(warnings.empty());
  EXPECT_NE(warnings.front().find("Premature end of JPEG file"), std::string::npos) << warnings.front();
  warnings.clear();
  DecodeJpeg(whole, {}, &warnings);
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace vistrel
