// Vistrel - picture viewer and organiser.
// The roads to the readers of outside libraries: registry rows, viewer routes and the command line.
#include <gtest/gtest.h>

#include <filesystem>

#include "picture/picture_format_registry.h"
#include "picture/viewer_load.h"
#include "support/child_process.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

// Checks that pictures in formats such as TIFF, WebP, AVIF, HEIF, JPEG XL and camera RAW are
// reached through the format registry, the viewer's loader and the command-line program. Registry
// rows are looked up in this process, while info, convert and thumbs run as child processes whose
// exit status, exact output and written files are examined. Converted files are read back through
// the registry, so the tests that do this call RegisterMainWindowFormats first. A refused file
// must give status 1, a message naming it, and no output file.
TEST(ForeignGlue, TiffFormsOfLibtiffLoadThroughRegistryAndViewer) {
  const std::string path = DataPath("foreign/tiff/two_pages.tif");
  // This test makes no registration call of its own, so it relies on these rows being in the
  // global registry already.
  for (const std::string ext : {"tif", "tiff", "fax"}) ASSERT_TRUE(PictureFormatRegistry::global().find(ext));
  const std::unique_ptr<Graphic> by_registry = LoadGraphicFromFile(PictureFormatRegistry::global(), path);
  const LoadedImage by_viewer = LoadImageForViewer(path);
  // Both results go through the same checks, and the two ASSERT_TRUE lines end the test before a
  // null graphic or bitmap could be dereferenced here or below.
  for (const Graphic* g : {by_registry.get(), by_viewer.graphic.get()}) {
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind(), GraphicKind::Bitmap);
    EXPECT_EQ(g->width(), 37);
    EXPECT_EQ(g->pageCount(), 2);
    ASSERT_TRUE(g->bitmap());
  }
  // Equal sizes would not be enough: both roads have to give the same bitmap.
  EXPECT_EQ(*by_registry->bitmap(), *by_viewer.graphic->bitmap());
  EXPECT_TRUE(by_viewer.notices.empty());
}

TEST(ForeignGlue, CommandLineInfoConvertAndRefusals) {
  RegisterMainWindowFormats();  // the PNG row that reads the converted file back
  test::TempDir dir;
  // The program runs in a process of its own, so the registration above does not reach it; it has
  // to know the format by itself.
  const test::ChildResult info = test::RunChild(VISTREL_CLI_PATH, {"info", DataPath("foreign/tiff/two_pages.tif")}, dir.path().string());
  EXPECT_EQ(info.status, 0);
  // The whole output is compared, so adding, dropping or reordering a line in the info command
  // breaks this test. The pages line belongs to this two-page file.
  EXPECT_EQ(info.out, "type: Tagged Image File Format\nkind: bitmap\nwidth: 37\nheight: 11\nbits: 24\npages: 2\n");

  const std::string png = dir.file("cmyk.png");
  const test::ChildResult convert = test::RunChild(VISTREL_CLI_PATH, {"convert", DataPath("foreign/tiff/cmyk_lzw.tif"), png}, dir.path().string());
  EXPECT_EQ(convert.status, 0) << convert.err;
  const std::unique_ptr<Graphic> back = LoadGraphicFromFile(PictureFormatRegistry::global(), png);
  EXPECT_EQ(back->width(), 37);

  const std::string bad = DataPath("foreign/tiff/must_fail/damaged_deflate.tif");
  const std::string out = dir.file("bad.png");
  const test::ChildResult refused = test::RunChild(VISTREL_CLI_PATH, {"convert", bad, out}, dir.path().string());
  EXPECT_EQ(refused.status, 1);
  // The text after the path comes from the TIFF side word for word, so a decoder that phrases its
  // errors differently would fail here even though it refuses the file.
  EXPECT_EQ(refused.err, "vistrel-cli: " + bad + ": TIFF: Decoding error at scanline 0\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ForeignGlue, WebpThroughRegistryInfoConvertAndRefusals) {
  RegisterMainWindowFormats();
  // The upper-case key shows that the lookup disregards letter case.
  const PictureFormatEntry* row = PictureFormatRegistry::global().find("WEBP");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->kind, GraphicKind::WebP);
  test::TempDir dir;
  const test::ChildResult info =
      test::RunChild(VISTREL_CLI_PATH, {"info", DataPath("foreign/webp/animated.webp")}, dir.path().string());
  EXPECT_EQ(info.status, 0);
  // An animation reports its number of frames where the two-page TIFF reports pages.
  EXPECT_EQ(info.out, "type: WebP Image\nkind: webp\nwidth: 24\nheight: 16\nframes: 3\n");

  // Saved in a format of the program's own: transparency over white, like a PNG's.
  const std::string bmp = dir.file("alpha.bmp");
  const test::ChildResult convert =
      test::RunChild(VISTREL_CLI_PATH, {"convert", DataPath("foreign/webp/alpha_lossless.webp"), bmp}, dir.path().string());
  // This has to be an assertion that stops the test, since the next step reads the file the
  // command was meant to write.
  ASSERT_EQ(convert.status, 0) << convert.err;
  const std::unique_ptr<Graphic> back = LoadGraphicFromFile(PictureFormatRegistry::global(), bmp);
  ASSERT_TRUE(back->bitmap());
  EXPECT_EQ(back->width(), 37);
  EXPECT_EQ(back->bitmap()->pixelRgb(0, 0), 0xFFFFFFu);  // alpha 0 at the left edge

  const std::string bad = DataPath("foreign/webp/must_fail/truncated_lossy.webp");
  const std::string out = dir.file("bad.png");
  const test::ChildResult refused = test::RunChild(VISTREL_CLI_PATH, {"convert", bad, out}, dir.path().string());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vistrel-cli: " + bad + ": WebP: the file ends before the picture does\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ForeignGlue, AvifAndHeifInfoThumbnailsAndRefusals) {
  RegisterMainWindowFormats();
  // The first element spells out std::pair because the list's element type is deduced from it; the
  // bare braces that follow have no type of their own and are converted to that one.
  for (const auto& [ext, kind] : {std::pair{"avif", GraphicKind::Avif}, {"heic", GraphicKind::Heif}, {"HEIF", GraphicKind::Heif}}) {
    const PictureFormatEntry* row = PictureFormatRegistry::global().find(ext);
    ASSERT_TRUE(row) << ext;
    EXPECT_EQ(row->kind, kind) << ext;
  }
  test::TempDir dir;
  struct Case {
    const char* file;
    const char* info;
  };
  // Only the sequence has a frames line; the still pictures end after the height. For irot1.avif
  // the size is the one after its quarter turn, so a 48 x 32 picture is reported as 32 x 48.
  const Case cases[] = {
      {"foreign/avif/sequence.avif", "type: AV1 Image File Format\nkind: avif\nwidth: 24\nheight: 16\nframes: 3\n"},
      {"foreign/avif/irot1.avif", "type: AV1 Image File Format\nkind: avif\nwidth: 32\nheight: 48\n"},
      {"foreign/heif/q10.heic", "type: High Efficiency Image File Format\nkind: heif\nwidth: 48\nheight: 32\n"},
  };
  for (const Case& c : cases) {
    const test::ChildResult info = test::RunChild(VISTREL_CLI_PATH, {"info", DataPath(c.file)}, dir.path().string());
    EXPECT_EQ(info.status, 0) << c.file;
    EXPECT_EQ(info.out, c.info);
  }

  // A thumbnail of a .heic file, through the reduced decode.
  const std::string out = dir.file("thumbs");
  std::filesystem::create_directory(out);
  const test::ChildResult thumbs = test::RunChild(
      VISTREL_CLI_PATH, {"thumbs", "--out", out, "--type", "bmp", "--width", "20", "--height", "20",
                         DataPath("foreign/heif/thumb.heic")},
      dir.path().string());
  ASSERT_EQ(thumbs.status, 0) << thumbs.err;
  // The written name is "tn_", the source name without its extension, then the --type extension:
  // thumb.heic becomes tn_thumb.bmp.
  const std::unique_ptr<Graphic> thumb = LoadGraphicFromFile(PictureFormatRegistry::global(), out + "/tn_thumb.bmp");
  // The 48 x 32 picture is limited by its width in a 20 x 20 box: 20/48 of 32 gives a height of
  // about 13, so only the width reaches 20.
  EXPECT_EQ(thumb->width(), 20);

  const std::string bad = DataPath("foreign/heif/must_fail/not_heif.heic");
  const std::string png = dir.file("bad.png");
  const test::ChildResult refused = test::RunChild(VISTREL_CLI_PATH, {"convert", bad, png}, dir.path().string());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vistrel-cli: " + bad + ": HEIF: not a HEIF file\n");
  EXPECT_FALSE(std::filesystem::exists(png));
}

TEST(ForeignGlue, JxlThroughRegistryInfoConvertAndRefusals) {
  RegisterMainWindowFormats();
  const PictureFormatEntry* row = PictureFormatRegistry::global().find("JXL");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->kind, GraphicKind::Jxl);
  test::TempDir dir;
  struct Case {
    const char* file;
    const char* info;
  };
  const Case cases[] = {
      {"foreign/jxl/animated.jxl", "type: JPEG XL Image\nkind: jxl\nwidth: 24\nheight: 16\nframes: 3\n"},
      {"foreign/jxl/orient6.jxl", "type: JPEG XL Image\nkind: jxl\nwidth: 32\nheight: 48\n"},  // turned as the file says
  };
  for (const Case& c : cases) {
    const test::ChildResult info = test::RunChild(VISTREL_CLI_PATH, {"info", DataPath(c.file)}, dir.path().string());
    EXPECT_EQ(info.status, 0) << c.file;
    EXPECT_EQ(info.out, c.info);
  }

  // Saved in a format of the program's own: transparency over white, like a PNG's.
  const std::string bmp = dir.file("alpha.bmp");
  // A BMP is written here, so the transparent pixels have to be blended with a background before
  // saving, and the corner pixel below shows which one was used.
  const test::ChildResult convert =
      test::RunChild(VISTREL_CLI_PATH, {"convert", DataPath("foreign/jxl/alpha_lossless.jxl"), bmp}, dir.path().string());
  ASSERT_EQ(convert.status, 0) << convert.err;
  const std::unique_ptr<Graphic> back = LoadGraphicFromFile(PictureFormatRegistry::global(), bmp);
  ASSERT_TRUE(back->bitmap());
  EXPECT_EQ(back->width(), 37);
  EXPECT_EQ(back->bitmap()->pixelRgb(0, 0), 0xFFFFFFu);  // alpha 0 at the left edge

  const std::string bad = DataPath("foreign/jxl/must_fail/truncated.jxl");
  const std::string out = dir.file("bad.png");
  const test::ChildResult refused = test::RunChild(VISTREL_CLI_PATH, {"convert", bad, out}, dir.path().string());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "vistrel-cli: " + bad + ": JPEG XL: the file ends before the picture does\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
// This test stands after the end of the unnamed namespace, yet DataPath still resolves, because
// names declared there stay visible in the enclosing namespace.
TEST(ForeignGlue, CameraRawInfoConvertThumbnailsAndRefusals) {
  RegisterMainWindowFormats();
  // All these extensions share one kind, and the mixed letter case of the list again exercises the
  // lookup.
  for (const char* ext : {"dng", "CR2", "cr3", "nef", "arw", "raf", "orf", "rw2", "pef", "srw"}) {
    const PictureFormatEntry* row = PictureFormatRegistry::global().find(ext);
    ASSERT_TRUE(row) << ext;
    EXPECT_EQ(row->kind, GraphicKind::Raw) << ext;
  }
  test::TempDir dir;
  const std::string turned = DataPath("foreign/raw/rgb_preview_cw.dng");
  const test::ChildResult info = test::RunChild(VISTREL_CLI_PATH, {"info", turned}, dir.path().string());
  EXPECT_EQ(info.status, 0);
  // The height exceeds the width because the reported size already includes the turn.
  EXPECT_EQ(info.out, "type: Digital Negative (camera RAW)\nkind: raw\nwidth: 64\nheight: 96\n");

  // Converted: the developed picture, turned as the camera was held.
  const std::string bmp = dir.file("turned.bmp");
  const test::ChildResult convert = test::RunChild(VISTREL_CLI_PATH, {"convert", turned, bmp}, dir.path().string());
  ASSERT_EQ(convert.status, 0) << convert.err;
  const std::unique_ptr<Graphic> back = LoadGraphicFromFile(PictureFormatRegistry::global(), bmp);
  // The source is developed a second time in this process, so the comparison needs development to
  // be repeatable and the BMP to keep each pixel unchanged.
  const std::unique_ptr<Graphic> developed = LoadGraphicFromFile(PictureFormatRegistry::global(), turned);
  ASSERT_TRUE(back->bitmap() && developed->bitmap());
  EXPECT_EQ(*back->bitmap(), *developed->bitmap());

  // Thumbnails of both orientations: the right proportions from the preview.
  const std::string out = dir.file("thumbs");
  std::filesystem::create_directory(out);
  const test::ChildResult thumbs = test::RunChild(
      VISTREL_CLI_PATH, {"thumbs", "--out", out, "--type", "bmp", "--width", "20", "--height", "20",
                         DataPath("foreign/raw/jpeg_preview.dng"), turned},
      dir.path().string());
  ASSERT_EQ(thumbs.status, 0) << thumbs.err;
  const std::unique_ptr<Graphic> wide = LoadGraphicFromFile(PictureFormatRegistry::global(), out + "/tn_jpeg_preview.bmp");
  const std::unique_ptr<Graphic> tall = LoadGraphicFromFile(PictureFormatRegistry::global(), out + "/tn_rgb_preview_cw.bmp");
  // Each thumbnail is checked on its longer side. The 64 x 96 picture scales by 20/96 to about 13
  // x 20, so a preview left unturned would come out about 13 high and fail.
  EXPECT_EQ(wide->width(), 20);
  EXPECT_EQ(tall->height(), 20);

  // The preview serves thumbnails up to its own size; a larger one comes from the sensor data.
  // (The magenta preview and the grey-ramp sensor picture tell them apart.)
  const std::string magenta = DataPath("foreign/raw/magenta_preview.dng");
  // The two sizes lie on either side of the 48-pixel limit used below, so each source is exercised
  // once.
  for (const int size : {40, 60}) {
    SCOPED_TRACE(size);
    // Each size needs its own folder because both runs write a file of the same name.
    const std::string folder = dir.file("thumbs" + std::to_string(size));
    std::filesystem::create_directory(folder);
    const test::ChildResult made = test::RunChild(
        VISTREL_CLI_PATH, {"thumbs", "--out", folder, "--type", "bmp", "--width", std::to_string(size), "--height",
                           std::to_string(size), magenta},
        dir.path().string());
    ASSERT_EQ(made.status, 0) << made.err;
    const std::unique_ptr<Graphic> thumb = LoadGraphicFromFile(PictureFormatRegistry::global(), folder + "/tn_magenta_preview.bmp");
    ASSERT_TRUE(thumb->bitmap());
    const std::uint32_t rgb = thumb->bitmap()->pixelRgb(size / 2, 3);  // in the top band: grey when developed
    const bool from_preview = size <= 48;
    // Green below 80 together with red above 180 marks magenta: 0xFF00FF gives 0 and 255, so true,
    // while a grey such as 0xC0C0C0 gives 192 for both, so false. Comparing with from_preview
    // checks both directions, so a preview enlarged to 60 fails just as a developed picture at 40
    // does.
    EXPECT_EQ((rgb >> 8 & 0xFF) < 80 && (rgb >> 16 & 0xFF) > 180, from_preview) << std::hex << rgb;
  }

  const std::string bad = DataPath("foreign/raw/must_fail/sensor_past_end.dng");
  const std::string png = dir.file("bad.png");
  const test::ChildResult refused = test::RunChild(VISTREL_CLI_PATH, {"convert", bad, png}, dir.path().string());
  EXPECT_EQ(refused.status, 1);
  // The message is built in layers: program, path, the step that failed, then the library's error
  // and its cause.
  EXPECT_EQ(refused.err,
            "vistrel-cli: " + bad + ": DNG: the sensor data cannot be read: Input/output error: the data ends early\n");
  EXPECT_FALSE(std::filesystem::exists(png));
}

}  // namespace vistrel
