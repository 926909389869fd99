// Vistrel - picture viewer and organiser.
// TIFF forms the own reader refuses, read through libtiff and compared with an independent
// decoding of the same file: libtiff's own tiff2rgba (its output read back by the own reader),
// or ImageMagick where tiff2rgba would cut 16-bit samples instead of rounding them.
#include <gtest/gtest.h>

#include "formats/foreign/tiff_libtiff.h"
#include "formats/own/own_test_support.h"
#include "formats/photo/orientation.h"
#include "formats/photo/photo_compare.h"
#include "formats/png.h"
#include "formats/tiff.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

enum class Judge { Tiff2Rgba, Magick, MagickOverWhite };

// 24-bit pixels of the file as the judge decodes them.
Bitmap Judged(Judge judge, const std::string& path, int width, int height) {
  if (judge == Judge::Magick) return test::DecodeWithMagick(path, width, height);
  test::TempDir dir;
  if (judge == Judge::MagickOverWhite) {
    const std::string flat = dir.file("flat.ppm");
    const test::ToolOutput r =
        test::RunTool({test::MagickConvert(), path, "-background", "white", "-flatten", "-depth", "8", flat});
    if (r.exit_code != 0) throw std::runtime_error("convert failed: " + r.err);
    return test::ReadNetpbm(flat);
  }
  const std::string rgba = dir.file("rgba.tif");
  const test::ToolOutput r = test::RunTool({"tiff2rgba", "-c", "none", path, rgba});
  if (r.exit_code != 0) throw std::runtime_error("tiff2rgba failed: " + r.err);
  const std::vector<std::uint8_t> bytes = test::ReadBytes(rgba);
  return DecodeTiffInMemory(bytes, bytes.size()).bitmap;  // uncompressed 8-bit RGBA: the fourth sample is left out
}

// Largest difference of any colour channel.
int MaxChannelDifference(const Bitmap& a, const Bitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const std::uint32_t p = a.pixelRgb(x, y), q = b.pixelRgb(x, y);
      for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 255) - static_cast<int>((q >> shift) & 255)));
    }
  return worst;
}

Bitmap OverWhite(const Bitmap& bgra) {
  Bitmap out(bgra.width(), bgra.height(), PixelFormat::k24);
  for (int y = 0; y < bgra.height(); ++y)
    for (int x = 0; x < bgra.width(); ++x) {
      const std::uint8_t* p = bgra.row(y) + 4 * x;
      for (int c = 0; c < 3; ++c) out.row(y)[3 * x + c] = static_cast<std::uint8_t>((p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255);
    }
  return out;
}

TEST(TiffThroughLibtiff, FormsTheOwnReaderRefusesMatchTheReferenceDecoders) {
  struct Case {
    const char* file;
    Judge judge;
    int width, height, bits, pages;
    int tolerance;  // colour steps: 1 where the judge composes transparency with its own rounding
  };
  const Case cases[] = {
      {"rgb_deflate.tif", Judge::Tiff2Rgba, 37, 11, 24, 1, 0},
      {"rgb_packbits.tif", Judge::Tiff2Rgba, 37, 11, 24, 1, 0},
      {"rgb_jpeg.tif", Judge::Tiff2Rgba, 37, 11, 24, 1, 0},
      {"rgb_bigendian_deflate.tif", Judge::Tiff2Rgba, 37, 11, 24, 1, 0},
      {"rgb_tiled_deflate.tif", Judge::Tiff2Rgba, 37, 11, 24, 1, 0},
      {"rgb_planar2.tif", Judge::Tiff2Rgba, 37, 11, 24, 1, 0},
      {"mono_fax3.tif", Judge::Tiff2Rgba, 19, 5, 24, 1, 0},
      {"mono_fax4.tif", Judge::Tiff2Rgba, 19, 5, 24, 1, 0},
      {"cmyk_lzw.tif", Judge::Tiff2Rgba, 37, 11, 24, 1, 0},
      {"two_pages.tif", Judge::Tiff2Rgba, 37, 11, 24, 2, 0},
      {"rgb16_deflate.tif", Judge::Magick, 37, 11, 24, 1, 0},
      {"grey16.tif", Judge::Magick, 300, 20, 24, 1, 0},
      {"rgba_deflate.tif", Judge::MagickOverWhite, 37, 11, 32, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = DataPath(std::string("foreign/tiff/") + c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    EXPECT_FALSE(OwnTiffReaderTakes(bytes));
    const LibtiffPicture picture = DecodeTiffWithLibtiff(bytes);
    ASSERT_EQ(picture.bitmap.width(), c.width);
    ASSERT_EQ(picture.bitmap.height(), c.height);
    EXPECT_EQ(picture.bitmap.bitsPerPixel(), c.bits);
    EXPECT_EQ(picture.page_count, c.pages);
    const Bitmap ours = c.bits == 32 ? OverWhite(picture.bitmap) : picture.bitmap;
    const Bitmap judged = Judged(c.judge, path, c.width, c.height);
    ASSERT_EQ(judged.width(), c.width);
    EXPECT_LE(MaxChannelDifference(ours, judged), c.tolerance);
  }
}

TEST(TiffThroughLibtiff, UnassociatedAlphaIsKeptAsStored) {
  // The fixture's alpha runs from 0 at the left edge to nearly opaque at the right.
  const LibtiffPicture picture = DecodeTiffWithLibtiff(test::ReadBytes(DataPath("foreign/tiff/rgba_deflate.tif")));
  ASSERT_EQ(picture.bitmap.bitsPerPixel(), 32);
  EXPECT_EQ(picture.bitmap.row(0)[3], 0);
  EXPECT_GT(picture.bitmap.row(0)[4 * 36 + 3], 240);
}

TEST(TiffThroughLibtiff, FilesTheOwnReaderReadsStayWithIt) {
  for (const char* file : {"rgb_none.tif", "rgb_lzw_pred2.tif", "pal_lzw.tif", "mono_none.tif"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(OwnTiffReaderTakes(test::ReadBytes(DataPath(std::string("own/") + file))));
  }
  // Damaged files keep the own reader's messages.
  EXPECT_TRUE(OwnTiffReaderTakes(test::ReadBytes(DataPath("own/must_fail/strip_offset_outside.tif"))));
}

// Photos libtiff reads come out as the own reader's do: upright by tag 274 (unless auto-rotation
// is off) and in sRGB through their profile. The expected pictures are the photo fixtures', the
// same samples judged by ImageMagick's -auto-orient and Little CMS's tificc.
TEST(TiffThroughLibtiff, OrientationAndProfileAreApplied) {
  struct Case {
    const char* file;      // under foreign/tiff/
    const char* upright;   // under photo/
    const char* stored;    // under photo/, or null
    double mean;           // allowed mean difference per sample
  };
  const Case cases[] = {
      {"o6_deflate.tif", "orient/o6.expected.png", "orient/o1.expected.png", 0},  // direct path
      // libtiff's RGBA path; JPEG with halved chroma blurs the marks' edges (a wrong turn is far off)
      {"o6_jpeg.tif", "orient/o6.expected.png", "orient/o1.expected.png", 4},
      {"prophoto_deflate.tif", "colour/prophoto8.expected.png", nullptr, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(DataPath(std::string("foreign/tiff/") + c.file));
    ASSERT_FALSE(OwnTiffReaderTakes(bytes));
    const auto expected = [](const char* name) { return DecodePng(test::ReadBytes(DataPath(std::string("photo/") + name))); };
    EXPECT_LE(test::CompareSamples(DecodeTiffWithLibtiff(bytes).bitmap, expected(c.upright)).mean, c.mean);
    if (c.stored) {
      const Bitmap stored = DecodeTiffWithLibtiff(bytes, DecodeOptions{.auto_rotate = false}).bitmap;
      EXPECT_LE(test::CompareSamples(stored, expected(c.stored)).mean, c.mean);
      // Turned by 180 degrees more, the marks land in the wrong corners.
      EXPECT_GT(test::CompareSamples(ApplyOrientation(DecodeTiffWithLibtiff(bytes).bitmap, 3), expected(c.upright)).mean, 10);
    }
  }
}

TEST(TiffThroughLibtiff, DamagedFilesAreRefusedWithTheReason) {
  struct Case {
    const char* file;
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"damaged_deflate.tif", ErrorCode::Corrupt, "TIFF: Decoding error at scanline 0"},
      {"huge_bigendian.tif", ErrorCode::TooLarge,
       "TIFF: the picture of 100000 x 100000 pixels is larger than the program can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(DataPath(std::string("foreign/tiff/must_fail/") + c.file));
    EXPECT_FALSE(OwnTiffReaderTakes(bytes));
    try {
      DecodeTiffWithLibtiff(bytes);
      ADD_FAILURE() << "read without error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_THROW(DecodeTiffWithLibtiff(test::ReadBytes(DataPath("own/float32.tif"))), Error);
  const std::vector<std::uint8_t> not_tiff = {'n', 'o', 't', ' ', 'a', ' ', 'T', 'I', 'F', 'F'};
  EXPECT_THROW(DecodeTiffWithLibtiff(not_tiff), Error);
}

}  // namespace
}  // namespace vistrel
