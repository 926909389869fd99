// Vistrel - picture viewer and organiser.
// vistrel-cli against vistrel-cli-qt: the program that starts without Qt answers the raster files
// itself with the very statuses, lines and files the picture layer gives (vistrel-cli-qt is the
// reference), and hands everything that needs drawing to vistrel-cli-qt. A copy of vistrel-cli
// alone in a folder shows which it did: there it cannot hand anything over.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vistrel {
namespace {

using test::DataPath;

struct Outcome {
  int status = -1;
  std::string out, err;
  std::vector<std::uint8_t> written;  // the output file, when one was written
  bool wrote = false;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class PlainRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir.file("alone"));
    std::filesystem::copy_file(VISTREL_CLI_PATH, alone());
    const std::pair<const char*, const char*> inputs[] = {
        {"bmp/bmp1.bmp", "b1.bmp"},         {"bmp/bmp4.bmp", "b4.bmp"},
        {"bmp/bmp8.bmp", "b8.bmp"},         {"bmp/bmp24.bmp", "b24.bmp"},
        {"bmp/bmp32_rgb.bmp", "b32.bmp"},   {"bmp/bmp8_rle.bmp", "b8.rle"},
        {"bmp/bmp16_565.bmp", "b16.bmp"},   {"bmp/tga10_rgba32_rle.tga", "alpha.tga"},
        {"bmp/tga2_rgb.tga", "rgb.vst"},    {"bmp/wbmp_13x7.wbmp", "w.wbmp"},
        {"bmp/source_rgb.ppm", "p6.ppm"},   {"bmp/ico_4bit.ico", "i.ico"},
        {"own/ramp.pgm", "ramp.pgm"},       {"own/pal16_netpbm.pcx", "p16.pcx"},
        {"own/rgb24_netpbm.pcx", "rgb.pcc"}, {"own/pal_lzw.tif", "pal.tif"},
        {"own/rgb_lzw_strips.tif", "rgb.fax"}, {"own/rgb_deflate.tif", "deflate.tif"},
        {"png/rgba8.png", "rgba.png"},      {"png/grey8_linear.png", "grey.png"},
        {"photo/orient/o6.jpg", "o6.jpg"},  {"dicom/explicit_8bit.dicom", "ct.dicom"},
        {"dicom/syntaxes/ct_rle.dcm", "rle.dcm"}, {"gifpng/anim.gif", "anim.gif"},
        {"gifpng/anim.mng", "anim.png"},    {"vector/emf_shapes.emf", "shapes.emf"},
        {"archive/comic_pages.cbz", "comic.cbz"},
    };
    for (const auto& [from, to] : inputs) test::WriteBytes(file(to), test::ReadBytes(DataPath(from)));
    // Errors raised inside libpng's and libjpeg's callbacks come back through their C frames.
    test::WriteBytes(file("broken.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0,
                                          0, 16, 0, 0, 0, 16, 8, 2, 0, 0, 0, 'x', 'x', 'x', 'x'});
    std::vector<std::uint8_t> cut = test::ReadBytes(DataPath("photo/orient/o6.jpg"));
    cut.resize(300);
    test::WriteBytes(file("cut.jpg"), cut);
  }

  std::string file(const std::string& name) const { return dir.file(name); }
  std::string alone() const { return dir.file("alone/vistrel-cli"); }

  // Runs PROGRAM ARGS, where "%o" in ARGS names the output file, and collects what it did.
  Outcome Start(const std::string& program, const std::string& args, const std::string& out_name) const {
    std::string line = args;
    for (std::size_t at; (at = line.find("%o")) != std::string::npos;) line.replace(at, 2, file(out_name));
    // Input names are relative to the test's folder.
    const std::string command = "cd " + dir.path().string() + " && " + program + " " + line + " >" + file("out.txt") +
                                " 2>" + file("err.txt");
    const int status = std::system(command.c_str());
    Outcome run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(file("out.txt")), Slurp(file("err.txt")), {}, false};
    if (!out_name.empty() && std::filesystem::exists(file(out_name))) {
      run.wrote = true;
      run.written = test::ReadBytes(file(out_name));
      std::filesystem::remove(file(out_name));
    }
    return run;
  }

  test::TempDir dir;
};

TEST_F(PlainRoute, AnswersAsThePictureLayerDoesOrHandsOver) {
  struct Case {
    std::string args;
    std::string out_name;  // the file "%o" names
    bool plain;            // answered without vistrel-cli-qt
  };
  const std::vector<Case> cases = {
      {"info b1.bmp", "", true},
      {"info b16.bmp", "", true},
      {"info alpha.tga", "", true},
      {"info o6.jpg", "", true},
      {"info --no-auto-rotate o6.jpg", "", true},
      {"info ct.dicom", "", true},
      {"info deflate.tif", "", false},  // libtiff's: the full program reads it
      {"info p6.ppm", "", true},
      {"info missing.bmp", "", true},
      {"info grey.png", "", true},
      {"info rgba.png", "", true},
      {"info anim.png", "", false},   // an MNG under a PNG name
      {"info i.ico", "", false},
      {"info anim.gif", "", false},
      {"info shapes.emf", "", false},
      {"info comic.cbz", "", false},
      {"info rle.dcm", "", false},    // compressed DICOM: GDCM
      {"info x.xyz", "", false},
      {"info broken.png", "", true},
      {"convert cut.jpg %o", "o.bmp", true},
      {"convert b1.bmp %o", "o.png", true},
      {"convert b4.bmp %o", "o.gif", true},
      {"convert b8.rle %o", "o.tga", true},
      {"convert b24.bmp %o", "o.jpg", true},
      {"convert b32.bmp %o", "o.png", true},
      {"convert b16.bmp %o", "o.bmp", true},
      {"convert b16.bmp %o", "o.png", false},  // 16-bit pixels are drawn
      {"convert alpha.tga %o", "o.dib", true},
      {"convert rgb.vst %o", "o.pcx", true},
      {"convert w.wbmp %o", "o.tif", true},
      {"convert ramp.pgm %o", "o.wbmp", true},
      {"convert p16.pcx %o", "o.jp2", true},
      {"convert rgb.pcc %o", "o.emf", true},
      {"convert pal.tif %o", "o.wmf", true},
      {"convert rgb.fax %o", "o.jpc", true},
      {"convert o6.jpg %o", "o.jpg", true},
      {"convert --no-auto-rotate o6.jpg %o", "o.bmp", true},
      {"convert ct.dicom %o --frame 0", "o.bmp", true},
      {"convert grey.png %o", "o.dib", true},
      {"convert deflate.tif %o", "o.bmp", false},
      {"convert b24.bmp %o", "o.xyz", true},
      {"convert b24.bmp %o", "o.ico", false},
      {"convert rgba.png %o", "o.bmp", false},
      {"convert i.ico %o", "o.bmp", false},
      {"convert rle.dcm %o", "o.bmp", false},
      {"convert b24.bmp %o --sandbox", "o.bmp", false},
      {"transform b8.bmp %o --rotate 90", "o.bmp", true},
      {"transform o6.jpg %o --rotate 270", "o.jpg", true},
      {"transform grey.png %o --flip-h", "o.png", true},
      {"transform b4.bmp %o --flip-v", "o.pcx", true},
      {"transform b24.bmp %o --invert", "o.tif", true},
      {"transform alpha.tga %o --rotate 180", "o.bmp", true},  // a Targa image takes no bitmap
      {"transform rgba.png %o --invert", "o.bmp", false},
      {"resize b8.bmp %o 7 5", "o.bmp", true},
      {"resize o6.jpg %o 9 4 --filter Lanczos3Filter", "o.png", true},
      {"resize rgba.png %o 3 3", "o.bmp", false},
      {"resize b24.bmp %o 0 3", "o.bmp", true},
      {"dicom ct.dicom", "", true},
      {"dicom rle.dcm", "", false},
      {"thumbs --out . b24.bmp", "tn_b24.jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + " -> " + c.out_name);
    const Outcome reference = Start(VISTREL_CLI_QT_PATH, c.args, c.out_name);
    const Outcome isolated = Start(alone(), c.args, c.out_name);
    if (c.plain) {
      EXPECT_EQ(isolated.status, reference.status) << isolated.err;
      EXPECT_EQ(isolated.out, reference.out);
      EXPECT_EQ(isolated.err, reference.err);
      EXPECT_EQ(isolated.wrote, reference.wrote);
      EXPECT_TRUE(isolated.written == reference.written);
    } else {
      // Alone, the hand-over fails and says so; beside vistrel-cli-qt it gives that program's answer.
      EXPECT_EQ(isolated.status, 1);
      EXPECT_NE(isolated.err.find("vistrel-cli: vistrel-cli-qt: "), std::string::npos) << isolated.err;
      EXPECT_FALSE(isolated.wrote);
      const Outcome handed = Start(VISTREL_CLI_PATH, c.args, c.out_name);
      EXPECT_EQ(handed.status, reference.status) << handed.err;
      EXPECT_EQ(handed.out, reference.out);
      EXPECT_EQ(handed.err, reference.err);
      EXPECT_TRUE(handed.written == reference.written);
    }
  }
}

// Qt is not among the libraries the program loads (ldd judges), nor GDCM or libzip, which cost
// more to load than most commands take.
TEST(PlainProgram, LoadsNoQt) {
  test::TempDir dir;
  const std::string listing = dir.file("ldd.txt");
  ASSERT_EQ(std::system(("ldd " + std::string(VISTREL_CLI_PATH) + " >" + listing).c_str()), 0);
  const std::string libraries = Slurp(listing);
  EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  for (const char* absent : {"libQt", "libgdcm", "libzip"}) EXPECT_EQ(libraries.find(absent), std::string::npos) << absent;
}

}  // namespace
}  // namespace vistrel
