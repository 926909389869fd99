// Vistrel - picture viewer and organiser.
#include "formats/file_types.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(DescribeFileType, LooksUpTheLowerCasedExtension) {
  EXPECT_EQ(DescribeFileType(".DXF"), "AutoCAD");
  EXPECT_EQ(DescribeFileType(".vsmax"), "Matrix File");
  EXPECT_EQ(DescribeFileType(".JPeG"), "Joint Photographic Endeavors Group");
  EXPECT_EQ(DescribeFileType(".tiff"), "Tagged Image File Format");
  EXPECT_EQ(DescribeFileType(".dicom"), "DiCOM File");
  EXPECT_EQ(DescribeFileType(".cbz"), "Unknown File Format");
  EXPECT_EQ(DescribeFileType(""), "Unknown File Format");
  EXPECT_EQ(DescribeFileType("jpg"), "Unknown File Format");  // the dot is part of the key
}

}  // namespace
}  // namespace vistrel
