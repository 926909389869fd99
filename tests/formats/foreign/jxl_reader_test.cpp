// Vistrel - picture viewer and organiser.
// JPEG XL files made by cjxl, each compared with libjxl's own djxl: its PNG output read by the
// program's PNG reader, its animation frames one file each, and the delays and loop count of its
// APNG output.
#include <gtest/gtest.h>

#include <cstring>

#include "formats/foreign/jxl_reader.h"
#include "formats/own/own_test_support.h"
#include "formats/png.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

std::string JxlPath(const std::string& name) { return DataPath("foreign/jxl/" + name); }

// djxl's decoding of `path` with its `options`, as the PNG it writes (turned by ImageMagick's
// `magick_ops` when given).
Bitmap Djxl(const std::string& path, std::vector<std::string> options = {}, const std::vector<std::string>& magick_ops = {}) {
  test::TempDir dir;
  const std::string png = dir.file("out.png");
  std::vector<std::string> argv = {"djxl", path, png, "--quiet"};
  argv.insert(argv.end(), options.begin(), options.end());
  const test::ToolOutput r = test::RunTool(argv);
  if (r.exit_code != 0) throw std::runtime_error("djxl failed: " + r.err);
  // djxl describes the samples it wrote with an iCCP chunk; they are compared as written, so the
  // chunk goes (our PNG reader would convert through it).
  std::vector<std::string> convert = {test::MagickConvert(), png, "-strip"};
  convert.insert(convert.end(), magick_ops.begin(), magick_ops.end());
  convert.push_back(png);
  if (test::RunTool(convert).exit_code != 0) throw std::runtime_error("convert failed");
  return DecodePng(test::ReadBytes(png));
}

// Largest difference of any colour channel, and of alpha where both have it; -1 when the sizes
// differ or only one has alpha. Grey PNG files come back with a palette, hence pixelRgb.
int MaxDifference(const Bitmap& ours, const Bitmap& theirs) {
  if (ours.width() != theirs.width() || ours.height() != theirs.height()) return -1;
  const bool alpha = ours.bitsPerPixel() == 32;
  if (alpha != (theirs.bitsPerPixel() == 32)) return -1;
  int worst = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x) {
      const std::uint32_t a = ours.pixelRgb(x, y), b = theirs.pixelRgb(x, y);
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
      if (alpha) worst = std::max(worst, std::abs(ours.row(y)[4 * x + 3] - theirs.row(y)[4 * x + 3]));
    }
  return worst;
}

const std::string kSrgb = "--color_space=RGB_D65_SRG_Rel_SRG";
const std::string kGreySrgb = "--color_space=Gra_D65_Rel_SRG";

TEST(JxlReader, StillsMatchDjxl) {
  struct Case {
    const char* file;
    int width, height, bits;
    bool grey, alpha;
    std::string colour_space;  // djxl's form of the sRGB we ask for; lossless files keep their own
  };
  const Case cases[] = {
      {"lossy.jxl", 160, 100, 8, false, false, kSrgb},
      {"lossless.jxl", 37, 11, 8, false, false, ""},
      {"alpha_lossless.jxl", 37, 11, 8, false, true, ""},
      {"alpha_lossy.jxl", 37, 11, 8, false, true, kSrgb},
      {"rgb16.jxl", 40, 24, 16, false, false, ""},
      {"grey.jxl", 48, 32, 8, true, false, ""},
      {"grey_lossy.jxl", 48, 32, 8, true, false, kGreySrgb},
      {"icc_lossy.jxl", 48, 32, 8, false, false, kSrgb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(JxlPath(c.file));
    const JxlInfo info = ReadJxlInfo(bytes);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bits_per_sample, c.bits);
    EXPECT_EQ(info.grey, c.grey);
    EXPECT_EQ(info.has_alpha, c.alpha);
    EXPECT_FALSE(info.animated);
    const JxlPicture picture = DecodeJxl(bytes);
    ASSERT_EQ(picture.frames.size(), 1u);
    EXPECT_EQ(picture.frames[0].pixels.bitsPerPixel(), c.alpha ? 32 : 24);
    std::vector<std::string> options;
    if (!c.colour_space.empty()) options.push_back(c.colour_space);
    EXPECT_EQ(MaxDifference(picture.frames[0].pixels, Djxl(JxlPath(c.file), options)), 0);
  }
}

TEST(JxlReader, LossyPicturesWithAProfileComeInSrgbNotInTheProfilesSpace) {
  // djxl left to itself renders icc_lossy.jxl in its Adobe RGB profile; our sRGB pixels are far
  // from those samples, so the request above made a difference.
  const std::string path = JxlPath("icc_lossy.jxl");
  const Bitmap ours = DecodeJxl(test::ReadBytes(path)).frames[0].pixels;
  EXPECT_GT(MaxDifference(ours, Djxl(path)), 10);
}

TEST(JxlReader, OrientationIsAppliedUnlessKept) {
  const std::string path = JxlPath("orient6.jxl");
  const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
  const JxlInfo turned = ReadJxlInfo(bytes);
  EXPECT_EQ(turned.width, 32);
  EXPECT_EQ(turned.height, 48);
  EXPECT_EQ(turned.orientation, 1);
  EXPECT_EQ(MaxDifference(DecodeJxl(bytes).frames[0].pixels, Djxl(path, {kSrgb})), 0);

  const JxlInfo kept = ReadJxlInfo(bytes, false);
  EXPECT_EQ(kept.width, 48);
  EXPECT_EQ(kept.height, 32);
  EXPECT_EQ(kept.orientation, 6);  // 90 degrees clockwise to be shown
  EXPECT_EQ(MaxDifference(DecodeJxl(bytes, false).frames[0].pixels, Djxl(path, {kSrgb}, {"-rotate", "-90"})), 0);
}

std::uint32_t BigEndian32(const std::uint8_t* p) { return std::uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// djxl's APNG of an animation: acTL holds the plays, each fcTL a delay as a fraction of a second.
struct ApngTiming {
  std::vector<int> delays_ms;
  int plays = -1;
};
ApngTiming TimingOf(const std::vector<std::uint8_t>& png) {
  ApngTiming timing;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian32(&png[at]);
    const std::uint8_t* type = &png[at + 4];
    const std::uint8_t* body = &png[at + 8];
    if (std::memcmp(type, "acTL", 4) == 0) timing.plays = static_cast<int>(BigEndian32(body + 4));
    if (std::memcmp(type, "fcTL", 4) == 0) {
      const int num = body[20] << 8 | body[21], den = body[22] << 8 | body[23];
      timing.delays_ms.push_back(num * 1000 / (den ? den : 100));
    }
    at += 12 + length;
  }
  return timing;
}

TEST(JxlReader, AnimationFramesDelaysAndLoopsAreDjxls) {
  struct Case {
    const char* file;
    int loops;  // as made: cjxl 0.7 leaves a GIF's loop count behind; make_loops.c sets 2
  };
  for (const Case& c : {Case{"animated.jxl", 0}, Case{"loops.jxl", 2}}) {
    SCOPED_TRACE(c.file);
    const std::string path = JxlPath(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    EXPECT_TRUE(ReadJxlInfo(bytes).animated);
    const JxlPicture picture = DecodeJxl(bytes);
    ASSERT_EQ(picture.frames.size(), 3u);

    test::TempDir dir;
    const std::string apng = dir.file("anim.png");
    ASSERT_EQ(test::RunTool({"djxl", path, apng, "--quiet"}).exit_code, 0);
    const ApngTiming timing = TimingOf(test::ReadBytes(apng));
    EXPECT_EQ(timing.delays_ms, (std::vector<int>{100, 250, 50}));
    EXPECT_EQ(timing.plays, c.loops);
    EXPECT_EQ(picture.loop_count, timing.plays);

    // The frames one file each (PAM with alpha when the file has it, whatever the name says),
    // made PNG by ImageMagick.
    ASSERT_EQ(test::RunTool({"djxl", path, dir.file("frame.ppm"), "--quiet"}).exit_code, 0);
    for (int n = 0; n < 3; ++n) {
      SCOPED_TRACE(n);
      const Bitmap& ours = picture.frames[n].pixels;
      EXPECT_EQ(picture.frames[n].delay_ms, timing.delays_ms.at(n));
      const std::string frame = dir.file("frame-" + std::to_string(n));
      const std::string png = (ours.bitsPerPixel() == 32 ? "PNG32:" : "PNG24:") + frame + ".png";
      ASSERT_EQ(test::RunTool({test::MagickConvert(), frame + ".ppm", png}).exit_code, 0);
      EXPECT_EQ(MaxDifference(ours, DecodePng(test::ReadBytes(frame + ".png"))), 0);
    }
  }
}

TEST(JxlReader, DamagedFilesAreRefusedWithTheReason) {
  struct Case {
    const char* file;
    bool header_fails;  // ReadJxlInfo refuses it too
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"truncated.jxl", false, ErrorCode::Truncated, "JPEG XL: the file ends before the picture does"},
      {"damaged_lossless.jxl", false, ErrorCode::Corrupt, "JPEG XL: the picture data is damaged"},
      {"huge.jxl", true, ErrorCode::TooLarge, "JPEG XL: the picture of 20000 x 20000 pixels is larger than the program can hold"},
      {"not_jxl.jxl", true, ErrorCode::UnknownFormat, "JPEG XL: not a JPEG XL file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(JxlPath(std::string("must_fail/") + c.file));
    for (int route = 0; route < 2; ++route) {
      if (route == 0 && !c.header_fails) {
        EXPECT_NO_THROW(ReadJxlInfo(bytes));
        continue;
      }
      try {
        if (route == 0) ReadJxlInfo(bytes);
        else DecodeJxl(bytes);
        ADD_FAILURE() << "read without error";
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(std::string(e.what()), c.message);
      }
    }
  }
}

}  // namespace
}  // namespace vistrel
