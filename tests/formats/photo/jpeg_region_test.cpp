// Vistrel - picture viewer and organiser.
// Decoding parts of a JPEG: the fitted and the region decodes give the pixels of a whole decode
// scaled and cropped the same way. djpeg -scale is the judge for plain files (pictures made at
// test time by ImageMagick in each chroma sampling); for oriented and profiled photos our own
// whole decode is, since djpeg knows neither.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "formats/bmp/pnm_image.h"
#include "formats/jpeg.h"
#include "formats/jpeg_region.h"
#include "formats/messages.h"
#include "formats/transform/downscale.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::PnmImage;

Bitmap BitmapOfPnm(const PnmImage& pnm, int x0 = 0, int y0 = 0, int w = -1, int h = -1) {
  if (w < 0) w = pnm.width, h = pnm.height;
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = pnm.at(x0 + x, y0 + y);
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF;
    }
  return b;
}

Bitmap Crop(const Bitmap& whole, const PixelRect& r) {
  Bitmap b(r.width, r.height, PixelFormat::k24);
  for (int y = 0; y < r.height; ++y) std::memcpy(b.row(y), whole.row(r.y + y) + 3 * r.x, 3 * std::size_t(r.width));
  return b;
}

// Names the first differing pixel; empty when all agree.
std::string Difference(const Bitmap& got, const Bitmap& want) {
  if (got.width() != want.width() || got.height() != want.height())
    return "size " + std::to_string(got.width()) + "x" + std::to_string(got.height()) + " instead of " +
           std::to_string(want.width()) + "x" + std::to_string(want.height());
  for (int y = 0; y < got.height(); ++y)
    for (int x = 0; x < got.width(); ++x)
      if (got.pixelRgb(x, y) != want.pixelRgb(x, y)) return "pixel " + std::to_string(x) + "," + std::to_string(y);
  return {};
}

struct Sampling {
  const char* name;
  const char* options;  // ImageMagick's
};

class PlainJpegs : public ::testing::TestWithParam<Sampling> {
 protected:
  void SetUp() override {
    if (!test::HaveTool("convert") || !test::HaveTool("djpeg")) GTEST_SKIP() << "needs ImageMagick and djpeg";
    file_ = dir_.file("p.jpg");
    // Odd sizes, so partial blocks and rounded scaled sizes are covered.
    ASSERT_TRUE(test::Run(std::string("convert -size 237x163 -seed 7 plasma:fractal ") + GetParam().options +
                          " -quality 85 " + file_));
    bytes_ = test::ReadBytes(file_);
  }
  // djpeg's whole decode at eighths/8.
  PnmImage Djpeg(int eighths) {
    const std::string out = dir_.file("d" + std::to_string(eighths) + ".ppm");
    EXPECT_TRUE(test::Run("djpeg -dct int -scale " + std::to_string(eighths) + "/8 -pnm -outfile " + out + " " + file_));
    return test::ReadPnm(out);
  }
  test::TempDir dir_;
  std::string file_;
  std::vector<std::uint8_t> bytes_;
};

TEST_P(PlainJpegs, RegionsAtEveryScaleAreCropsOfDjpegsWholeDecode) {
  const JpegStreamInfo info = ReadJpegStreamInfo(bytes_);
  for (int eighths : {1, 2, 3, 5, 8}) {
    const PnmImage whole = Djpeg(eighths);
    const ScaledSize size = JpegSizeAtScale(info, eighths);
    ASSERT_EQ(size.width, whole.width);
    ASSERT_EQ(size.height, whole.height);
    // The corner, the middle at odd offsets and the far edge.
    const PixelRect rects[] = {{0, 0, size.width / 3 + 1, size.height / 4 + 1},
                               {size.width / 3 + 1, size.height / 3 + 3, size.width / 3, size.height / 3},
                               {size.width / 2, size.height / 2, size.width - size.width / 2, size.height - size.height / 2},
                               {size.width - 1, 0, 1, size.height}};
    for (const PixelRect& r : rects) {
      const Bitmap got = DecodeJpegRegion(bytes_, eighths, r);
      EXPECT_EQ(Difference(got, BitmapOfPnm(whole, r.x, r.y, r.width, r.height)), "")
          << "scale " << eighths << "/8, region " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
  }
}

TEST_P(PlainJpegs, FittedIsDjpegsReducedDecodeAveragedDown) {
  const JpegStreamInfo info = ReadJpegStreamInfo(bytes_);
  for (const auto& [w, h] : {std::pair{29, 20}, std::pair{60, 41}, std::pair{100, 69}}) {
    const int eighths = JpegScaleCovering(info, w, h);
    const Bitmap want = DownscaleByArea(BitmapOfPnm(Djpeg(eighths)), w, h);
    EXPECT_EQ(Difference(DecodeJpegFitted(bytes_, w, h), want), "") << w << "x" << h;
  }
}

TEST_P(PlainJpegs, TheWholeDecodeReportsProgressAndStopsWhenAsked) {
  std::vector<int> seen;
  const Bitmap whole = DecodeJpegWithProgress(bytes_, {}, [&](int percent) {
    seen.push_back(percent);
    return true;
  });
  EXPECT_EQ(Difference(whole, BitmapOfPnm(Djpeg(8))), "");
  ASSERT_GE(seen.size(), 2u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_GE(seen.back(), 90);
  int calls = 0;
  EXPECT_TRUE(DecodeJpegWithProgress(bytes_, {}, [&](int) { return ++calls < 3; }).empty());
  EXPECT_EQ(calls, 3);
}

INSTANTIATE_TEST_SUITE_P(JpegRegion, PlainJpegs,
                         ::testing::Values(Sampling{"s420", "-sampling-factor 2x2"}, Sampling{"s422", "-sampling-factor 2x1"},
                                           Sampling{"s444", "-sampling-factor 1x1"},
                                           Sampling{"grey", "-colorspace Gray"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Photos with an orientation or a profile: a region is the same crop of the whole decode (turned
// upright and converted) at that scale.
class PhotoRegions : public ::testing::TestWithParam<const char*> {};

TEST_P(PhotoRegions, AreCropsOfTheWholeDecode) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(test::DataPath(std::string("photo/") + GetParam()));
  const JpegStreamInfo info = ReadJpegStreamInfo(bytes);
  for (int eighths : {8, 4}) {
    const ScaledSize size = JpegSizeAtScale(info, eighths);
    const Bitmap whole = eighths == 8 ? DecodeJpeg(bytes) : DecodeJpegScaled(bytes, size.width, size.height);
    ASSERT_EQ(whole.width(), size.width);
    ASSERT_EQ(whole.height(), size.height);
    for (const PixelRect& r : {PixelRect{1, 2, size.width / 2, size.height / 2},
                               PixelRect{size.width / 3, size.height / 2, size.width - size.width / 3, size.height / 2}}) {
      EXPECT_EQ(Difference(DecodeJpegRegion(bytes, eighths, r), Crop(whole, r)), "")
          << GetParam() << " scale " << eighths << "/8 at " << r.x << "," << r.y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(JpegRegion, PhotoRegions,
                         ::testing::Values("orient/o2.jpg", "orient/o3.jpg", "orient/o5.jpg", "orient/o6.jpg",
                                           "orient/o7.jpg", "orient/o8.jpg", "colour/adobe_o3.jpg",
                                           "colour/cmyk_profile.jpg", "colour/cmyk.jpg", "colour/grey.jpg"));

// A file's start frame with its size changed: the header of a giant with only a small file's data.
std::vector<std::uint8_t> WithSize(std::vector<std::uint8_t> jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = std::uint8_t(height >> 8), jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8), jpeg[i + 8] = std::uint8_t(width);
      return jpeg;
    }
  ADD_FAILURE() << "no start of frame";
  return jpeg;
}

TEST(JpegStreamInfo, AGiantSizeTheDataCannotBackIsRefusedAtOnce) {
  const std::vector<std::uint8_t> small = test::ReadBytes(test::DataPath("photo/orient/o1.jpg"));
  ASSERT_LT(small.size(), 4000u);
  // Past the streaming limit, and within it but with a few kilobytes for 1.6 gigapixels.
  for (const auto& [w, h] : {std::pair{64250, 64250}, std::pair{40000, 40000}}) {
    try {
      ReadJpegStreamInfo(WithSize(small, w, h));
      ADD_FAILURE() << w << "x" << h << " was accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::TooLarge);
      EXPECT_STREQ(e.what(), msg::kImageTooLarge);
    }
  }
  // The same few kilobytes may well be a small picture.
  const JpegStreamInfo info = ReadJpegStreamInfo(WithSize(small, 400, 300));
  EXPECT_EQ(info.width, 400);
  EXPECT_EQ(info.height, 300);
}

}  // namespace
}  // namespace vistrel
