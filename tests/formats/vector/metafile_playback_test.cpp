// Vistrel - picture viewer and organiser.
// WMF and EMF playback: fixtures written by libEMF and by hand, WMF rendering compared with
// libwmf's, and malformed files that must end playback without harm.
#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>
#include <filesystem>

#include "formats/metafile/metafile_writer.h"
#include "picture/bitmap_qimage.h"
#include "picture/metafile/metafile_graphic.h"
#include "picture/render.h"
#include "formats/png.h"
#include "formats/vector/vector_test_support.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::CountColour;
using test::DataPath;
using test::HexRgb;
using test::ReadBytes;
using test::Rgb;

std::unique_ptr<MetafileGraphic> LoadFixture(const std::string& name) {
  return MetafileGraphic::FromBytes(ReadBytes(DataPath("vector/" + name)));
}

struct Probe {
  int x, y;
  std::uint32_t rgb;
};

struct FixtureCase {
  const char* file;
  int width, height;
  std::vector<Probe> probes;
};

class MetafileFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MetafileFixtureTest, SizeAndCertainPixels) {
  const FixtureCase& c = GetParam();
  const auto graphic = LoadFixture(c.file);
  ASSERT_EQ(graphic->kind(), GraphicKind::Metafile);
  EXPECT_EQ(graphic->width(), c.width);
  EXPECT_EQ(graphic->height(), c.height);
  EXPECT_FALSE(graphic->truncated());
  const Bitmap out = RenderToBitmap24(*graphic);
  for (const Probe& p : c.probes)
    EXPECT_EQ(HexRgb(out.pixelRgb(p.x, p.y)), HexRgb(p.rgb)) << c.file << " at " << p.x << "," << p.y;
}

const std::uint32_t kWhite = Rgb(255, 255, 255);

INSTANTIATE_TEST_SUITE_P(
    Fixtures, MetafileFixtureTest,
    ::testing::Values(
        // libEMF: red rectangle with black outline, blue disc, 5-pixel green line, yellow triangle.
        FixtureCase{"emf_shapes.emf", 200, 100,
                    {{50, 35, Rgb(255, 0, 0)}, {10, 35, 0}, {150, 50, Rgb(0, 0, 255)}, {50, 80, Rgb(0, 160, 0)},
                     {50, 78, Rgb(0, 160, 0)}, {30, 68, Rgb(255, 255, 0)}, {5, 5, kWhite}, {100, 95, kWhite}}},
        // libEMF: anisotropic window 10x the viewport; SaveDC/RestoreDC undo a brush change.
        FixtureCase{"emf_mapmode.emf", 200, 100,
                    {{150, 25, Rgb(255, 0, 255)}, {25, 75, Rgb(255, 0, 255)}, {150, 75, kWhite}, {25, 25, kWhite}}},
        // libEMF: a path filled in orange.
        FixtureCase{"emf_path_text.emf", 200, 100, {{50, 50, Rgb(255, 128, 0)}, {5, 50, kWhite}, {95, 50, kWhite}}},
        // Placeable WMF, 2000 x 1000 units at 960 per inch: 200 x 100 pixels.
        FixtureCase{"wmf_shapes.wmf", 200, 100,
                    {{50, 35, Rgb(255, 0, 0)}, {150, 50, Rgb(0, 0, 255)}, {50, 80, Rgb(0, 160, 0)},
                     {30, 68, Rgb(255, 255, 0)}, {5, 5, kWhite}}},
        // WMF without the placeable header: the window gives the size.
        FixtureCase{"wmf_plain.wmf", 400, 200, {{300, 50, Rgb(0, 128, 0)}, {100, 50, kWhite}, {300, 150, kWhite}}},
        // Regions (hand-made; libwmf neither clips to a region nor frames with the brush):
        // FillRegion blue, FrameRegion 2 pixels green, a red rectangle clipped to a step.
        FixtureCase{"wmf_regions.wmf", 200, 100,
                    {{50, 50, Rgb(0, 0, 255)}, {10, 50, Rgb(0, 160, 0)}, {11, 50, Rgb(0, 160, 0)},
                     {12, 50, Rgb(0, 0, 255)}, {50, 88, Rgb(0, 160, 0)}, {50, 87, Rgb(0, 0, 255)},
                     {120, 20, Rgb(255, 0, 0)}, {170, 20, kWhite}, {170, 70, Rgb(255, 0, 0)}, {120, 70, kWhite},
                     {105, 50, kWhite}}},
        // An old-style monochrome pattern brush (hand-made; libwmf draws nothing with it):
        // stripes of four white (1 bits) and four black (0 bits) pixels, from the left edge.
        FixtureCase{"wmf_pattern.wmf", 100, 100,
                    {{1, 5, kWhite}, {5, 5, 0}, {9, 20, kWhite}, {15, 30, 0}, {60, 1, 0}, {70, 5, kWhite},
                     {5, 40, kWhite}}},
        // Object indexes out of range, a full table and a short record that ends playback.
        FixtureCase{"wmf_bad_objects.wmf", 100, 100, {{50, 50, Rgb(0, 0, 255)}, {2, 2, Rgb(0, 0, 255)}}}),
    [](const ::testing::TestParamInfo<FixtureCase>& param_info) {
      std::string name = param_info.param.file;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

TEST(MetafilePlayback, TextIsDrawnInTheTextColour) {
  const Bitmap out = RenderToBitmap24(*LoadFixture("emf_path_text.emf"));
  // "HH" in bold navy, 40 pixels high, at (110, 30): many navy pixels there, none elsewhere.
  EXPECT_GT(CountColour(out, 110, 30, 200, 75, Rgb(0, 0, 128)), 100);
  EXPECT_EQ(CountColour(out, 0, 0, 105, 100, Rgb(0, 0, 128)), 0);
}

TEST(MetafilePlayback, WmfAgreesWithLibwmfWhereThePictureIsCertain) {
  // The references were rendered by libwmf's wmf2gd at 200 x 100 (tests/data/vector/README.md).
  // wmf2gd scales the drawn content's bounding box, not the frame, onto its image: `content`
  // is that box in our pixels, and points are given in our pixels.
  struct Case {
    const char* wmf;
    const char* reference;
    QRectF content;
    std::vector<std::pair<int, int>> points;
  };
  const std::vector<Case> cases = {
      {"wmf_shapes.wmf", "wmf_shapes.libwmf.png", QRectF(10, 10, 180, 80),
       {{50, 35}, {30, 25}, {70, 50}, {50, 80}, {100, 50}}},
      {"wmf_plain.wmf", "wmf_plain.libwmf.png", QRectF(200, 0, 200, 100), {{300, 50}, {250, 10}, {390, 90}}},
  };
  for (const Case& c : cases) {
    const Bitmap reference = DecodePng(ReadBytes(DataPath(std::string("vector/") + c.reference)));
    const Bitmap ours = RenderToBitmap24(*LoadFixture(c.wmf));
    for (auto [x, y] : c.points) {
      const int rx = static_cast<int>((x - c.content.left()) * reference.width() / c.content.width());
      const int ry = static_cast<int>((y - c.content.top()) * reference.height() / c.content.height());
      EXPECT_EQ(HexRgb(ours.pixelRgb(x, y)), HexRgb(reference.pixelRgb(rx, ry))) << c.wmf << " at " << x << "," << y;
    }
  }
}

TEST(MetafilePlayback, RecordClaimingMoreThanTheFileEndsPlaybackKeepingWhatWasDrawn) {
  const auto graphic = LoadFixture("wmf_truncated.wmf");
  EXPECT_TRUE(graphic->truncated());
  const Bitmap out = RenderToBitmap24(*graphic);
  EXPECT_EQ(HexRgb(out.pixelRgb(25, 50)), HexRgb(Rgb(255, 0, 0)));  // drawn before the bad record
  EXPECT_EQ(HexRgb(out.pixelRgb(75, 50)), HexRgb(kWhite));
}

// Patches a 32-bit little-endian value.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(MetafilePlayback, MalformedEmfRecordsEndPlaybackWithoutHarm) {
  Bitmap red(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      red.row(y)[3 * x + 2] = 255;
      red.row(y)[3 * x + 1] = 0;
      red.row(y)[3 * x] = 0;
    }
  const std::vector<std::uint8_t> good = WriteEmfImage(red);
  constexpr std::size_t kStretch = 88;  // the STRETCHDIBITS record follows the 88-byte header
  struct Case {
    const char* what;
    std::size_t offset;  // inside the STRETCHDIBITS record
    std::uint32_t value;
    bool truncated;
  };
  const std::vector<Case> cases = {
      {"record size beyond the file", 4, 0x7FFFFFF0, true},
      {"record size not a multiple of 4", 4, 81, true},
      {"bits offset outside the record", 56, 0xFFFFFFF0, false},
      {"bits size outside the record", 60, 0x7FFFFFFF, false},
      {"info size too small for a header", 52, 4, false},
      {"bitmap height far larger than the bits", 80 + 8, 0x00100000, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bad = good;
    Put32(bad, kStretch + c.offset, c.value);
    const auto graphic = MetafileGraphic::FromBytes(bad);
    EXPECT_EQ(graphic->truncated(), c.truncated) << c.what;
    const Bitmap out = RenderToBitmap24(*graphic);
    EXPECT_EQ(CountColour(out, 0, 0, 8, 8, kWhite), 64) << c.what;
  }
}

// EMF region records appended by hand to a white picture we write (no independent EMF writer
// offers regions): FILLRGN with a stock brush, INVERTRGN over part of it, FRAMERGN 3 pixels wide.
std::vector<std::uint8_t> RegionData(QRect r) {
  std::vector<std::uint8_t> d(48, 0);
  Put32(d, 0, 32);
  Put32(d, 4, 1);
  Put32(d, 8, 1);
  Put32(d, 12, 16);
  const std::uint32_t edges[] = {static_cast<std::uint32_t>(r.left()), static_cast<std::uint32_t>(r.top()),
                                 static_cast<std::uint32_t>(r.right() + 1), static_cast<std::uint32_t>(r.bottom() + 1)};
  for (int i = 0; i < 4; ++i) {
    Put32(d, 16 + 4 * static_cast<std::size_t>(i), edges[i]);  // bounds
    Put32(d, 32 + 4 * static_cast<std::size_t>(i), edges[i]);  // the one rectangle
  }
  return d;
}

std::vector<std::uint8_t> RegionRecord(std::uint32_t type, QRect r, std::vector<std::uint32_t> before_data) {
  const std::vector<std::uint8_t> data = RegionData(r);
  std::vector<std::uint8_t> rec(8 + 16 + 4 + 4 * before_data.size(), 0);
  Put32(rec, 0, type);
  Put32(rec, 24, static_cast<std::uint32_t>(data.size()));
  for (std::size_t i = 0; i < before_data.size(); ++i) Put32(rec, 28 + 4 * i, before_data[i]);
  rec.insert(rec.end(), data.begin(), data.end());
  Put32(rec, 4, static_cast<std::uint32_t>(rec.size()));
  return rec;
}

TEST(MetafilePlayback, EmfRegionsAreFilledInvertedAndFramed) {
  Bitmap white(100, 100);
  std::vector<std::uint8_t> emf = WriteEmfImage(white);
  const std::vector<std::vector<std::uint8_t>> records = {
      RegionRecord(71, QRect(10, 10, 30, 30), {0x80000004}),           // FILLRGN, BLACK_BRUSH
      RegionRecord(73, QRect(20, 20, 40, 40), {}),                     // INVERTRGN
      RegionRecord(72, QRect(70, 10, 20, 80), {0x80000002, 3, 3}),     // FRAMERGN, GRAY_BRUSH, 3 x 3
  };
  std::vector<std::uint8_t> added;
  for (const auto& r : records) added.insert(added.end(), r.begin(), r.end());
  emf.insert(emf.end() - 20, added.begin(), added.end());  // before the 20-byte EOF record
  Put32(emf, 48, static_cast<std::uint32_t>(emf.size()));
  Put32(emf, 52, 3 + static_cast<std::uint32_t>(records.size()));
  const auto graphic = MetafileGraphic::FromBytes(emf);
  ASSERT_FALSE(graphic->truncated());
  const Bitmap out = RenderToBitmap24(*graphic);
  const std::uint32_t grey = Rgb(128, 128, 128);
  EXPECT_EQ(CountColour(out, 10, 10, 20, 40, 0), 10 * 30);        // filled, left of the inversion
  EXPECT_EQ(CountColour(out, 20, 20, 40, 40, kWhite), 20 * 20);   // filled, then inverted back
  EXPECT_EQ(CountColour(out, 40, 20, 60, 60, 0), 20 * 40);        // white inverted to black
  EXPECT_EQ(CountColour(out, 20, 40, 40, 60, 0), 20 * 20);
  EXPECT_EQ(CountColour(out, 70, 10, 73, 90, grey), 3 * 80);       // left side of the frame
  EXPECT_EQ(CountColour(out, 87, 10, 90, 90, grey), 3 * 80);       // right side
  EXPECT_EQ(CountColour(out, 73, 10, 87, 13, grey), 14 * 3);       // top
  EXPECT_EQ(CountColour(out, 73, 13, 87, 87, kWhite), 14 * 74);    // inside stays white
  EXPECT_EQ(CountColour(out, 60, 0, 70, 100, kWhite), 10 * 100);  // nothing between them
}

// Appends hand-made records before the EOF record of a white picture we write.
class EmfBuilder {
 public:
  explicit EmfBuilder(int size) : emf_(WriteEmfImage(Bitmap(size, size))) {}
  EmfBuilder& add(std::uint32_t type, const std::vector<std::uint32_t>& words, std::vector<std::uint8_t> tail = {}) {
    std::vector<std::uint8_t> rec(8 + 4 * words.size(), 0);
    Put32(rec, 0, type);
    for (std::size_t i = 0; i < words.size(); ++i) Put32(rec, 8 + 4 * i, words[i]);
    rec.insert(rec.end(), tail.begin(), tail.end());
    while (rec.size() % 4) rec.push_back(0);
    Put32(rec, 4, static_cast<std::uint32_t>(rec.size()));
    added_.insert(added_.end(), rec.begin(), rec.end());
    ++records_;
    return *this;
  }
  // A blit record (AlphaBlend, TransparentBlt) of a bottom-up DIB of one row of 32- or 24-bit pixels.
  EmfBuilder& blit(std::uint32_t type, QRect dest, std::uint32_t blend_or_colour, int bits,
                   const std::vector<std::uint8_t>& row) {
    const int width = static_cast<int>(row.size()) / (bits / 8);
    std::vector<std::uint8_t> info(40, 0);
    Put32(info, 0, 40);
    Put32(info, 4, static_cast<std::uint32_t>(width));
    Put32(info, 8, 1);
    info[12] = 1;
    info[14] = static_cast<std::uint8_t>(bits);
    std::vector<std::uint8_t> pixels = row;
    while (pixels.size() % 4) pixels.push_back(0);
    std::vector<std::uint8_t> tail = info;
    tail.insert(tail.end(), pixels.begin(), pixels.end());
    constexpr std::uint32_t kHeader = 108;
    return add(type, {0, 0, 0, 0, static_cast<std::uint32_t>(dest.x()), static_cast<std::uint32_t>(dest.y()),
                      static_cast<std::uint32_t>(dest.width()), static_cast<std::uint32_t>(dest.height()),
                      blend_or_colour, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, kHeader, 40, kHeader + 40,
                      static_cast<std::uint32_t>(pixels.size()), static_cast<std::uint32_t>(width), 1},
               tail);
  }
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> emf = emf_;
    emf.insert(emf.end() - 20, added_.begin(), added_.end());
    Put32(emf, 48, static_cast<std::uint32_t>(emf.size()));
    Put32(emf, 52, 3 + records_);
    return emf;
  }

 private:
  std::vector<std::uint8_t> emf_;
  std::vector<std::uint8_t> added_;
  std::uint32_t records_ = 0;
};

std::uint32_t FloatBits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(MetafilePlayback, EmfAngleArcPolyDrawAndArcDirection) {
  EmfBuilder b(200);
  b.add(27, {10, 50})                                          // MoveToEx
      .add(41, {50, 50, 20, FloatBits(0), FloatBits(180)})     // AngleArc: line to (70,50), upper half circle
      .add(27, {10, 120})
      .add(56, {0, 0, 0, 0, 3, 30, 140, 90, 140, 90, 180}, {0x06, 0x02, 0x03})  // PolyDraw: moveto, lineto, lineto + close
      .add(57, {2})                                            // SetArcDirection: clockwise
      .add(45, {110, 10, 190, 90, 190, 50, 110, 50});          // Arc from right to left
  const Bitmap out = RenderToBitmap24(*MetafileGraphic::FromBytes(b.bytes()));
  EXPECT_GT(CountColour(out, 55, 49, 68, 52, 0), 0);      // the line to the arc's start
  EXPECT_GT(CountColour(out, 48, 28, 53, 32, 0), 0);      // top of the upper half
  EXPECT_EQ(CountColour(out, 35, 55, 66, 75, 0), 0);      // no lower half
  EXPECT_EQ(CountColour(out, 11, 100, 29, 179, 0), 0);    // PolyDraw's move drew nothing
  EXPECT_GT(CountColour(out, 31, 139, 89, 142, 0), 0);    // its first line
  EXPECT_GT(CountColour(out, 88, 150, 92, 170, 0), 0);    // its second line
  EXPECT_GT(CountColour(out, 55, 155, 65, 165, 0), 0);    // the closing diagonal back to (30,140)
  EXPECT_GT(CountColour(out, 145, 86, 156, 92, 0), 0);    // clockwise: through the bottom
  EXPECT_EQ(CountColour(out, 120, 5, 180, 30, 0), 0);     // and not the top
}

TEST(MetafilePlayback, EmfAlphaBlendAndTransparentBlt) {
  EmfBuilder b(100);
  // Premultiplied red at half alpha (blue, green, red, alpha), constant alpha 255, AC_SRC_ALPHA.
  b.blit(114, QRect(10, 10, 20, 10), 0x01FF0000, 32, {0, 0, 128, 128})
      // The same opaque green at constant alpha 51 (a fifth).
      .blit(114, QRect(10, 30, 20, 10), 0x00330000, 32, {0, 255, 0, 0})
      // Green, then magenta as the transparent colour.
      .blit(116, QRect(40, 10, 20, 10), 0x00FF00FF, 24, {0, 255, 0, 255, 0, 255});
  const Bitmap out = RenderToBitmap24(*MetafileGraphic::FromBytes(b.bytes()));
  const auto near = [](std::uint32_t got, int r, int g, int bl) {
    return std::abs(static_cast<int>((got >> 16) & 0xFF) - r) <= 2 && std::abs(static_cast<int>((got >> 8) & 0xFF) - g) <= 2 &&
           std::abs(static_cast<int>(got & 0xFF) - bl) <= 2;
  };
  EXPECT_TRUE(near(out.pixelRgb(20, 15), 255, 127, 127)) << HexRgb(out.pixelRgb(20, 15));
  EXPECT_TRUE(near(out.pixelRgb(20, 35), 204, 255, 204)) << HexRgb(out.pixelRgb(20, 35));
  EXPECT_EQ(CountColour(out, 40, 10, 50, 20, Rgb(0, 255, 0)), 100);
  EXPECT_EQ(CountColour(out, 50, 10, 60, 20, kWhite), 100);
  EXPECT_EQ(CountColour(out, 0, 0, 9, 100, kWhite), 9 * 100);
}

TEST(MetafilePlayback, InvalidHeadersAreRefused) {
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {1, 2, 3},
      std::vector<std::uint8_t>(100, 0),
      {0xD7, 0xCD, 0xC6, 0x9A, 0, 0},          // placeable key and nothing else
      {1, 0, 9, 0, 0, 3},                        // WMF header cut short
      {1, 0, 0, 0, 88, 0, 0, 0, 0, 0},           // EMF header cut short
  };
  for (const auto& bytes : cases) EXPECT_THROW(MetafileGraphic::FromBytes(bytes), Error);
  // A well-formed WMF without placeable header or window extents gives no size.
  const std::vector<std::uint8_t> no_size = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
  EXPECT_THROW(MetafileGraphic::FromBytes(no_size), Error);
}

// Inputs the fuzzers found: each is refused or plays to the end without undefined behaviour
// (the sanitizer build of the tests is what judges the latter).
TEST(MetafilePlayback, FuzzFoundInputsPlayWithoutHarm) {
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("vector/fuzz_found"))) {
    SCOPED_TRACE(entry.path().filename().string());
    try {
      const auto graphic = MetafileGraphic::FromBytes(ReadBytes(entry.path().string()));
      QImage canvas(64, 48, QImage::Format_RGB888);
      canvas.fill(Qt::white);
      QPainter painter(&canvas);
      graphic->draw(painter, QRectF(0, 0, 64, 48));
      ++played;
    } catch (const Error& e) {
      EXPECT_STRNE(e.what(), "");
    }
  }
  EXPECT_GT(played, 0);
}

TEST(MetafilePlayback, DrawsScaledIntoAnyRectangle) {
  const auto graphic = LoadFixture("emf_shapes.emf");
  Bitmap big(400, 200);
  QImage view = BitmapImageView(big);
  {
    QPainter painter(&view);
    graphic->draw(painter, QRectF(0, 0, 400, 200));
  }
  EXPECT_EQ(HexRgb(big.pixelRgb(100, 70)), HexRgb(Rgb(255, 0, 0)));
  EXPECT_EQ(HexRgb(big.pixelRgb(300, 100)), HexRgb(Rgb(0, 0, 255)));
  const auto copy = graphic->clone();
  EXPECT_EQ(copy->width(), 200);
}

}  // namespace
}  // namespace vistrel
