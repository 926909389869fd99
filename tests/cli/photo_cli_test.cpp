// Vistrel - picture viewer and organiser.
// Photos through vistrel-cli as a user meets them: info reports the upright size, convert writes
// the upright picture for each of the eight orientations (--no-auto-rotate the stored one), an
// unchanged JPEG is copied byte for byte (its tag still matching its pixels) while a re-encode
// carries no tag that would turn it again, thumbnails and resizing see the upright picture, and a
// truncated JPEG is written with libjpeg's warning.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/bmp.h"
#include "formats/jpeg.h"
#include "formats/photo/photo_metadata.h"
#include "formats/png.h"
#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::DataPath;

struct CliResult {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class PhotoCli : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return dir.file(name); }
  std::string photo(const std::string& name) const { return DataPath("photo/" + name); }
  CliResult Cli(const std::string& args) const {
    const std::string command =
        std::string(VISTREL_CLI_PATH) + " " + args + " >" + file("out.txt") + " 2>" + file("err.txt");
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(file("out.txt")), Slurp(file("err.txt"))};
  }
  // The largest difference of any sample between two pictures of one size.
  static int Largest(const Bitmap& a, const Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 1000;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        for (int s : {0, 8, 16})
          largest = std::max(largest, std::abs(static_cast<int>((a.pixelRgb(x, y) >> s) & 0xFF) -
                                               static_cast<int>((b.pixelRgb(x, y) >> s) & 0xFF)));
    return largest;
  }
  Bitmap Png(const std::string& path) const { return DecodePng(test::ReadBytes(path)); }

  test::TempDir dir;
};

TEST_F(PhotoCli, InfoReportsTheSizeAsShown) {
  for (int o = 1; o <= 8; ++o) {
    const std::string size = o >= 5 ? "width: 24\nheight: 40\n" : "width: 40\nheight: 24\n";
    for (const char* ext : {".jpg", ".png", ".tif"}) {
      const CliResult run = Cli("info " + photo("orient/o" + std::to_string(o) + ext));
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_NE(run.out.find(size), std::string::npos) << o << ext << "\n" << run.out;
    }
  }
  // Stored pixels on request, the option before or after the command.
  EXPECT_NE(Cli("--no-auto-rotate info " + photo("orient/o6.jpg")).out.find("width: 40\nheight: 24\n"), std::string::npos);
  EXPECT_NE(Cli("info " + photo("orient/o6.jpg") + " --no-auto-rotate").out.find("width: 40\n"), std::string::npos);
  EXPECT_NE(Cli("--help").out.find("--no-auto-rotate"), std::string::npos);
}

TEST_F(PhotoCli, ConvertWritesTheUprightPicture) {
  for (int o = 1; o <= 8; ++o) {
    const std::string n = "orient/o" + std::to_string(o);
    ASSERT_EQ(Cli("convert " + photo(n + ".jpg") + " " + file("up.png")).status, 0);
    EXPECT_LE(Largest(Png(file("up.png")), Png(photo(n + ".jpg.expected.png"))), 2) << o;
    ASSERT_EQ(Cli("convert " + photo(n + ".tif") + " " + file("up.bmp")).status, 0);
    EXPECT_EQ(Largest(ReadBmp(test::ReadBytes(file("up.bmp"))), Png(photo(n + ".expected.png"))), 0) << o;
    ASSERT_EQ(Cli("--no-auto-rotate convert " + photo(n + ".png") + " " + file("stored.png")).status, 0);
    EXPECT_EQ(Largest(Png(file("stored.png")), Png(photo("orient/o1.expected.png"))), 0) << o;
  }
}

TEST_F(PhotoCli, ConvertWritesSrgb) {
  ASSERT_EQ(Cli("convert " + photo("colour/prophoto16.png") + " " + file("srgb.png")).status, 0);
  EXPECT_LE(Largest(Png(file("srgb.png")), Png(photo("colour/prophoto16.expected.png"))), 1);
}

// An unchanged JPEG is saved byte for byte: its tag and profile still describe its stored
// pixels, so it shows as the picture read. A re-encode writes upright sRGB pixels and no tag.
TEST_F(PhotoCli, SavedFilesCarryNoStaleOrientation) {
  const std::string tagged = photo("orient/o6.jpg");
  ASSERT_EQ(Cli("convert " + tagged + " " + file("copy.jpg")).status, 0);
  EXPECT_EQ(test::ReadBytes(file("copy.jpg")), test::ReadBytes(tagged));

  ASSERT_EQ(Cli("transform " + tagged + " " + file("flipped.jpg") + " --flip-h").status, 0);
  const std::vector<std::uint8_t> flipped = test::ReadBytes(file("flipped.jpg"));
  EXPECT_EQ(ReadJpegMetadata(flipped).orientation, kUpright);
  // Read back with or without auto-rotation: the same upright, mirrored picture (24 x 40).
  for (const DecodeOptions options : {DecodeOptions{true}, DecodeOptions{false}}) {
    const Bitmap back = DecodeJpeg(flipped, options);
    EXPECT_EQ(back.width(), 24);
    EXPECT_EQ(back.height(), 40);
  }
  // A TIFF of it is upright too (Orientation 1 written).
  ASSERT_EQ(Cli("convert " + tagged + " " + file("upright.tif")).status, 0);
  ASSERT_EQ(Cli("--no-auto-rotate info " + file("upright.tif")).status, 0);
  EXPECT_NE(Slurp(file("out.txt")).find("width: 24\n"), std::string::npos);
}

TEST_F(PhotoCli, ThumbnailsAndResizeSeeTheUprightPicture) {
  std::filesystem::create_directory(file("thumbs"));
  const CliResult run = Cli("thumbs --out " + file("thumbs") + " --type bmp --width 20 --height 20 --style 0 " + photo("orient/o8.jpg"));
  ASSERT_EQ(run.status, 0) << run.err;
  const Bitmap thumb = ReadBmp(test::ReadBytes(file("thumbs/tn_o8.bmp")));
  EXPECT_GT(thumb.height(), thumb.width());
  ASSERT_EQ(Cli("resize " + photo("orient/o5.jpg") + " " + file("small.bmp") + " 12 20").status, 0);
  const Bitmap small = ReadBmp(test::ReadBytes(file("small.bmp")));
  // Orientation 5 (transpose): the red mark of the stored top-left corner stays top-left.
  const std::uint32_t corner = small.pixelRgb(0, 0);
  EXPECT_GT((corner >> 16) & 0xFF, 200u);
  EXPECT_LT((corner >> 8) & 0xFF, 60u);
}

TEST_F(PhotoCli, ATruncatedJpegIsWrittenWithTheWarning) {
  Bitmap noise(120, 90, PixelFormat::k24);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < 3 * noise.width(); ++x) noise.row(y)[x] = static_cast<std::uint8_t>((x * 31 + y * 17) ^ (x * y));
  std::vector<std::uint8_t> bytes = EncodeJpeg(noise, 90);
  bytes.resize(bytes.size() / 2);
  test::WriteBytes(file("cut.jpg"), bytes);
  const CliResult run = Cli("convert " + file("cut.jpg") + " " + file("cut.bmp"));
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("vistrel-cli: " + file("cut.jpg") + ": JPEG warning: Premature end of JPEG file"), std::string::npos)
      << run.err;
  EXPECT_TRUE(std::filesystem::exists(file("cut.bmp")));
  // A whole file says nothing.
  EXPECT_EQ(Cli("convert " + photo("orient/o1.jpg") + " " + file("whole.bmp")).err, "");
}

}  // namespace
}  // namespace vistrel
