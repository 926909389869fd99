// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/dicom/dicom_reader.h"
#include "formats/dicom/dicom_test_util.h"
#include "picture/viewer_load.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

// Checks how a path is matched to the DICOM reader and what the viewer gets back. RouteForFile is
// tried alone on bare names and on copied fixtures, then LoadImageForViewer and BindViewerLoad run
// on real files to show that the chosen route yields a graphic together with its element listing.
// A read that fails has to surface as an Error, and the frame option has to change the picture
// that is shown.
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

// Every spelling in any letter case; a file marked "DICM" at 128 whatever its name; containers
// and unmarked files keep their routes.
TEST(DicomRoute, NamesAndTheMarkChooseTheRoute) {
  // No file is created under these names, so the extension alone has to decide.
  for (const char* name : {"/x/a.dcm", "/x/A.DCM", "/x/b.Dic", "/x/c.dicom"}) EXPECT_EQ(RouteForFile(name), LoadRoute::Dicom) << name;
  test::TempDir dir;
  const std::string marked = dir.file("EXPORT0001");
  const std::string misnamed = dir.file("scan.png");
  const std::string plain = dir.file("notes");
  std::filesystem::copy_file(test::DicomData("syntaxes/ct_jpeg_lossless_sv1.dcm"), marked);
  std::filesystem::copy_file(test::DicomData("syntaxes/rgb_planar0.dcm"), misnamed);
  std::filesystem::copy_file(test::DicomData("range_16bit.dicom"), plain);  // DICOM, but without the mark
  EXPECT_EQ(RouteForFile(marked), LoadRoute::Dicom);
  EXPECT_EQ(RouteForFile(misnamed), LoadRoute::Dicom);
  // The first test loads this same fixture as DICOM under its .dicom name; with neither extension
  // nor mark, nothing identifies it.
  EXPECT_EQ(RouteForFile(plain), LoadRoute::Registry);
  EXPECT_EQ(RouteForFile(dir.file("absent.cbz")), LoadRoute::Comic);

  const LoadedImage image = LoadImageForViewer(marked);
  ASSERT_TRUE(image.graphic);
  EXPECT_EQ(image.graphic->width(), 64);
  EXPECT_FALSE(image.listing.empty());
  // BindViewerLoad returns a callable, and calling it gives the image, hence the second pair of
  // parentheses.
  const LoadedImage colour = BindViewerLoad(misnamed)();
  ASSERT_TRUE(colour.graphic);
  EXPECT_EQ(colour.graphic->bitmap()->format(), PixelFormat::k24);
}

TEST(DicomRoute, TheFrameOptionPicksAFrame) {
  ViewerLoadOptions options;
  // Frames count from zero, so 2 asks for the third of the four.
  options.dicom_frame = 2;
  const LoadedImage third = LoadImageForViewer(test::DicomData("syntaxes/multiframe.dcm"), options);
  const LoadedImage first = LoadImageForViewer(test::DicomData("syntaxes/multiframe.dcm"));
  EXPECT_EQ(third.frames, 4);
  // Both graphics must exist before the pixel comparison dereferences them.
  ASSERT_TRUE(third.graphic && first.graphic);
  EXPECT_NE(third.graphic->bitmap()->pixelRgb(0, 0), first.graphic->bitmap()->pixelRgb(0, 0));
}

}  // namespace
}  // namespace vistrel
