// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include "formats/dicom/dicom_reader.h"
#include "formats/dicom/dicom_test_util.h"
#include "picture/viewer_load.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

TEST(DicomRoute, ViewerGetsBitmapAndListing) {
  EXPECT_EQ(RouteForFile("/x/SCAN.DICOM"), LoadRoute::Dicom);
  const LoadedImage image = LoadImageForViewer(test::DicomData("range_16bit.dicom"));
  ASSERT_TRUE(image.graphic);
  EXPECT_EQ(image.graphic->kind(), GraphicKind::Bitmap);
  ASSERT_NE(image.graphic->bitmap(), nullptr);
  EXPECT_EQ(image.graphic->bitmap()->format(), PixelFormat::k8);
  EXPECT_EQ(image.graphic->width(), 4);
  EXPECT_EQ(image.graphic->height(), 2);
  EXPECT_EQ(image.graphic->bitmap()->pixelRgb(1, 0), 0x7F7F7Fu);
  EXPECT_EQ(image.listing, test::ReadLines(test::DicomData("expected/range_16bit.listing.txt")));
}

TEST(DicomRoute, FailedReadIsAFailedLoad) {
  EXPECT_THROW(LoadImageForViewer(test::DicomData("must_fail/group0018_start.dicom")), Error);
  EXPECT_THROW(LoadImageForViewer(test::DicomData("must_fail/bits_allocated_12.dicom")), Error);
}

}  // namespace
}  // namespace vistrel
