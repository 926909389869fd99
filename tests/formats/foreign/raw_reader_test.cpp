// Vistrel - picture viewer and organiser.
// DNG files made by make_dng (libtiff) compared with LibRaw's own tools: the developed picture
// with `dcraw_emu -w -o 1`, the embedded preview with what simple_dcraw -e extracts (JPEG decoded
// by djpeg, turned by ImageMagick as the file's orientation says).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "formats/foreign/raw_reader.h"
#include "formats/own/own_test_support.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

std::string RawPath(const std::string& name) { return DataPath("foreign/raw/" + name); }

// Largest difference of any channel; -1 when the sizes differ.
int MaxDifference(const Bitmap& a, const Bitmap& b) {
  if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format()) return -1;
  int worst = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int i = 0; i < a.width() * 3; ++i) worst = std::max(worst, std::abs(a.row(y)[i] - b.row(y)[i]));
  return worst;
}

void Run(const std::vector<std::string>& argv) {
  const test::ToolOutput r = test::RunTool(argv);
  if (r.exit_code != 0) throw std::runtime_error(argv[0] + " failed: " + r.err);
}

// dcraw_emu's development with the options given, read back by ImageMagick.
Bitmap DcrawEmu(const std::string& file, std::vector<std::string> options, int width, int height) {
  test::TempDir dir;
  const std::string ppm = dir.file("out.ppm");
  options.insert(options.begin(), "dcraw_emu");
  for (const std::string& a : {std::string("-Z"), ppm, file}) options.push_back(a);
  Run(options);
  return test::DecodeWithMagick(ppm, width, height);
}

// The preview simple_dcraw extracts (untouched bytes: JPEG or PPM), turned by ImageMagick.
Bitmap ExtractedPreview(const std::string& file, const std::vector<std::string>& turn, int width, int height) {
  test::TempDir dir;
  const std::string copy = dir.file("in.dng");
  std::filesystem::copy_file(file, copy);
  Run({"simple_dcraw", "-e", copy});
  std::string extracted = copy + ".thumb.ppm";
  if (!std::filesystem::exists(extracted)) {
    extracted = dir.file("preview.ppm");
    Run({"sh", "-c", "djpeg -ppm \"$0\" > \"$1\"", copy + ".thumb.jpg", extracted});
  }
  std::vector<std::string> convert = {test::MagickConvert(), extracted};
  convert.insert(convert.end(), turn.begin(), turn.end());
  const std::string turned = dir.file("turned.ppm");
  convert.push_back(turned);
  Run(convert);
  return test::DecodeWithMagick(turned, width, height);
}

struct Case {
  const char* file;
  int flip;                       // LibRaw's code for the file's Orientation tag
  std::vector<std::string> turn;  // ImageMagick's form of the same turn
};
const Case kCases[] = {
    {"jpeg_preview.dng", 0, {}},
    {"rgb_preview_cw.dng", 6, {"-rotate", "90"}},
    {"jpeg_preview_ccw.dng", 5, {"-rotate", "-90"}},
    {"jpeg_preview_180.dng", 3, {"-rotate", "180"}},
};

TEST(RawReader, DevelopedPicturesMatchDcrawEmu) {
  std::vector<Case> cases(std::begin(kCases), std::end(kCases));
  cases.push_back({"no_preview.dng", 0, {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(RawPath(c.file));
    const RawInfo info = ReadRawInfo(bytes);
    const bool sideways = (c.flip & 4) != 0;
    EXPECT_EQ(info.format, "DNG");
    EXPECT_EQ(info.flip, c.flip);
    EXPECT_EQ(info.width, sideways ? 64 : 96);
    EXPECT_EQ(info.height, sideways ? 96 : 64);
    const Bitmap ours = DecodeRaw(bytes);
    // The same library with the same settings: the very same pixels.
    EXPECT_EQ(MaxDifference(ours, DcrawEmu(RawPath(c.file), {"-w", "-o", "1"}, info.width, info.height)), 0);
  }
}

TEST(RawReader, PreviewsAreTheEmbeddedPicturesTurnedAsTheFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(RawPath(c.file));
    const RawInfo info = ReadRawInfo(bytes);
    EXPECT_EQ(info.preview_width, 48);
    EXPECT_EQ(info.preview_height, 32);
    const Bitmap ours = DecodeRawPreview(bytes);
    const bool sideways = (c.flip & 4) != 0;
    EXPECT_EQ(MaxDifference(ours, ExtractedPreview(RawPath(c.file), c.turn, sideways ? 32 : 48, sideways ? 48 : 32)), 0);
  }
  try {
    DecodeRawPreview(test::ReadBytes(RawPath("no_preview.dng")));
    ADD_FAILURE() << "a preview out of nothing";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Unsupported);
    EXPECT_STREQ(e.what(), "DNG: the file holds no preview");
  }
  // A preview LibRaw would unpack as a planar one (and corrupt its heap doing so) is refused
  // before unpacking; the reduced decode develops the picture instead.
  const std::vector<std::uint8_t> layer = test::ReadBytes(RawPath("must_fail/layer_preview.dng"));
  try {
    DecodeRawPreview(layer);
    ADD_FAILURE() << "a planar preview unpacked";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Unsupported);
    EXPECT_STREQ(e.what(), "DNG: the preview's form is not supported");
  }
  EXPECT_EQ(MaxDifference(DecodeRawReduced(layer, 64, 96), DecodeRaw(layer)), 0);
}

TEST(RawReader, TheReducedDecodeTakesThePreviewWhenLargeEnough) {
  const std::vector<std::uint8_t> with = test::ReadBytes(RawPath("jpeg_preview_ccw.dng"));
  const Bitmap preview = DecodeRawPreview(with);
  // Boxes up to twice the preview take it as it is (a caller shrinks or enlarges it).
  EXPECT_EQ(MaxDifference(DecodeRawReduced(with, 32, 48), preview), 0);
  EXPECT_EQ(MaxDifference(DecodeRawReduced(with, 64, 96), preview), 0);
  // A larger box, even one past the picture's own size, is served by the development.
  EXPECT_EQ(MaxDifference(DecodeRawReduced(with, 66, 1000), DecodeRaw(with)), 0);
  // A preview of a quarter of the picture serves half its size, but not more.
  const std::vector<std::uint8_t> small = test::ReadBytes(RawPath("small_preview.dng"));
  EXPECT_EQ(MaxDifference(DecodeRawReduced(small, 48, 32), DecodeRawPreview(small)), 0);
  EXPECT_EQ(MaxDifference(DecodeRawReduced(small, 96, 64), DecodeRaw(small)), 0);
  // Without a preview, a box of half the picture or less is served by LibRaw's half-size
  // development, shrunk to the box.
  const std::string none = RawPath("no_preview.dng");
  const Bitmap half = DecodeRawReduced(test::ReadBytes(none), 48, 48);
  EXPECT_EQ(MaxDifference(half, DcrawEmu(none, {"-w", "-o", "1", "-h"}, 48, 32)), 0);
  const Bitmap quarter = DecodeRawReduced(test::ReadBytes(none), 24, 24);
  EXPECT_EQ(quarter.width(), 24);
  EXPECT_EQ(quarter.height(), 16);
}

TEST(RawReader, DamagedFilesAreRefusedWithLibRawsReason) {
  struct Failure {
    const char* file;
    ErrorCode code;
    const char* message;
  };
  const Failure cases[] = {
      {"must_fail/not_raw.dng", ErrorCode::Truncated, "Camera RAW: the file cannot be read: Input/output error"},
      {"must_fail/truncated_header.dng", ErrorCode::UnknownFormat,
       "Camera RAW: the file cannot be read: Unsupported file format or not RAW file"},
      {"must_fail/sensor_past_end.dng", ErrorCode::Truncated, 
       "DNG: the sensor data cannot be read: Input/output error: the data ends early"},
      {"must_fail/huge.dng", ErrorCode::TooLarge, "DNG: the picture of 30000 x 20000 pixels is larger than the program can hold"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(RawPath(c.file));
    try {
      DecodeRaw(bytes);
      ADD_FAILURE() << "read without error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Every entry point on damaged copies of the fixtures (cut short at 15 places, 15 sets of bytes
// overwritten, fixed seed): a picture within the limits or an Error, nothing else.
TEST(RawReader, DamagedCopiesGiveAPictureOrAnError) {
  std::mt19937 random(20261218);
  int refused = 0, read = 0;
  for (const char* name : {"jpeg_preview.dng", "rgb_preview_cw.dng", "no_preview.dng"}) {
    const std::vector<std::uint8_t> original = test::ReadBytes(RawPath(name));
    for (int n = 0; n < 30; ++n) {
      std::vector<std::uint8_t> bytes = original;
      if (n < 15) {
        bytes.resize(original.size() * n / 15);
      } else {
        for (int k = 0; k < 8; ++k) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      }
      SCOPED_TRACE(std::string(name) + " variant " + std::to_string(n));
      const std::function<Bitmap()> calls[] = {
          [&] { return DecodeRaw(bytes); }, [&] { return DecodeRawPreview(bytes); },
          [&] { return DecodeRawReduced(bytes, 40, 40); }};
      for (const auto& call : calls) {
        try {
          const Bitmap b = call();
          EXPECT_GT(b.width(), 0);
          EXPECT_LE(std::uint64_t(b.width()) * std::uint64_t(b.height()), kMaxBitmapPixels);
          ++read;
        } catch (const Error& e) {
          EXPECT_NE(std::string(e.what()).find(": "), std::string::npos) << e.what();
          ++refused;
        }
      }
    }
  }
  // Both outcomes occur: the damage is neither always harmless nor always fatal.
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace vistrel
