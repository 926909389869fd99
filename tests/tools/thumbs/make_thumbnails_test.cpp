// Vistrel - picture viewer and organiser.
// Whole thumbnails from real files: sizes, output types read back by other programs, the scaled
// JPEG decode against the full one, unreadable files, transparency, and a run on two threads
// against the same run on one.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <filesystem>
#include <random>

#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "picture/picture_format_registry.h"
#include "formats/png.h"
#include "picture/sandboxed_load.h"
#include "formats/png_writer.h"
#include "pnm_image.h"
#include "support/temp_dir.h"
#include "tools/thumbs/make_thumbnails.h"
#include "tools/thumbs/thumbs_messages.h"
#include "util/file_io.h"

namespace vistrel::thumbs {
namespace {

// Something like a photograph: smooth shading, a few waves of detail and grain.
Bitmap Photo(int w, int h, unsigned seed) {
  Bitmap b(w, h, PixelFormat::k24);
  // Seeding from the argument makes a picture repeatable: the same size and seed give the same
  // bytes within one build, so a failing case can be run again.
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> grain(-12, 12);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows hold three bytes a pixel, blue first, so p[0] is blue and base[0] is the blue
      // channel.
      std::uint8_t* p = b.row(y) + 3 * x;
      const double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
      // The waves run about six times across (37 / 2π) and under four times down, whatever the
      // size. The seed shifts the phase, so two seeds differ in their shapes and not just in
      // grain.
      const double wave = 40 * std::sin(fx * 37 + seed) * std::cos(fy * 23);
      const int base[3] = {static_cast<int>(60 + 120 * fx + wave), static_cast<int>(40 + 150 * fy - wave / 2),
                           static_cast<int>(200 - 120 * fx * fy + wave / 3)};
      // With the constants above the sums stay between about 8 and 232 (60 - 40 - 12 and 60 + 120
      // + 40 + 12). The clamp matters once someone raises them: without it the cast to a byte
      // would wrap and leave speckles.
      for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::clamp(base[i] + grain(random), 0, 255));
    }
  return b;
}

// The colour arguments come in the byte order of the row, blue, green, red, while pixelRgb() gives
// 0xRRGGBB. Solid(w, h, 255, 0, 0) therefore reads back as 0x0000FF.
Bitmap Solid(int w, int h, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row(y)[3 * x] = blue, b.row(y)[3 * x + 1] = green, b.row(y)[3 * x + 2] = red;
  return b;
}

// Keeps a copy of what each fileDone() call brings, in the order of the calls, so outcomes[i] and
// previews[i] belong to the same file. Nothing clears the lists: a recorder used for two runs
// holds both.
struct Recorder : ThumbRunObserver {
  std::vector<ThumbOutcome> outcomes;
  std::vector<Bitmap> previews;
  void fileDone(const ThumbOutcome& o, const Bitmap& preview) override {
    outcomes.push_back(o);
    previews.push_back(preview);
  }
};

class MakeThumbnailsTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, so the registration is not
  // repeated for each test.
  static void SetUpTestSuite() { RegisterThumbsFormats(); }

  // The name matters as much as the bytes: its stem becomes part of the thumbnail's name, so a.jpg
  // ends up as tn_a.bmp.
  std::string Input(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir.file("in/" + name);
    std::filesystem::create_directories(dir.file("in"));
    test::WriteBytes(path, bytes);
    return path;
  }
  // Copies a data file into the temporary input folder under a name of the test's choosing, which
  // lets a test avoid or provoke clashes between thumbnail names.
  std::string Fixture(const std::string& relative, const std::string& name) {
    return Input(name, test::ReadBytes(test::DataPath(relative)));
  }
  // Sets the fields the tests depend on and leaves the others at the defaults of TOptRec. The
  // expected sizes and names rely on these: a box of 150 x 150, proportional, with the prefix tn_.
  TOptRec Options(const std::string& out, std::vector<std::string> files) {
    TOptRec o;
    o.OutDir = dir.file(out);
    o.Files = std::move(files);
    o.Style = static_cast<int>(ThumbStyle::Plain);
    o.OutType = 2;  // BMP: exact pixels to compare
    return o;
  }
  // Reads BMP and nothing else, so it fits runs that keep the OutType set by Options().
  Bitmap ReadThumb(const std::string& out, const std::string& name) {
    return ReadBmp(ReadFileBytes(dir.file(out + "/" + name)));
  }

  // GoogleTest builds a new fixture object for each test, so tests can use the same file and
  // folder names without meeting each other's output.
  test::TempDir dir;
};

TEST_F(MakeThumbnailsTest, SizesFollowTheFileAndTheOptions) {
  const std::string a = Input("a.bmp", WriteBmp(Photo(799, 533, 1)));
  const std::string b = Input("b.jpg", EncodeJpeg(Photo(480, 640, 2)));
  const std::string c = Input("c.png", EncodePng(Photo(100, 100, 3)));
  TOptRec o = Options("out", {a, b, c});
  Recorder recorder;
  ThumbRunResult r = MakeThumbnails(o, recorder);
  ASSERT_EQ(r.written(), 3u);
  const Bitmap ta = ReadThumb("out", "tn_a.bmp"), tb = ReadThumb("out", "tn_b.bmp"), tc = ReadThumb("out", "tn_c.bmp");
  // The expected width is 149, not the 150 of the box. A change in how sizes are worked out or cut
  // to whole pixels shows up here first.
  EXPECT_EQ(std::pair(ta.width(), ta.height()), std::pair(149, 100));
  // The height fills the box and the width is cut, not rounded: 480 * 150 / 640 = 112.5 becomes
  // 112.
  EXPECT_EQ(std::pair(tb.width(), tb.height()), std::pair(112, 150));
  EXPECT_EQ(std::pair(tc.width(), tc.height()), std::pair(150, 150));  // enlarged

  o.Proportional = false;
  // A new folder, because the names are the same as in the first run and the proportional
  // thumbnails must not be mistaken for these.
  o.OutDir = dir.file("exact");
  r = MakeThumbnails(o, recorder);
  ASSERT_EQ(r.written(), 3u);
  for (const char* name : {"tn_a.bmp", "tn_b.bmp", "tn_c.bmp"}) {
    const Bitmap t = ReadThumb("exact", name);
    EXPECT_EQ(std::pair(t.width(), t.height()), std::pair(150, 150)) << name;
  }
}

TEST_F(MakeThumbnailsTest, OutputTypesAreWhatOtherProgramsRead) {
  // A machine without the tool skips the test instead of failing it.
  if (!test::HaveTool("identify")) GTEST_SKIP() << "ImageMagick's identify is not installed";
  const std::string a = Input("a.jpg", EncodeJpeg(Photo(640, 480, 4)));
  for (int type = 0; type < kOutputTypeCount; ++type) {
    TOptRec o = Options("t" + std::to_string(type), {a});
    o.OutType = type;
    o.Style = static_cast<int>(ThumbStyle::ButtoniseHard);
    Recorder recorder;
    ASSERT_EQ(MakeThumbnails(o, recorder).written(), 1u);
    const std::string out = ThumbnailName(o, a);
    // The same report file serves all types; the shell's > empties it before each write.
    const std::string report = dir.file("identify.txt");
    // The format string has no line end, so the whole report can be compared with the expected
    // text. The quotes keep paths with spaces in one piece.
    ASSERT_TRUE(test::Run("identify -format '%m %w %h' '" + out + "' > '" + report + "'"));
    const auto text = test::ReadBytes(report);
    // Indexed by the output type, so the order must follow OutType, and a new type needs its own
    // entry here. 640 x 480 gives 150 wide and 480 * 150 / 640 = 112.5, cut to 112, high.
    const char* expected[] = {"JPEG 150 112", "GIF 150 112", "BMP3 150 112"};
    EXPECT_EQ(std::string(text.begin(), text.end()), expected[type]);
  }
  // The GIF holds only the fixed palette's colours: every channel a multiple of 51.
  const GifImage gif = DecodeGif(ReadFileBytes(dir.file("t1/tn_a.gif")));
  // A GIF may carry its colours for the whole file or per frame; the frame's table is looked at
  // when there is no global one. Multiples of 51 are the six levels 0, 51, 102, 153, 204 and 255.
  for (const PaletteColor& c : gif.global_palette.empty() ? gif.frames[0].local_palette : gif.global_palette)
    EXPECT_TRUE(c.red % 51 == 0 && c.green % 51 == 0 && c.blue % 51 == 0);
}

// Measured: a mean difference of 0.14 to 0.39 levels and at most 3 levels per byte.
TEST_F(MakeThumbnailsTest, ScaledJpegDecodeStaysCloseToTheFullDecode) {
  const std::string a = Input("big.jpg", EncodeJpeg(Photo(2400, 1800, 5)));
  const std::string b = Input("wide.jpg", EncodeJpeg(Photo(1203, 300, 6)));
  // The second pass fills 150 x 150 exactly. The 1203 x 300 picture then shrinks about eight times
  // across but just twice down, where the proportional pass shrinks both sides by about eight.
  for (const bool exact : {false, true}) {
    TOptRec scaled = Options("scaled", {a, b});
    scaled.Proportional = !exact;
    TOptRec full = Options("full", {a, b});
    full.Proportional = !exact;
    Recorder recorder;
    RunSettings settings;
    ASSERT_EQ(MakeThumbnails(scaled, recorder, settings).written(), 2u);
    // The same settings object serves both runs, so this must come after the scaled run; it starts
    // from its defaults again on the next pass of the loop.
    settings.full_jpeg = true;
    ASSERT_EQ(MakeThumbnails(full, recorder, settings).written(), 2u);
    for (const char* name : {"tn_big.bmp", "tn_wide.bmp"}) {
      SCOPED_TRACE(name);
      const Bitmap s = ReadThumb("scaled", name), f = ReadThumb("full", name);
      // Has to stop the test on failure, since the loops below index both pictures with the size
      // of the first.
      ASSERT_EQ(std::pair(s.width(), s.height()), std::pair(f.width(), f.height()));
      long long sum = 0;
      int worst = 0;
      for (int y = 0; y < s.height(); ++y)
        for (int i = 0; i < 3 * s.width(); ++i) {
          // Both bytes are widened to int before the subtraction, so a negative difference keeps
          // its sign for abs().
          const int d = std::abs(s.row(y)[i] - f.row(y)[i]);
          sum += d;
          worst = std::max(worst, d);
        }
      // The mean is per byte, not per pixel: a 150 x 112 thumbnail has 50400 bytes, so the limit
      // of 1.0 allows a sum just below 50400.
      const double mean = static_cast<double>(sum) / (3.0 * s.width() * s.height());
      EXPECT_LT(mean, 1.0);
      EXPECT_LE(worst, 6);
      // 2400 x 1800 is decoded at a quarter or an eighth of its size: the paths really differ.
      if (std::string(name) == "tn_big.bmp") {
        // Without this the test would also pass if full_jpeg had no effect and both runs took the
        // same path.
        EXPECT_NE(s, f);
      }
    }
  }
}

TEST_F(MakeThumbnailsTest, AnUnreadableFileIsSkippedNotWrittenWithThePreviousPicture) {
  // The first picture is red and the last blue, so a picture left over from an earlier file would
  // show in the colour read at the end.
  const std::string good = Input("good.bmp", WriteBmp(Solid(40, 30, 0, 0, 255)));
  // Three different failures follow: a BMP that ends after its signature and two more bytes, an
  // extension no format answers to, and a path where no file was ever made.
  const std::string bad = Input("bad.bmp", {'B', 'M', 1, 2});
  const std::string unknown = Input("notes.xyz", {'x'});
  const std::string missing = dir.file("in/missing.png");
  const std::string last = Input("last.bmp", WriteBmp(Solid(40, 30, 255, 0, 0)));
  TOptRec o = Options("out", {good, bad, unknown, missing, last});
  Recorder recorder;
  const ThumbRunResult r = MakeThumbnails(o, recorder);
  // A skipped file still gets its outcome, at the index it has in the list. The checks below index
  // by position, so a wrong count must end the test here.
  ASSERT_EQ(r.outcomes.size(), 5u);
  using Kind = ThumbOutcome::Kind;
  EXPECT_EQ(r.outcomes[0].kind, Kind::Written);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(r.outcomes[i].kind, Kind::Skipped) << i;
    EXPECT_FALSE(std::filesystem::exists(r.outcomes[i].output)) << i;
    EXPECT_FALSE(r.outcomes[i].detail.empty());
  }
  EXPECT_EQ(r.outcomes[2].detail, "Unknown picture file extension .xyz");
  EXPECT_EQ(r.outcomes[4].kind, Kind::Written);
  EXPECT_EQ(ReadThumb("out", "tn_last.bmp").pixelRgb(5, 5), 0x0000FFu);
}

TEST_F(MakeThumbnailsTest, SameNameFromTwoFilesKeepsTheLaterAndSaysSo) {
  const std::string a = Input("a.bmp", WriteBmp(Solid(20, 20, 0, 0, 255)));
  // The source's extension is not part of the output name, so a.bmp and a.png both lead to
  // tn_a.bmp.
  const std::string b = Input("a.png", EncodePng(Solid(20, 20, 0, 255, 0)));
  TOptRec o = Options("out", {a, b});
  Recorder recorder;
  const ThumbRunResult r = MakeThumbnails(o, recorder);
  ASSERT_EQ(r.outcomes.size(), 2u);
  EXPECT_EQ(r.outcomes[1].kind, ThumbOutcome::Kind::ReplacedEarlier);
  // The detail names the source whose thumbnail was lost, not the one that replaced it.
  EXPECT_EQ(r.outcomes[1].detail, a);
  EXPECT_EQ(ReadThumb("out", "tn_a.bmp").pixelRgb(75, 75), 0x00FF00u);
}

TEST_F(MakeThumbnailsTest, TransparentPartsShowWhiteAndStylesRedrawThePicture) {
  const std::string gif = Fixture("gifpng/transparent.gif", "t.gif");  // red, then a transparent pixel
  TOptRec o = Options("out", {gif});
  // A 2 x 1 box gives a thumbnail of two pixels, one for the red and one for the transparent part,
  // so both can be checked exactly.
  o.Width = 2;
  o.Height = 1;
  Recorder recorder;
  ASSERT_EQ(MakeThumbnails(o, recorder).written(), 1u);
  const Bitmap t = ReadThumb("out", "tn_t.bmp");
  EXPECT_EQ(t.pixelRgb(0, 0), 0xFF0000u);
  EXPECT_EQ(t.pixelRgb(1, 0), 0xFFFFFFu);

  // Frame: a blue 4-pixel outline, white inside it, the picture drawn again inset by 4.
  const std::string green = Input("green.bmp", WriteBmp(Solid(60, 60, 0, 200, 0)));
  // Starts from new options, so the 2 x 1 box does not carry over: the 60 x 60 picture fills 150 x
  // 150, with 149 as the last row and column.
  o = Options("frame", {green});
  o.Style = static_cast<int>(ThumbStyle::Frame);
  o.EffectColor = 0xFF0000;  // 0x00BBGGRR: blue
  ASSERT_EQ(MakeThumbnails(o, recorder).written(), 1u);
  const Bitmap f = ReadThumb("frame", "tn_green.bmp");
  EXPECT_EQ(f.pixelRgb(0, 0), 0x0000FFu);
  EXPECT_EQ(f.pixelRgb(2, 2), 0xFFFFFFu);
  // The points walk down the diagonal through the rings: 0 is outline, 2 is white, 4 is the first
  // pixel of the picture. Green 200 is 0xC8.
  EXPECT_EQ(f.pixelRgb(4, 4), 0x00C800u);
  EXPECT_EQ(f.pixelRgb(75, 75), 0x00C800u);
  EXPECT_EQ(f.pixelRgb(149, 149), 0x0000FFu);
}

TEST_F(MakeThumbnailsTest, TwoThreadsWriteWhatOneThreadWrites) {
  std::vector<std::string> files;
  for (unsigned i = 0; i < 6; ++i) files.push_back(Input("p" + std::to_string(i) + ".jpg", EncodeJpeg(Photo(900 + 40 * i, 700, i))));
  // The clash makes the order of writing visible: the later file must win even if another thread
  // finishes the earlier one last.
  files.push_back(Input("p1.png", EncodePng(Photo(300, 200, 9))));  // same name as p1.jpg
  files.push_back(Fixture("vector/wmf_shapes.wmf", "shapes.wmf"));   // drawn on the calling thread
  files.push_back(Input("broken.gif", {'G', 'I', 'F'}));
  files.push_back(Fixture("gifpng/anim.gif", "anim.gif"));
  files.push_back(Input("q.bmp", WriteBmp(Photo(333, 77, 11))));
  for (int style = 0; style < kStyleCount; style += 3) {
    SCOPED_TRACE(style);
    std::vector<std::vector<ThumbOutcome::Kind>> kinds;
    for (const int threads : {1, 2}) {
      TOptRec o = Options("s" + std::to_string(style) + "_" + std::to_string(threads), files);
      o.Style = style;
      o.OutType = style % kOutputTypeCount;
      Recorder recorder;
      RunSettings settings;
      settings.threads = threads;
      MakeThumbnails(o, recorder, settings);
      kinds.emplace_back();
      // Taken from the observer and not from the returned result, so the comparison also covers
      // the order in which files are reported.
      for (const ThumbOutcome& oc : recorder.outcomes) kinds.back().push_back(oc.kind);
    }
    EXPECT_EQ(kinds[0], kinds[1]);
    EXPECT_EQ(kinds[0].size(), files.size());
    const auto one = dir.file("s" + std::to_string(style) + "_1"), two = dir.file("s" + std::to_string(style) + "_2");
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(one)) {
      const auto other = std::filesystem::path(two) / entry.path().filename();
      ASSERT_TRUE(std::filesystem::exists(other)) << other;
      EXPECT_EQ(test::ReadBytes(entry.path().string()), test::ReadBytes(other.string())) << entry.path().filename();
      ++compared;
    }
    // Eleven files go in. p1.png and p1.jpg share one output and broken.gif has none, which leaves
    // nine.
    EXPECT_EQ(compared, files.size() - 2);  // one clash, one unreadable file
  }
}

// Read in the confined decoder process, the thumbnails come out byte for byte as read in this
// process: the reduced JPEG decodes, PNG, BMP, the reduced decodes of the formats of outside
// libraries (their headers read in the decoder too) and the files that fail alike.
TEST_F(MakeThumbnailsTest, TheDecoderProcessWritesWhatThisProcessWrites) {
  std::vector<std::string> files;
  for (unsigned i = 0; i < 3; ++i) files.push_back(Input("d" + std::to_string(i) + ".jpg", EncodeJpeg(Photo(900 + 40 * i, 700, i))));
  files.push_back(Input("d.png", EncodePng(Photo(300, 200, 9))));
  // Just the JPEG start marker and the first byte of the next one, so the decode has to fail in
  // both processes.
  files.push_back(Input("broken.jpg", {0xFF, 0xD8, 0xFF}));
  files.push_back(Input("r.bmp", WriteBmp(Photo(333, 77, 11))));
  files.push_back(Fixture("vector/wmf_shapes.wmf", "shapes.wmf"));  // read here in both runs
  files.push_back(Fixture("foreign/webp/lossy.webp", "w.webp"));
  files.push_back(Fixture("foreign/avif/irot1.avif", "a.avif"));
  files.push_back(Fixture("foreign/heif/grid_o6.heic", "h.heic"));
  // One client serves both thread counts, so its count of starts can be checked after the loops.
  auto decoder = std::make_shared<sandbox::DecoderClient>(sandbox::FindDecoderProgram());
  for (const int threads : {1, 2}) {
    std::vector<std::vector<ThumbOutcome::Kind>> kinds;
    for (const bool confined : {false, true}) {
      // A null decoder means reading in this process. That run comes first, so kinds[0] is the
      // reference and kinds[1] the confined run.
      SetViewerDecoder(confined ? decoder : nullptr);
      TOptRec o = Options("c" + std::to_string(threads) + (confined ? "_in" : "_out"), files);
      Recorder recorder;
      RunSettings settings;
      settings.threads = threads;
      MakeThumbnails(o, recorder, settings);
      kinds.emplace_back();
      for (const ThumbOutcome& oc : recorder.outcomes) kinds.back().push_back(oc.kind);
    }
    // Reset before the checks: a failed ASSERT leaves the test at once, and the decoder would then
    // stay set for the tests that follow.
    SetViewerDecoder(nullptr);
    EXPECT_EQ(kinds[0], kinds[1]);
    const auto here = dir.file("c" + std::to_string(threads) + "_out"), there = dir.file("c" + std::to_string(threads) + "_in");
    std::size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(here)) {
      const auto other = std::filesystem::path(there) / entry.path().filename();
      ASSERT_TRUE(std::filesystem::exists(other)) << other;
      EXPECT_EQ(test::ReadBytes(entry.path().string()), test::ReadBytes(other.string())) << entry.path().filename();
      ++compared;
    }
    EXPECT_EQ(compared, files.size() - 1);  // all but the broken JPEG
  }
  // If the decoder had never started, the two runs would have been the same run twice and the
  // comparisons would prove nothing.
  EXPECT_GE(decoder->startedCount(), 1);
}

TEST_F(MakeThumbnailsTest, PreviewsFitTheBox) {
  const std::string a = Input("a.jpg", EncodeJpeg(Photo(640, 480, 12)));
  const std::string b = Input("b.bmp", WriteBmp(Photo(50, 400, 13)));
  TOptRec o = Options("out", {a, b});
  Recorder recorder;
  RunSettings settings;
  settings.preview_width = 200;
  settings.preview_height = 100;
  MakeThumbnails(o, recorder, settings);
  ASSERT_EQ(recorder.previews.size(), 2u);
  // The height limits both previews: 640 * 100 / 480 = 133.3 gives 133, and 50 * 100 / 400 = 12.5
  // gives 12. The preview box is separate from the thumbnail size, which stays at its default
  // here.
  EXPECT_EQ(std::pair(recorder.previews[0].width(), recorder.previews[0].height()), std::pair(133, 100));
  EXPECT_EQ(std::pair(recorder.previews[1].width(), recorder.previews[1].height()), std::pair(12, 100));
}

// Photos are thumbnailed upright (the eight orientations, JPEG through the scaled decode, PNG
// and TIFF through their readers), and as stored when the decode options say so.
TEST_F(MakeThumbnailsTest, PhotosAreThumbnailedUpright) {
  std::vector<std::string> files;
  for (int o = 1; o <= 8; ++o)
    for (const char* ext : {".jpg", ".png", ".tif"}) {
      const std::string name = "o" + std::to_string(o) + ext;
      // Puts the type into the stem, o1.jpg becoming o1_jpg.jpg, because the three files of one
      // orientation would otherwise all write tn_o1.bmp. ext + 1 skips the dot.
      files.push_back(Fixture("photo/orient/" + name, name.substr(0, name.size() - 4) + "_" + (ext + 1) + ext));
    }
  TOptRec o = Options("up", files);
  // With a box of 40 the thumbnails come out as large as the expected pictures, so corners can be
  // compared pixel for pixel.
  o.Width = 40;
  o.Height = 40;
  Recorder recorder;
  ASSERT_EQ(MakeThumbnails(o, recorder).written(), files.size());
  for (int n = 1; n <= 8; ++n)
    for (const char* ext : {"jpg", "png", "tif"}) {
      const std::string thumb = "tn_o" + std::to_string(n) + "_" + ext + ".bmp";
      const Bitmap t = ReadThumb("up", thumb);
      // The JPEGs have expected pictures of their own, such as o1.jpg.expected.png; PNG and TIFF
      // share o1.expected.png.
      const Bitmap expected = DecodePng(test::ReadBytes(test::DataPath(
          "photo/orient/o" + std::to_string(n) + (std::string(ext) == "jpg" ? ".jpg" : "") + ".expected.png")));
      // Same shape as the upright picture (24 x 40 or 40 x 24), the red mark in the same corner.
      ASSERT_EQ(std::pair(t.width(), t.height()), std::pair(expected.width(), expected.height())) << thumb;
      for (auto [x, y] : {std::pair(0, 0), std::pair(t.width() - 1, 0), std::pair(0, t.height() - 1),
                          std::pair(t.width() - 1, t.height() - 1)}) {
        const std::uint32_t a = t.pixelRgb(x, y), b = expected.pixelRgb(x, y);
        // Compares red, green and blue one by one. The margin of 24 levels leaves room for JPEG
        // loss yet still tells the mark from its surroundings.
        for (int shift : {0, 8, 16})
          EXPECT_NEAR(static_cast<int>((a >> shift) & 0xFF), static_cast<int>((b >> shift) & 0xFF), 24) << thumb << " " << x << "," << y;
      }
    }

  RunSettings stored;
  stored.decode.auto_rotate = false;
  o.OutDir = dir.file("stored");
  ASSERT_EQ(MakeThumbnails(o, recorder, stored).written(), files.size());
  for (const std::string& file : files) {
    const std::string name = std::filesystem::path(file).stem().string();
    const Bitmap t = ReadThumb("stored", "tn_" + name + ".bmp");
    // Without the rotation the eight orientations share one stored shape, 40 x 24, including those
    // that stand 24 x 40 when upright.
    EXPECT_EQ(std::pair(t.width(), t.height()), std::pair(40, 24)) << name;
  }
}

}  // namespace
}  // namespace vistrel::thumbs
