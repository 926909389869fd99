// Vistrel - picture viewer and organiser.
// AVIF files made by avifenc compared with libavif's avifdec, and HEIC files made by heif-enc
// compared with libheif's heif-convert; their PNG output is read by the program's PNG reader.
// avifdec leaves rotation and mirroring to the viewer, so ImageMagick turns its output for those.
#include <gtest/gtest.h>

#include "formats/foreign/avif_reader.h"
#include "formats/foreign/heif_reader.h"
#include "formats/foreign/allocation_watch.h"
#include "formats/foreign/foreign_reference.h"
#include "formats/png.h"
#include "formats/transform/downscale.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

using test::MaxDifference;
using test::Reference;

TEST(AvifReader, PicturesMatchAvifdec) {
  struct Case {
    const char* file;
    int width, height, depth;
    bool alpha;
    std::vector<std::string> turn;  // ImageMagick's form of the file's irot / imir
  };
  const Case cases[] = {
      {"q8.avif", 48, 32, 8, false, {}},
      {"q10.avif", 48, 32, 10, false, {}},
      {"q12.avif", 48, 32, 12, false, {}},
      {"alpha.avif", 37, 11, 8, true, {}},
      {"irot1.avif", 32, 48, 8, false, {"-rotate", "-90"}},  // a quarter turn anticlockwise
      {"imir1.avif", 48, 32, 8, false, {"-flop"}},           // left and right exchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = DataPath(std::string("foreign/avif/") + c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    const AvifInfo info = ReadAvifInfo(bytes);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.depth, c.depth);
    EXPECT_EQ(info.has_alpha, c.alpha);
    const std::vector<AvifFrame> frames = DecodeAvif(bytes);
    ASSERT_EQ(frames.size(), 1u);
    const Bitmap theirs = Reference({"avifdec", "--codec", "dav1d", "--depth", "8", path}, c.turn);
    EXPECT_EQ(MaxDifference(frames[0].pixels, theirs), 0);
  }
}

TEST(AvifReader, SequencesAreFramesWithTheirDurations) {
  const std::string path = DataPath("foreign/avif/sequence.avif");
  const std::vector<AvifFrame> frames = DecodeAvif(test::ReadBytes(path));
  ASSERT_EQ(frames.size(), 3u);
  const int delays[] = {100, 250, 50};
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(frames[n].delay_ms, delays[n]);
    EXPECT_EQ(frames[n].pixels.width(), 24);
    EXPECT_EQ(MaxDifference(frames[n].pixels, Reference({"avifdec", "--codec", "dav1d", "--depth", "8", "--index",
                                                         std::to_string(n), path})),
              0);
  }
}

TEST(AvifReader, DurationsOutOfAnyRangeCountAsNone) {
  // A fuzzer's input: a sequence whose frame durations overflow when made milliseconds.
  const std::vector<AvifFrame> frames = DecodeAvif(test::ReadBytes(DataPath("foreign/avif/fuzz_duration.avif")));
  ASSERT_FALSE(frames.empty());
  for (const AvifFrame& f : frames) {
    EXPECT_GE(f.delay_ms, 0);
    EXPECT_LE(f.delay_ms, 3600 * 1000);
  }
}

TEST(HeifReader, PicturesMatchHeifConvert) {
  struct Case {
    const char* file;
    int width, height;
    bool alpha;
    int tolerance;  // heif-convert writes 10- and 12-bit pictures in 16 bits; we cut them to 8
  };
  const Case cases[] = {
      {"q8.heic", 48, 32, false, 0},
      {"q10.heic", 48, 32, false, 1},
      {"q12.heic", 48, 32, false, 1},
      {"alpha.heic", 37, 11, true, 1},
      {"thumb.heic", 48, 32, false, 0},
      {"grid.heic", 180, 120, false, 0},  // 3 x 2 tiles of 64 x 64 cropped, as iPhones store photos
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = DataPath(std::string("foreign/heif/") + c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    const HeifInfo info = ReadHeifInfo(bytes);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.has_alpha, c.alpha);
    const Bitmap ours = DecodeHeif(bytes);
    const int difference = MaxDifference(ours, Reference({"heif-convert", "-q", "100", path}));
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, c.tolerance);
  }
  // libheif reads AVIF too, and turns the picture itself as the file says.
  const std::string turned = DataPath("foreign/avif/irot1.avif");
  // (libheif converts the colours with its own rounding: one step apart at most.)
  const int turned_difference = MaxDifference(
      DecodeHeif(test::ReadBytes(turned)), Reference({"avifdec", "--codec", "dav1d", "--depth", "8", turned}, {"-rotate", "-90"}));
  EXPECT_GE(turned_difference, 0);
  EXPECT_LE(turned_difference, 1);
}

TEST(HeifReader, TheReducedDecodeTakesALargeEnoughEmbeddedThumbnail) {
  const std::string path = DataPath("foreign/heif/thumb.heic");
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  EXPECT_EQ(ReadHeifInfo(bytes).thumbnail_count, 1);
  // The 24 x 16 thumbnail serves a 24 x 16 box exactly as heif-convert decodes it.
  test::TempDir dir;
  const std::string thumb_png = dir.file("thumb.png");
  ASSERT_EQ(test::RunTool({"heif-thumbnailer", "-s", "24", path, thumb_png}).exit_code, 0);
  EXPECT_EQ(MaxDifference(DecodeHeifReduced(bytes, 24, 16), DecodePng(test::ReadBytes(thumb_png))), 0);
  // A larger box needs the whole picture: the full decode shrunk, not the thumbnail enlarged.
  const Bitmap larger = DecodeHeifReduced(bytes, 40, 40);
  EXPECT_EQ(larger.width(), 40);
  EXPECT_EQ(larger.height(), 27);
}

// A fuzzer's input: the embedded thumbnail's grid descriptor asks for 24681 x 27759 pixels while
// its 'ispe' says 24 x 16. Decoding it would take gigabytes; the reduced decode refuses it and
// reads the primary image instead.
TEST(HeifReader, ADamagedThumbnailFallsBackToThePrimaryImage) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(DataPath("foreign/heif/fuzz_oom_thumbnail.heic"));
  ASSERT_EQ(ReadHeifInfo(bytes).thumbnail_count, 1);
  const Bitmap primary = DecodeHeif(bytes);
  EXPECT_EQ(primary.width(), 49);  // the primary grid's own (damaged) descriptor
  Bitmap reduced;
  const std::size_t largest = test::LargestAllocationDuring([&] { reduced = DecodeHeifReduced(bytes, 24, 16); });
  EXPECT_LT(largest, std::size_t{16} << 20);  // about 2 GB for the thumbnail's pixels before the check
  // What the reduced decode gives is the primary image shrunk, not the thumbnail.
  ASSERT_EQ(reduced.height(), 16);
  EXPECT_EQ(MaxDifference(reduced, DownscaleByArea(primary, reduced.width(), reduced.height())), 0);
}

// A fuzzer's input whose embedded profile is damaged into absurd colorants: its conversion goes
// through Little CMS rather than the sampled tables, whose sums overflowed (which the sanitizer
// build of this test reports), and the picture still comes out.
TEST(HeifReader, ADamagedProfileStillGivesThePicture) {
  const Bitmap picture = DecodeHeif(test::ReadBytes(DataPath("foreign/heif/fuzz_wild_profile.heic")));
  EXPECT_EQ(picture.width(), 48);
  EXPECT_EQ(picture.height(), 32);
}

TEST(AvifAndHeif, DamagedFilesAreRefusedWithTheReason) {
  struct Case {
    const char* file;
    bool heif;
    ErrorCode code;
    const char* message_start;
  };
  const Case cases[] = {
      {"avif/must_fail/truncated.avif", false, ErrorCode::Corrupt, "AVIF: the header cannot be read: "},
      {"avif/must_fail/cut_payload.avif", false, ErrorCode::Corrupt, "AVIF: the header cannot be read: "},
      {"avif/must_fail/huge.avif", false, ErrorCode::Corrupt, "AVIF: the header cannot be read: Item ID [1] dimensions are too large"},
      {"avif/must_fail/not_avif.avif", false, ErrorCode::UnknownFormat, "AVIF: not an AVIF file"},
      {"heif/must_fail/truncated.heic", true, ErrorCode::Corrupt, "HEIF: the file cannot be read: "},
      {"heif/must_fail/huge.heic", true, ErrorCode::TooLarge, "HEIF: the picture of 20000 x 20000 pixels is larger"},
      {"heif/must_fail/not_heif.heic", true, ErrorCode::UnknownFormat, "HEIF: not a HEIF file"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(DataPath(std::string("foreign/") + c.file));
    try {
      if (c.heif) DecodeHeif(bytes);
      else DecodeAvif(bytes);
      ADD_FAILURE() << "read without error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace vistrel
