// Vistrel - picture viewer and organiser.
// The EXIF orientation and JPEG marker reader on hand-made blocks: both byte orders, every value,
// values that mean nothing, damaged offsets; ICC chunks joined in sequence order.
#include <gtest/gtest.h>

#include "formats/bitmap.h"
#include "formats/jpeg.h"
#include "formats/photo/photo_metadata.h"
#include "photo_compare.h"

namespace vistrel {
namespace {

using test::ExifBlock;
using test::WithSegment;

TEST(ExifOrientation, EveryValueInBothByteOrders) {
  for (bool big : {false, true})
    for (std::uint32_t v = 1; v <= 8; ++v) EXPECT_EQ(ReadExifOrientation(ExifBlock(v, big)), static_cast<int>(v)) << v;
}

TEST(ExifOrientation, ALongValueCountsToo) { EXPECT_EQ(ReadExifOrientation(ExifBlock(6, true, 4)), 6); }

TEST(ExifOrientation, ValuesOutsideOneToEightMeanUpright) {
  for (std::uint32_t v : {0u, 9u, 255u, 65535u}) EXPECT_EQ(ReadExifOrientation(ExifBlock(v)), kUpright) << v;
  EXPECT_EQ(ReadExifOrientation(ExifBlock(6, false, 2)), kUpright);     // ASCII
  EXPECT_EQ(ReadExifOrientation(ExifBlock(6, false, 3, 2)), kUpright);  // two values
}

TEST(ExifOrientation, DamagedBlocksReadAsUpright) {
  std::vector<std::uint8_t> block = ExifBlock(6);
  EXPECT_EQ(ReadExifOrientation({}), kUpright);
  for (std::size_t cut = 0; cut < block.size() - 4; ++cut)  // every cut before the value ends
    EXPECT_EQ(ReadExifOrientation(std::span(block.data(), cut)), kUpright) << cut;
  std::vector<std::uint8_t> far = block;
  far[10] = 0xF0;  // IFD0 offset far outside
  EXPECT_EQ(ReadExifOrientation(far), kUpright);
  std::vector<std::uint8_t> many = block;
  many[14] = 0xFF;  // 255 entries claimed, one present
  many[15] = 0x00;
  EXPECT_EQ(ReadExifOrientation(many), 6);  // the entry present is found before the end
  std::vector<std::uint8_t> magic = block;
  magic[8] = 41;  // not 42
  EXPECT_EQ(ReadExifOrientation(magic), kUpright);
}

TEST(ExifOrientation, WithoutTheExifHeader) {
  const std::vector<std::uint8_t> block = ExifBlock(8, true);
  EXPECT_EQ(ReadExifOrientation(std::span(block).subspan(6)), 8);  // as a PNG eXIf chunk holds it
}

std::vector<std::uint8_t> SmallJpeg() {
  Bitmap b(8, 8, PixelFormat::k24);
  return EncodeJpeg(b, 90);
}

std::vector<std::uint8_t> IccChunk(unsigned sequence, unsigned count, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> body = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
  body.push_back(static_cast<std::uint8_t>(sequence));
  body.push_back(static_cast<std::uint8_t>(count));
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

TEST(JpegMetadata, OrientationFromTheFirstExifSegment) {
  std::vector<std::uint8_t> jpeg = WithSegment(SmallJpeg(), 0xE1, ExifBlock(3));
  EXPECT_EQ(ReadJpegMetadata(jpeg).orientation, 3);
  // A later Exif segment does not count; an XMP one (APP1 too) is passed over.
  const std::vector<std::uint8_t> xmp = {'h', 't', 't', 'p', ':', '/', '/'};
  EXPECT_EQ(ReadJpegMetadata(WithSegment(WithSegment(jpeg, 0xE1, ExifBlock(5)), 0xE1, xmp)).orientation, 5);
  EXPECT_EQ(ReadJpegMetadata(SmallJpeg()).orientation, kUpright);
}

TEST(JpegMetadata, IccChunksJoinInSequenceOrder) {
  const std::vector<std::uint8_t> a = {1, 2, 3}, b = {4, 5}, c = {6};
  // Stored out of order: 2, 3, 1 (WithSegment puts each new one first).
  std::vector<std::uint8_t> jpeg = SmallJpeg();
  jpeg = WithSegment(jpeg, 0xE2, IccChunk(1, 3, a));
  jpeg = WithSegment(jpeg, 0xE2, IccChunk(3, 3, c));
  jpeg = WithSegment(jpeg, 0xE2, IccChunk(2, 3, b));
  EXPECT_EQ(ReadJpegMetadata(jpeg).icc, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST(JpegMetadata, IncompleteOrInconsistentChunksGiveNoProfile) {
  const std::vector<std::uint8_t> a = {1, 2, 3};
  const std::vector<std::uint8_t> base = SmallJpeg();
  EXPECT_TRUE(ReadJpegMetadata(WithSegment(base, 0xE2, IccChunk(1, 2, a))).icc.empty());  // one of two
  EXPECT_TRUE(ReadJpegMetadata(WithSegment(WithSegment(base, 0xE2, IccChunk(1, 2, a)), 0xE2, IccChunk(1, 2, a))).icc.empty());
  EXPECT_TRUE(ReadJpegMetadata(WithSegment(WithSegment(base, 0xE2, IccChunk(1, 2, a)), 0xE2, IccChunk(2, 3, a))).icc.empty());
  EXPECT_TRUE(ReadJpegMetadata(WithSegment(base, 0xE2, IccChunk(0, 1, a))).icc.empty());
  EXPECT_TRUE(ReadJpegMetadata(WithSegment(base, 0xE2, IccChunk(2, 1, a))).icc.empty());
  EXPECT_EQ(ReadJpegMetadata(WithSegment(base, 0xE2, IccChunk(1, 1, a))).icc, a);
}

TEST(JpegMetadata, CutSegmentsAndNonJpegDataAreSafe) {
  const std::vector<std::uint8_t> jpeg = WithSegment(WithSegment(SmallJpeg(), 0xE2, IccChunk(1, 1, {9, 9})), 0xE1, ExifBlock(7));
  for (std::size_t cut = 0; cut <= 64 && cut <= jpeg.size(); ++cut) {
    const JpegMetadata m = ReadJpegMetadata(std::span(jpeg.data(), cut));
    EXPECT_TRUE(m.orientation == kUpright || m.orientation == 7);
  }
  EXPECT_EQ(ReadJpegMetadata(jpeg).orientation, 7);
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(ReadJpegMetadata(png).orientation, kUpright);
}

TEST(JpegMetadata, AdobeMarker) {
  const std::vector<std::uint8_t> adobe = {'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 2};
  EXPECT_TRUE(ReadJpegMetadata(WithSegment(SmallJpeg(), 0xEE, adobe)).adobe);
  EXPECT_FALSE(ReadJpegMetadata(SmallJpeg()).adobe);
}

}  // namespace
}  // namespace vistrel
