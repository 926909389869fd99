// Vistrel - picture viewer and organiser.
// WebP files made by cwebp and img2webp, each compared with libwebp's own dwebp; animation frames
// are cut out by webpmux and decoded by dwebp on their own.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/foreign/webp_reader.h"
#include "formats/own/own_test_support.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

// Decodes still, scaled, animated and damaged WebP fixtures and holds the results against what
// dwebp makes of the same files. Dwebp runs the tool into a temporary directory and reads its
// output back, through ReadPam where alpha counts and ReadNetpbm otherwise, so both sides arrive
// as Bitmaps. Stills and animation frames must agree exactly, and damaged files must throw Error
// with a given code and text.
std::string WebpPath(const std::string& name) { return DataPath("foreign/webp/" + name); }

// A P7 (PAM) RGB_ALPHA file as dwebp writes it, into blue, green, red, alpha.
Bitmap ReadPam(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, magic;
  int width = 0, height = 0, depth = 0;
  std::getline(in, magic);
  if (magic != "P7") throw std::runtime_error("not a PAM file");
  // Each header line is a keyword and its value, in whatever order; keywords not listed here are
  // skipped. Reading the ENDHDR line also takes its newline, so the stream then stands on the
  // first sample byte.
  while (std::getline(in, line) && line != "ENDHDR") {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "WIDTH") words >> width;
    if (key == "HEIGHT") words >> height;
    if (key == "DEPTH") words >> depth;
  }
  if (depth != 4) throw std::runtime_error("not RGBA");
  Bitmap out(width, height, PixelFormat::k32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      char rgba[4];
      in.read(rgba, 4);
      // The file holds red, green, blue, alpha while a 32-bit row holds blue, green, red, alpha,
      // hence rgba[2] goes to p[0] and rgba[0] to p[2].
      std::uint8_t* p = out.row(y) + 4 * x;
      p[0] = static_cast<std::uint8_t>(rgba[2]), p[1] = static_cast<std::uint8_t>(rgba[1]);
      p[2] = static_cast<std::uint8_t>(rgba[0]), p[3] = static_cast<std::uint8_t>(rgba[3]);
    }
  // Once a read runs past the end the stream stays failed, so this one check after the loops
  // covers all the pixels.
  if (!in) throw std::runtime_error("short PAM file");
  return out;
}

// dwebp's decoding: 24 bits through PPM, or 32 bits through PAM.
Bitmap Dwebp(const std::string& path, bool alpha, std::vector<std::string> options = {}) {
  test::TempDir dir;
  const std::string out = dir.file(alpha ? "out.pam" : "out.ppm");
  std::vector<std::string> argv = {"dwebp", "-quiet", path, alpha ? "-pam" : "-ppm", "-o", out};
  // Position 2 lies after "-quiet" and before the input path, which gives for example: dwebp
  // -quiet -scale 80 50 in.webp -ppm -o out.ppm.
  argv.insert(argv.begin() + 2, options.begin(), options.end());
  const test::ToolOutput r = test::RunTool(argv);
  if (r.exit_code != 0) throw std::runtime_error("dwebp failed: " + r.err);
  return alpha ? ReadPam(out) : test::ReadNetpbm(out);
}

TEST(WebpReader, StillsMatchDwebp) {
  struct Case {
    const char* file;
    int width, height;
    bool alpha;
  };
  const Case cases[] = {
      {"lossy.webp", 160, 100, false},
      {"lossless.webp", 37, 11, false},
      {"alpha_lossy.webp", 37, 11, true},
      {"alpha_lossless.webp", 37, 11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(WebpPath(c.file));
    const WebpInfo info = ReadWebpInfo(bytes);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.has_alpha, c.alpha);
    EXPECT_FALSE(info.animated);
    const WebpPicture picture = DecodeWebp(bytes);
    ASSERT_EQ(picture.frames.size(), 1u);
    const Bitmap& ours = picture.frames[0].pixels;
    EXPECT_EQ(ours.bitsPerPixel(), c.alpha ? 32 : 24);
    const Bitmap theirs = Dwebp(WebpPath(c.file), c.alpha);
    if (c.alpha) {
      EXPECT_TRUE(ours == theirs) << "pixels or alpha differ from dwebp's";
    } else {
      EXPECT_EQ(test::FirstDifference(ours, theirs), "");
    }
  }
}

TEST(WebpReader, ScaledDecodeIsTheLibrarysOwn) {
  const std::vector<std::uint8_t> bytes = test::ReadBytes(WebpPath("lossy.webp"));
  // The picture keeps its proportions and the tighter side decides: min(80/160, 80/100) is 0.5,
  // and half of 160 x 100 is 80 x 50. dwebp is given that final size.
  const Bitmap ours = DecodeWebpScaled(bytes, 80, 80);  // 160 x 100 into 80 x 80: 80 x 50
  EXPECT_EQ(test::FirstDifference(ours, Dwebp(WebpPath("lossy.webp"), false, {"-scale", "80", "50"})), "");
  // Never enlarged.
  EXPECT_EQ(DecodeWebpScaled(bytes, 1000, 1000).width(), 160);
}

TEST(WebpReader, AnimationFramesDelaysAndLoopsAreTheFilesOwn) {
  const std::string path = WebpPath("animated.webp");
  const WebpPicture picture = DecodeWebp(test::ReadBytes(path));
  ASSERT_EQ(picture.frames.size(), 3u);
  EXPECT_EQ(picture.loop_count, 2);
  const int delays[] = {100, 250, 50};  // as `webpmux -info` lists them
  test::TempDir dir;
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(picture.frames[n].delay_ms, delays[n]);
    // webpmux counts frames from 1, so picture.frames[0] is compared with its frame 1.
    const std::string frame = dir.file("frame" + std::to_string(n + 1) + ".webp");
    ASSERT_EQ(test::RunTool({"webpmux", "-get", "frame", std::to_string(n + 1), path, "-o", frame}).exit_code, 0);
    // Every frame covers the whole canvas opaquely, so the cut-out frame is the composed one.
    EXPECT_TRUE(picture.frames[n].pixels == Dwebp(frame, true));
  }
}

TEST(WebpReader, DamagedFilesAreRefusedWithTheReason) {
  struct Case {
    const char* file;
    ErrorCode code;
    const char* message;
  };
  const Case cases[] = {
      {"truncated_lossy.webp", ErrorCode::Truncated, "WebP: the file ends before the picture does"},
      {"damaged_lossless.webp", ErrorCode::Corrupt, "WebP: the picture data is damaged"},
      {"huge_canvas.webp", ErrorCode::TooLarge, "WebP: the picture of 20000 x 20000 pixels is larger than the program can hold"},
      {"not_webp.webp", ErrorCode::UnknownFormat, "WebP: not a WebP file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(WebpPath(std::string("must_fail/") + c.file));
    // Route 0 is the full decoder and route 1 the scaled one; both must refuse a file with the
    // same code and text. ADD_FAILURE does not leave the test, so a file wrongly accepted by one
    // route is still tried on the other.
    for (int route = 0; route < 2; ++route) {
      try {
        if (route == 0) DecodeWebp(bytes);
        else DecodeWebpScaled(bytes, 50, 50);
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
