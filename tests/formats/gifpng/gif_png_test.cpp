// Vistrel - picture viewer and organiser.
// GIF reading and writing, MNG/JNG reading and JPEG 2000 writing, judged by giflib's tools,
// ImageMagick and OpenJPEG's tools where they can read what we write.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "formats/gif.h"
#include "formats/gifpng/tool_helpers.h"
#include "formats/mng.h"
#include "picture/gif_graphic.h"
#include "picture/network_graphic.h"
#include "picture/picture_format_registry.h"
#include "picture/raster_graphic.h"
#include "picture/render.h"
#include "picture/save_image.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;

// Loads, composes and saves GIF, MNG, JNG, PNG and JPEG 2000 pictures and compares them as lists
// of 0xRRGGBB pixels. Fixtures go either straight into a decoder or into a temporary file that the
// registry's loaders open by its extension. What the program writes is read back by its own
// decoder where it has one and also judged by outside tools, so that a mistake shared by writer
// and reader would still show. The one-letter colours let the expected pictures be written out
// pixel by pixel.
constexpr std::uint32_t R = 0xFF0000, B = 0x0000FF, L = 0x00FF00, Y = 0xFFFF00, W = 0xFFFFFF;

std::vector<std::uint8_t> Fixture(const std::string& name) { return test::ReadBytes(DataPath("gifpng/" + name)); }

PictureFormatRegistry MainRegistry() {
  // All the extensions of the first loop share one kind and one loader, so a test chooses between
  // that loader and the GIF one by the name it gives the temporary file.
  PictureFormatRegistry registry;
  for (const char* ext : {"png", "mng", "jng"}) registry.add({ext, "", GraphicKind::Png, LoaderForKind(GraphicKind::Png)});
  registry.add({"gif", "", GraphicKind::Gif, LoaderForKind(GraphicKind::Gif)});
  return registry;
}

// Composed canvas as 0xRRGGBB, transparent pixels as 0xFF000000.
std::vector<std::uint32_t> CanvasPixels(const Bitmap& canvas) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) {
      const std::uint8_t* p = canvas.row(y) + x * 4;
      // Only an alpha of exactly 0 counts as transparent; any other alpha is dropped and the
      // colour kept. The marker has its top byte set, so it cannot be mistaken for black, which is
      // 0x000000.
      out.push_back(p[3] == 0 ? 0xFF000000u : (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0]);
    }
  return out;
}
// Equals the marker CanvasPixels writes for a transparent pixel; the two must stay the same value.
constexpr std::uint32_t T = 0xFF000000;

// anim.gif: 6x4 red; blue 2x2 at (1,1) disposed to previous; lime 2x2 at (3,1) disposed to
// background; yellow 1x1 at (0,0).
const std::vector<std::vector<std::uint32_t>> kAnimFrames = {
    {R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R, R},
    {R, R, R, R, R, R, R, B, B, R, R, R, R, B, B, R, R, R, R, R, R, R, R, R},
    {R, R, R, R, R, R, R, R, R, L, L, R, R, R, R, L, L, R, R, R, R, R, R, R},
    {Y, R, R, R, R, R, R, R, R, T, T, R, R, R, R, T, T, R, R, R, R, R, R, R},
};

TEST(GifDecode, AnimationComposesEachFrameByItsDisposal) {
  const GifImage image = DecodeGif(Fixture("anim.gif"));
  EXPECT_EQ(image.screen_width, 6);
  EXPECT_EQ(image.screen_height, 4);
  EXPECT_EQ(image.loop_count, 0);
  ASSERT_EQ(image.frames.size(), 4u);
  const GifDisposal disposals[] = {GifDisposal::Keep, GifDisposal::Previous, GifDisposal::Background, GifDisposal::Keep};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(image.frames[i].delay_cs, 10);
    EXPECT_EQ(image.frames[i].disposal, disposals[i]);
  }
  GifComposer composer(image);
  for (int i = 0; i < 4; ++i) {
    // A frame's disposal shows only in the frame after it. Frame 2 has red again where frame 1 was
    // blue, because "previous" restores what lay beneath; frame 3 has T where frame 2 was lime,
    // because "background" clears the rectangle to transparent.
    composer.seek(image, i);
    EXPECT_EQ(CanvasPixels(composer.canvas()), kAnimFrames[static_cast<std::size_t>(i)]) << "frame " << i;
  }
  composer.seek(image, 1);  // going back recomposes from the start
  EXPECT_EQ(CanvasPixels(composer.canvas()), kAnimFrames[1]);
}

TEST(GifGraphicTest, PlaysFramesDrawsTransparencyAndSavesTheFirstFrameAsPng) {
  test::TempDir dir;
  const std::string path = dir.file("anim.gif");
  test::WriteBytes(path, Fixture("anim.gif"));
  std::unique_ptr<Graphic> graphic = LoadGraphicFromFile(MainRegistry(), path);
  ASSERT_EQ(graphic->kind(), GraphicKind::Gif);
  EXPECT_EQ(graphic->frameCount(), 4);
  // GIF stores delays in hundredths of a second: the 10 checked in the decoder test becomes 100 ms
  // here.
  EXPECT_EQ(graphic->frameDelayMs(2), 100);
  graphic->setFrame(3);
  EXPECT_EQ(graphic->currentFrame(), 3);
  // Drawn over white, the cleared rectangle shows white.
  std::vector<std::uint32_t> expected = kAnimFrames[3];
  for (auto& p : expected)
    if (p == T) p = W;
  EXPECT_EQ(test::PixelsOf(RenderToBitmap24(*graphic)), expected);
  // Saved in another format, the still form is the first frame.
  ASSERT_EQ(SaveImageByExtension(dir.file("still.png"), *graphic), SaveOutcome::Saved);
  int width = 0;
  int height = 0;
  EXPECT_EQ(test::ReadPngPixels(dir.file("still.png"), &width, &height), kAnimFrames[0]);
  // Saving took frame 0 while frame 3 was showing, and must leave the shown frame as it was.
  EXPECT_EQ(graphic->currentFrame(), 3);
}

TEST(GifGraphicTest, TransparentIndexLeavesWhatIsBehind) {
  const GifImage image = DecodeGif(Fixture("transparent.gif"));
  ASSERT_EQ(image.frames.size(), 1u);
  // Zero is a valid palette index, so the check for a transparent colour has to include it.
  EXPECT_GE(image.frames[0].transparent_index, 0);
  const GifGraphic graphic(image);
  EXPECT_EQ(CanvasPixels(*graphic.bitmap()), (std::vector<std::uint32_t>{R, T}));
  EXPECT_EQ(test::PixelsOf(RenderToBitmap24(graphic)), (std::vector<std::uint32_t>{R, W}));
}

TEST(GifWrite, AnimationIsWrittenBackWithAllFramesAndSettings) {
  test::TempDir dir;
  const GifImage original = DecodeGif(Fixture("anim.gif"));
  GifGraphic graphic(original);
  graphic.setFrame(2);  // the shown frame does not matter to the GIF writer
  const std::string path = dir.file("copy.gif");
  ASSERT_EQ(SaveImageByExtension(path, graphic), SaveOutcome::Saved);

  const std::string identify = test::RunTool("identify " + test::Quoted(path));
  // identify prints one line for each frame, so counting newlines counts the frames.
  EXPECT_EQ(std::count(identify.begin(), identify.end(), '\n'), 4) << identify;
  const std::string giftext = test::RunTool("giftext " + test::Quoted(path));
  EXPECT_NE(giftext.find("GIF file terminated normally"), std::string::npos) << giftext;
  // In the GIF format 1 means keep, 2 restore to background and 3 restore to previous. This search
  // only shows that each mode occurs somewhere; the field comparison below ties each one to its
  // frame.
  for (const char* mode : {"Disposal Mode: 1", "Disposal Mode: 3", "Disposal Mode: 2"})
    EXPECT_NE(giftext.find(mode), std::string::npos) << mode;

  const GifImage copy = DecodeGif(test::ReadBytes(path));
  EXPECT_EQ(copy.loop_count, original.loop_count);
  EXPECT_EQ(copy.global_palette, original.global_palette);
  ASSERT_EQ(copy.frames.size(), original.frames.size());
  for (std::size_t i = 0; i < copy.frames.size(); ++i) {
    const GifFrame& a = copy.frames[i];
    const GifFrame& b = original.frames[i];
    EXPECT_EQ(std::tie(a.left, a.top, a.width, a.height, a.delay_cs, a.disposal, a.transparent_index),
              std::tie(b.left, b.top, b.width, b.height, b.delay_cs, b.disposal, b.transparent_index))
        << "frame " << i;
    EXPECT_EQ(a.indexes, b.indexes);
    EXPECT_EQ(a.local_palette, b.local_palette);
  }
  for (int i = 0; i < 4; ++i) {
    // ImageMagick shows each frame's own rectangle with its palette colours.
    const GifFrame& frame = copy.frames[static_cast<std::size_t>(i)];
    // The expected list covers the frame's rectangle and not the composed canvas: for frame 1 it
    // holds the four blue pixels, not all 24 of the 6 x 4 screen.
    std::vector<std::uint32_t> expected;
    for (std::uint8_t index : frame.indexes) {
      const PaletteColor& c = frame.paletteIn(copy)[index];
      expected.push_back((std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue);
    }
    EXPECT_EQ(test::MagickPixels(path + "[" + std::to_string(i) + "]"), expected) << "frame " << i;
  }
}

TEST(GifWrite, TrueColourIsReducedToTheFixed216ColourPalette) {
  // Channel values on both sides of each level boundary: level = (v + 3) / 51.
  const std::vector<std::pair<int, int>> levels = {{0, 0},   {47, 0},  {48, 1},  {98, 1},  {99, 2},
                                                   {149, 2}, {150, 3}, {200, 3}, {201, 4}, {251, 4},
                                                   {252, 5}, {255, 5}};
  // The 12 values are tried in each of the three channels, giving a picture 36 pixels wide and one
  // high. Division cuts off the remainder, so 47 gives 50 / 51 = 0 while 48 gives 51 / 51 = 1, and
  // 255 gives 258 / 51 = 5.
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint32_t> expected;
  std::vector<std::uint8_t> expected_indexes;
  for (const auto& [v, level] : levels)
    for (int channel = 0; channel < 3; ++channel) {
      const int shift = 16 - 8 * channel;  // red, green, blue in turn; the others are 255
      pixels.push_back((0xFFFFFFu & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(v) << shift));
      // A level stands for a multiple of 51, so 48 is rounded up to 51 and 98 to 51 as well, while
      // 99 becomes 102. The untouched channels are 255, which is level 5 and comes back unchanged.
      const std::uint32_t level_value = static_cast<std::uint32_t>(level * 51);
      expected.push_back((0xFFFFFFu & ~(0xFFu << shift)) | (level_value << shift));
      // Red varies slowest in the palette and blue fastest. A red of 48 with the others at 255 has
      // levels 1, 5, 5 and so index 36 + 30 + 5 = 71.
      const int r = channel == 0 ? level : 5, g = channel == 1 ? level : 5, b = channel == 2 ? level : 5;
      expected_indexes.push_back(static_cast<std::uint8_t>(36 * r + 6 * g + b));
    }
  const int width = static_cast<int>(pixels.size());
  test::TempDir dir;
  const std::string path = dir.file("reduced.gif");
  ASSERT_EQ(SaveImageByExtension(path, RasterGraphic(GraphicKind::Jpeg, test::BitmapOf(width, 1, pixels))),
            SaveOutcome::Saved);
  EXPECT_EQ(test::MagickPixels(path), expected);
  const GifImage written = DecodeGif(test::ReadBytes(path));
  EXPECT_EQ(written.frames.at(0).indexes, expected_indexes);
  // Colour tables in a GIF have a power of two as their size, so the 216 colours need a table of
  // 256.
  ASSERT_EQ(written.global_palette.size(), 256u);
  // Index 51 stands for levels 1, 2, 3, that is red 51, green 102, blue 153. The initialiser lists
  // blue first, hence the reversed look.
  EXPECT_EQ(written.global_palette[36 * 1 + 6 * 2 + 3], (PaletteColor{153, 102, 51, 0}));
  // White has level 5 throughout: 180 + 30 + 5 = 215, the last of the 216 colours.
  EXPECT_EQ(WebSafeIndex(255, 255, 255), 215);
}

TEST(GifWrite, PaletteBitmapsKeepTheirPalette) {
  for (PixelFormat format : {PixelFormat::k1, PixelFormat::k4, PixelFormat::k8}) {
    // The enumerator's value is the number of bits per pixel, so the three formats have 2, 16 and
    // 256 colours.
    const int colours = 1 << static_cast<int>(format);
    Bitmap bitmap(16, 16, format);
    // Cleared first so that the palette ends up with exactly `colours` entries. Green falls by one
    // with each entry, which keeps all entries distinct even where i * 7 wraps past 255, as 37 * 7
    // = 259 does to 3.
    bitmap.palette().clear();
    for (int i = 0; i < colours; ++i)
      bitmap.palette().push_back({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                                  static_cast<std::uint8_t>(i / 2 + 3), 0});
    const int bits = static_cast<int>(format);
    std::vector<std::uint8_t> indexes;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The pattern mixes x and y so that swapped axes or shifted rows would show. Its largest
        // sum is 75 + 45 = 120, so the 8-bit case uses only indexes 0 to 120 yet must still keep
        // all 256 palette entries.
        const int index = (x * 5 + y * 3) % colours;
        indexes.push_back(static_cast<std::uint8_t>(index));
        const int bit = x * bits;
        std::uint8_t& byte = bitmap.row(y)[bit / 8];
        // The leftmost pixel sits in the highest bits of its byte. With 4 bits, x = 0 gets shift 4
        // and x = 1 gets shift 0; with 1 bit, x = 3 gets shift 4; with 8 bits the shift is 0
        // throughout.
        const int shift = 8 - bits - bit % 8;
        // Clears just this pixel's bits before setting them, so the neighbours packed into the
        // same byte survive.
        byte = static_cast<std::uint8_t>((byte & ~(((1 << bits) - 1) << shift)) | (index << shift));
      }
    test::TempDir dir;
    const std::string path = dir.file("palette.gif");
    ASSERT_EQ(SaveImageByExtension(path, RasterGraphic(GraphicKind::Bitmap, bitmap)), SaveOutcome::Saved);
    const GifImage written = DecodeGif(test::ReadBytes(path));
    EXPECT_EQ(written.global_palette, bitmap.palette()) << bits;
    EXPECT_EQ(written.frames.at(0).indexes, indexes) << bits;
    EXPECT_EQ(test::MagickPixels(path), test::PixelsOf(bitmap)) << bits;
  }
}

TEST(NetworkGraphicTest, MngFramesJngAndPngLoad) {
  test::TempDir dir;
  const PictureFormatRegistry registry = MainRegistry();
  struct Case {
    const char* file;
    std::vector<std::uint32_t> first_pixels;  // pixel (0,0) of each frame
    std::vector<int> delays;
  };
  const std::vector<Case> cases = {
      {"anim.mng", {R, B}, {100, 100}},
      {"r.png", {R}, {0}},
  };
  for (const Case& c : cases) {
    test::WriteBytes(dir.file(c.file), Fixture(c.file));
    std::unique_ptr<Graphic> graphic = LoadGraphicFromFile(registry, dir.file(c.file));
    ASSERT_EQ(graphic->frameCount(), static_cast<int>(c.delays.size())) << c.file;
    EXPECT_EQ(graphic->width(), 8);
    EXPECT_EQ(graphic->height(), 6);
    for (int i = 0; i < graphic->frameCount(); ++i) {
      graphic->setFrame(i);
      const std::vector<std::uint32_t> pixels = test::PixelsOf(*graphic->bitmap());
      // Each frame is one solid colour, so all 8 x 6 = 48 pixels must equal the listed first
      // pixel. A still PNG counts as one frame with a delay of 0.
      EXPECT_EQ(pixels, std::vector<std::uint32_t>(48, c.first_pixels[static_cast<std::size_t>(i)])) << c.file << i;
      EXPECT_EQ(graphic->frameDelayMs(i), c.delays[static_cast<std::size_t>(i)]) << c.file << i;
    }
  }
  // JPEG inside: near the colour it was made from.
  const MngAnimation jng = DecodeMng(Fixture("solid.jng"));
  ASSERT_EQ(jng.frames.size(), 1u);
  EXPECT_EQ(jng.width, 8);
  const std::uint32_t pixel = jng.frames[0].pixels.pixelRgb(4, 3);
  EXPECT_NEAR(static_cast<int>(pixel >> 16), 0x33, 3);
  EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 0x66, 3);
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0x99, 3);
}

// A fixture the loader must refuse, with the error expected. The extension is kept apart from the
// file name so that a picture can be handed to the wrong loader, as anim.mng is to the GIF one.
struct MustFailCase {
  const char* file;
  const char* extension;  // decides the loader
  ErrorCode code;
  const char* pattern;
};

class MustFail : public ::testing::TestWithParam<MustFailCase> {};

// Stands for the libmng error text "PNG/JNG/MNG error: %s [Code=%d; Severity=%d; Chunknr=%d; Extra=%d/%d]".
const char* kMngErrorPattern = "<libmng error>";

// `pattern` is the exact text, a prefix ending in ".*", or kMngErrorPattern.
bool MessageMatches(const std::string& text, const std::string& pattern) {
  if (pattern == kMngErrorPattern) {
    const std::string prefix = "PNG/JNG/MNG error: ";
    const std::size_t bracket = text.rfind(" [Code=");
    // rfind with position 0 tests for a prefix. The last bracket is taken because the message
    // before it is free text, and it must lie beyond the prefix so that an empty message is
    // refused.
    if (text.rfind(prefix, 0) != 0 || bracket == std::string::npos || bracket <= prefix.size()) return false;
    int values[5] = {};
    int consumed = 0;
    // %n stores the number of characters read but is not counted in the result, so a full match
    // returns 5. It is reached only once the closing "]" has matched; otherwise consumed stays 0
    // and the length test below fails, as it also does when text follows the bracket.
    const int fields = std::sscanf(text.c_str() + bracket, " [Code=%d; Severity=%d; Chunknr=%d; Extra=%d/%d]%n", &values[0],
                                   &values[1], &values[2], &values[3], &values[4], &consumed);
    return fields == 5 && bracket + static_cast<std::size_t>(consumed) == text.size();
  }
  // This is no regular expression: only a trailing ".*" is special. "GIF error: .*" accepts
  // whatever begins with "GIF error: ".
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return text.rfind(pattern.substr(0, pattern.size() - 2), 0) == 0;
  return text == pattern;
}

TEST_P(MustFail, GivesAnError) {
  const MustFailCase& c = GetParam();
  test::TempDir dir;
  // The fixture's bytes are stored under the case's own extension, since the loader is picked by
  // the file name.
  const std::string path = dir.file(std::string("input.") + c.extension);
  test::WriteBytes(path, Fixture(c.file));
  try {
    LoadGraphicFromFile(MainRegistry(), path);
    FAIL() << c.file << " loaded";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), c.code) << error.what();
    EXPECT_TRUE(MessageMatches(error.what(), c.pattern)) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    GifPng, MustFail,
    ::testing::Values(MustFailCase{"truncated.gif", "gif", ErrorCode::Truncated, "GIF error: .*"},
                      MustFailCase{"outside.gif", "gif", ErrorCode::Corrupt, "GIF error: frame 1 lies outside the logical screen"},
                      MustFailCase{"bad_index.gif", "gif", ErrorCode::Corrupt, "GIF error: pixel colour index outside the palette"},
                      MustFailCase{"anim.mng", "gif", ErrorCode::Corrupt, "GIF error: .*"},
                      MustFailCase{"corrupt.mng", "mng", ErrorCode::Codec, kMngErrorPattern},
                      MustFailCase{"truncated.mng", "mng", ErrorCode::Codec, kMngErrorPattern},
                      MustFailCase{"one_pixel.gif", "png", ErrorCode::Codec, kMngErrorPattern}),
    [](const auto& row) {
      // googletest allows only letters, digits and underscores in these names and requires them to
      // be unique. "anim.mng" loaded as GIF becomes "anim_mng_as_gif".
      std::string name = row.param.file;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name + "_as_" + row.param.extension;
    });

// Reads a binary PPM (P6, maxval 255) as 0xRRGGBB pixels.
std::vector<std::uint32_t> ReadPpm(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  // Header fields, skipping comment lines (OpenJPEG writes one).
  auto field = [&in]() {
    // A token that begins with "#" opens a comment: the rest of that line is read and thrown away,
    // then the next token is tried. The first token that is no comment is returned.
    std::string token;
    while (in >> token && token[0] == '#') std::getline(in, token);
    return token;
  };
  field();  // P6
  *width = std::stoi(field());
  *height = std::stoi(field());
  field();  // maxval, 255
  // Exactly one whitespace byte parts the header from the samples. Skipping whitespace in general
  // would also swallow samples whose values happen to be 9, 10, 13 or 32.
  in.get();
  std::vector<std::uint32_t> out;
  // Past the end get() returns -1, which turns the pixel into 0xFFFFFFFF and ends the loop. That
  // is no 24-bit colour, so a file cut short cannot compare equal to the expected pixels.
  for (int i = 0; i < *width * *height && in; ++i) {
    const int r = in.get(), g = in.get(), b = in.get();
    out.push_back(static_cast<std::uint32_t>((r << 16) | (g << 8) | b));
  }
  return out;
}

TEST(Jpeg2000Write, Jp2AndCodeStreamDecodeLosslesslyWithOpenJpegTools) {
  // Without the tools there is nothing to judge the output by, so the test is reported as skipped,
  // not failed.
  if (!test::ToolExists("opj_dump") || !test::ToolExists("opj_decompress"))
    GTEST_SKIP() << "OpenJPEG tools (libopenjp2-tools) are not installed";
  std::vector<std::uint32_t> pixels;
  // Multiplication binds before &, so the product is cut to 24 bits: i = 1 gives 0x0A1B2F, and
  // from i = 26 on it wraps, there to 0x06C2C6. Neighbouring pixels differ widely, so even a
  // slightly lossy coding would show.
  for (int i = 0; i < 13 * 7; ++i) pixels.push_back(static_cast<std::uint32_t>(i) * 0x0A1B2Fu & 0xFFFFFF);
  const RasterGraphic graphic(GraphicKind::Bitmap, test::BitmapOf(13, 7, pixels));
  test::TempDir dir;
  // The second extension is in capitals, so the choice of writer must not depend on case.
  for (const char* ext : {".jp2", ".JPC"}) {
    const std::string path = dir.file(std::string("out") + ext);
    ASSERT_EQ(SaveImageByExtension(path, graphic), SaveOutcome::Saved);
    const std::vector<std::uint8_t> bytes = test::ReadBytes(path);
    if (std::string(ext) == ".jp2") {
      // A JP2 file opens with a box whose first four bytes are its length and the next four its
      // type, here "jP" and two spaces. A bare code stream has no boxes and starts at once with
      // the marker FF 4F.
      EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 4, bytes.begin() + 8), (std::vector<std::uint8_t>{'j', 'P', ' ', ' '}));
    } else {
      EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 2), (std::vector<std::uint8_t>{0xFF, 0x4F}));
    }
    const std::string dump = test::RunTool("opj_dump -i " + test::Quoted(path));
    EXPECT_NE(dump.find("x1=13, y1=7"), std::string::npos) << dump;
    EXPECT_NE(dump.find("numcomps=3"), std::string::npos) << dump;
    // The two rounds write to different names, so that a picture left by the first cannot pass for
    // the result of the second. ".jp2" gives "1"; ".JPC" has a capital J and gives "2".
    const std::string ppm = dir.file(std::string("decoded") + (ext[1] == 'j' ? "1" : "2") + ".ppm");
    int status = 0;
    const std::string log = test::RunTool("opj_decompress -i " + test::Quoted(path) + " -o " + test::Quoted(ppm), &status);
    ASSERT_EQ(status, 0) << log;
    int width = 0;
    int height = 0;
    // Equality without tolerance is what proves the coding lossless; the log is added to the
    // message in case the tool complained yet returned 0.
    EXPECT_EQ(ReadPpm(ppm, &width, &height), pixels) << ext << log;
    EXPECT_EQ(width, 13);
    EXPECT_EQ(height, 7);
  }
}

}  // namespace
}  // namespace vistrel
