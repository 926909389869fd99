// Vistrel - picture viewer and organiser.
// WebP, AVIF and HEIF pictures as photos: embedded ICC profiles converted to sRGB (judged by Little
// CMS's tificc on the formats' own decoders' samples, made once; see make_photo_fixtures.sh), and
// the containers' rotation and mirroring applied once, or not at all without auto-rotation
// (judged by avifdec and heif-convert, turned by ImageMagick where the tool leaves that to us).
#include <gtest/gtest.h>

#include "formats/foreign/avif_reader.h"
#include "formats/foreign/foreign_reference.h"
#include "formats/foreign/heif_reader.h"
#include "formats/foreign/orient.h"
#include "formats/foreign/webp_reader.h"
#include "formats/photo/orientation.h"
#include "formats/photo/photo_compare.h"

namespace vistrel {
namespace {

using test::DataPath;
using test::MaxDifference;
using test::Reference;

constexpr DecodeOptions kUprightOff{.auto_rotate = false};

// The decoders under test by the file's extension: the whole decode and the reduced one.
Bitmap Decode(const std::string& path, const DecodeOptions& options = {}) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  if (path.ends_with(".webp")) return DecodeWebp(bytes, options).frames.front().pixels;
  if (path.ends_with(".avif")) return DecodeAvif(bytes, options).front().pixels;
  return DecodeHeif(bytes, options);
}
Bitmap DecodeReduced(const std::string& path, int width, int height, const DecodeOptions& options = {}) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  if (path.ends_with(".webp")) return DecodeWebpScaled(bytes, width, height, options);
  if (path.ends_with(".avif")) return DecodeAvifReduced(bytes, width, height, options);
  return DecodeHeifReduced(bytes, width, height, options);
}

TEST(ForeignPhotos, EmbeddedProfilesMatchLittleCms) {
  for (const char* name : {"webp/adobe.webp", "avif/adobe.avif", "heif/adobe.heic"}) {
    SCOPED_TRACE(name);
    const std::string path = DataPath(std::string("foreign/") + name);
    const Bitmap expected = DecodePng(test::ReadBytes(path.substr(0, path.rfind('.')) + ".expected.png"));
    // The samples as stored differ from the converted ones by several levels on average.
    const test::SampleDifference whole = test::CompareSamples(Decode(path), expected);
    EXPECT_LE(whole.mean, 0.5);
    EXPECT_LE(whole.largest, 2);
    // The reduced decode of the first paint and the thumbnails converts too.
    const test::SampleDifference reduced = test::CompareSamples(DecodeReduced(path, 48, 32), expected);
    EXPECT_LE(reduced.mean, 0.5);
    // Auto-rotation does not steer colour management.
    EXPECT_LE(test::CompareSamples(Decode(path, kUprightOff), expected).mean, 0.5);
  }
}

TEST(ForeignPhotos, ItemRotationAppliesOnceOrNotAtAll) {
  struct Case {
    const char* file;
    std::vector<std::string> reference;  // the tool's command, the file appended
    std::vector<std::string> upright;    // ImageMagick's turn of its output as the file says
    std::vector<std::string> stored;     // ImageMagick's turn of its output to the stored pixels
    int width;                           // as shown
    int stored_width;
  };
  const std::vector<std::string> avifdec = {"avifdec", "--codec", "dav1d", "--depth", "8"};
  const std::vector<std::string> heif_convert = {"heif-convert", "-q", "100"};
  const Case cases[] = {
      // avifdec leaves irot and imir to the viewer: its output is the stored picture.
      {"avif/irot1.avif", avifdec, {"-rotate", "-90"}, {}, 32, 48},
      {"avif/imir1.avif", avifdec, {"-flop"}, {}, 48, 48},
      // irot 3 (a quarter clockwise) and an Exif Orientation 6 saying the same: turned once.
      {"avif/irot3_exif6.avif", avifdec, {"-rotate", "90"}, {}, 32, 48},
      // heif-convert applies irot and imir and ignores the Exif block: grids as iPhones write
      // portrait photos (irot 3 and Exif Orientation 6), and irot 1 with imir 1.
      {"heif/grid_o6.heic", heif_convert, {}, {"-rotate", "-90"}, 120, 180},
      {"heif/grid_o7.heic", heif_convert, {}, {"-transverse"}, 120, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = DataPath(std::string("foreign/") + c.file);
    std::vector<std::string> argv = c.reference;
    argv.push_back(path);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    const bool avif = path.ends_with(".avif");
    for (const bool on : {true, false}) {
      SCOPED_TRACE(on ? "auto-rotate" : "stored");
      const DecodeOptions options{.auto_rotate = on};
      const Bitmap expected = Reference(argv, on ? c.upright : c.stored);
      const int width = avif ? ReadAvifInfo(bytes, options).width : ReadHeifInfo(bytes, options).width;
      EXPECT_EQ(width, on ? c.width : c.stored_width);
      EXPECT_EQ(expected.width(), on ? c.width : c.stored_width);
      EXPECT_EQ(MaxDifference(Decode(path, options), expected), 0);
      // The reduced decode turns alike: at the picture's own size it is the whole decode.
      EXPECT_EQ(MaxDifference(DecodeReduced(path, expected.width(), expected.height(), options), Decode(path, options)), 0);
    }
  }
}

// irot turns first, then imir mirrors: each pair is one of the eight EXIF orientations.
TEST(ForeignPhotos, ItemTransformsAreTheirExifOrientations) {
  Bitmap picture = Bitmap::Unfilled(5, 3, PixelFormat::k24);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 15; ++x) picture.row(y)[x] = static_cast<std::uint8_t>(y * 15 + x);
  const int turn[] = {1, 8, 3, 6};  // 0 to 3 quarter turns anticlockwise
  const std::pair<ItemMirror, int> mirrors[] = {{ItemMirror::None, 1}, {ItemMirror::TopBottom, 4}, {ItemMirror::LeftRight, 2}};
  for (int turns = 0; turns < 4; ++turns)
    for (const auto& [mirror, mirror_orientation] : mirrors) {
      SCOPED_TRACE(testing::Message() << turns << " turns, mirror " << mirror_orientation);
      const Bitmap stepwise = ApplyOrientation(ApplyOrientation(picture, turn[turns]), mirror_orientation);
      EXPECT_TRUE(ApplyOrientation(picture, OrientationOfItemTransforms(turns, mirror)) == stepwise);
    }
}

}  // namespace
}  // namespace vistrel
