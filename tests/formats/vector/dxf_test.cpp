// Vistrel - picture viewer and organiser.
// DXF drawings: a hand-written drawing with coloured layers and a dashed line type, and the
// failures of the reader.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/dxf/dxf_reader.h"
#include "picture/metafile/dxf_graphic.h"
#include "picture/raster_graphic.h"
#include "picture/render.h"
#include "formats/vector/vector_test_support.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::CountColour;
using test::DataPath;
using test::ReadBytes;
using test::Rgb;

std::unique_ptr<DxfGraphic> LoadDxf(const std::string& name) {
  return DxfGraphic::FromBytes(ReadBytes(DataPath("vector/" + name)));
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Dxf, ReadsHeaderTablesAndEntities) {
  const auto g = LoadDxf("dxf_layers.dxf");
  const DxfDrawing& d = g->drawing();
  EXPECT_EQ(g->kind(), GraphicKind::Dxf);
  EXPECT_EQ(g->width(), 200);
  EXPECT_EQ(g->height(), 100);
  ASSERT_EQ(d.layers.size(), 3u);
  ASSERT_EQ(d.line_types.size(), 2u);
  ASSERT_EQ(d.entities.size(), 3u);
  EXPECT_EQ(d.entities[2].kind, DxfEntityKind::Arc);
  EXPECT_DOUBLE_EQ(d.entities[2].radius, 40.0);
  EXPECT_EQ(PenStyleForLineType(d.findLineType("DASHED")), DxfPenStyle::Dash);
  EXPECT_EQ(PenStyleForLineType(d.findLineType("CONTINUOUS")), DxfPenStyle::Solid);
}

TEST(Dxf, DrawsEachEntityInItsLayersColourAndLineType) {
  const Bitmap out = RenderToBitmap24(*LoadDxf("dxf_layers.dxf"));
  // WALLS, colour 1: the red line at y = 50 from x = 10 to 190.
  EXPECT_GT(CountColour(out, 100, 49, 101, 52, Rgb(255, 0, 0)), 0);
  EXPECT_EQ(CountColour(out, 0, 0, 200, 100, Rgb(255, 0, 0)) > 150, true);
  // TREES, colour 19 = 3 modulo 16: a green circle of radius 20 around (50, 50); clear inside.
  EXPECT_GT(CountColour(out, 48, 28, 53, 33, Rgb(0, 255, 0)), 0);
  EXPECT_EQ(CountColour(out, 40, 35, 60, 45, Rgb(0, 255, 0)), 0);
  EXPECT_EQ(out.pixelRgb(50, 40), Rgb(255, 255, 255));
  // HIDDEN, colour 5, DASHED: the upper half of a circle of radius 40 around (150, 50). It is as
  // long as the solid green circle of radius 20, so a dashed line has clearly fewer pixels.
  const int green = CountColour(out, 0, 0, 100, 100, Rgb(0, 255, 0));
  const int blue = CountColour(out, 100, 0, 200, 100, Rgb(0, 0, 255));
  EXPECT_GT(green, 100);
  EXPECT_GT(blue, green / 3);
  EXPECT_LT(blue, green * 85 / 100);
  EXPECT_EQ(CountColour(out, 100, 55, 200, 100, Rgb(0, 0, 255)), 0);  // no lower half
}

TEST(Dxf, InvalidFilesFail) {
  const std::vector<std::string> cases = {
      "",
      "0\nLINE\n8\n0\n",                           // no SECTION first
      "999\nCOMMENT\n",                            // a comment and no section
      "0\nSECTION\n2\nHEADER\nxx\nyy\nzz\n",        // three code lines that are no numbers
  };
  for (const std::string& text : cases) {
    try {
      ReadDxf(Bytes(text));
      ADD_FAILURE() << "accepted: " << text;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid DXF file");
    }
  }
  // Two bad code lines in a row are skipped; the third line is read as the code.
  EXPECT_NO_THROW(ReadDxf(Bytes("0\nSECTION\n2\nHEADER\nxx\nyy\n0\nENDSEC\n0\nEOF\n")));
  EXPECT_THROW(LoadDxf("dxf_no_section.dxf"), Error);
  EXPECT_THROW(LoadDxf("dxf_bad_code.dxf"), Error);
}

TEST(Dxf, SizeIsRoundedAndLimited) {
  const auto size_of = [](const std::string& min_x, const std::string& max_x) {
    const std::string text = "0\nSECTION\n2\nHEADER\n9\n$EXTMIN\n10\n" + min_x + "\n20\n0\n9\n$EXTMAX\n10\n" + max_x +
                             "\n20\n10\n0\nENDSEC\n0\nEOF\n";
    return ReadDxf(Bytes(text)).pixelWidth();
  };
  EXPECT_EQ(size_of("0", "10.5"), 10);      // ties to even
  EXPECT_EQ(size_of("0", "11.5"), 12);
  EXPECT_EQ(size_of("10", "-5.2"), 15);     // absolute difference
  EXPECT_EQ(size_of("0", "100000"), 32767);
  EXPECT_EQ(size_of("0", "1e300"), 32767);
}

// Laid out as LibreCAD writes: a comment first, the extents left at +1e20 and -1e20, comments
// inside a table and an entity. The extents come from the LINE, CIRCLE and ARC instead.
TEST(Dxf, CommentsAreSkippedAndUnsetExtentsComeFromTheEntities) {
  const auto g = LoadDxf("dxf_comments_no_extents.dxf");
  const DxfDrawing& d = g->drawing();
  EXPECT_FALSE(d.has_extents);
  ASSERT_EQ(d.entities.size(), 3u);
  EXPECT_DOUBLE_EQ(d.entities[2].radius, 10.0);  // read past the comment inside the arc
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(d.layers[0].colour, 1);
  // Line (10,10)-(110,60), circle r 20 at (60,35), quarter arc r 10 at (110,60) from 0 to 90.
  EXPECT_EQ(g->width(), 110);
  EXPECT_EQ(g->height(), 60);
  const Bitmap out = RenderToBitmap24(*g);
  EXPECT_GT(CountColour(out, 0, 56, 4, 60, Rgb(255, 0, 0)), 0);     // the line's lower-left end
  EXPECT_GT(CountColour(out, 106, 0, 110, 4, Rgb(255, 0, 0)), 0);   // the arc's end at (110,70)
  EXPECT_GT(CountColour(out, 48, 13, 53, 18, Rgb(255, 0, 0)), 0);  // the circle's top at (60,55)
  EXPECT_EQ(out.pixelRgb(50, 30), Rgb(255, 255, 255));               // inside it
}

TEST(Dxf, ExtentsFromEntitiesFollowTheUcsOriginAndAbsentHeaders) {
  const auto read = [](const std::string& header, const std::string& entities) {
    return ReadDxf(Bytes("0\nSECTION\n2\nHEADER\n" + header + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
                         "0\nENDSEC\n0\nEOF\n"));
  };
  const std::string circle = "0\nCIRCLE\n10\n5\n20\n5\n40\n5\n";
  const std::string arc = "0\nARC\n10\n0\n20\n0\n40\n10\n50\n45\n51\n135\n";  // top quarter, apex (0,10)
  const DxfDrawing no_header = read("", circle);
  EXPECT_EQ(no_header.pixelWidth(), 10);
  EXPECT_EQ(no_header.pixelHeight(), 10);
  EXPECT_DOUBLE_EQ(no_header.ext_min.x, 0);
  const DxfDrawing shifted = read("9\n$UCSORG\n10\n100\n20\n-50\n", circle);
  EXPECT_DOUBLE_EQ(shifted.ext_min.x, 100);
  EXPECT_DOUBLE_EQ(shifted.ext_max.y, -40);
  const DxfDrawing top = read("", arc);
  EXPECT_EQ(top.pixelWidth(), 14);   // from -7.07 to 7.07
  EXPECT_EQ(top.pixelHeight(), 3);   // from 7.07 up to the apex at 10
  // Only one extent given: both are taken from the entities.
  EXPECT_EQ(read("9\n$EXTMIN\n10\n0\n20\n0\n", circle).pixelWidth(), 10);
  // Header extents that are set win, even when the entities lie elsewhere.
  EXPECT_EQ(read("9\n$EXTMIN\n10\n0\n20\n0\n9\n$EXTMAX\n10\n300\n20\n200\n", circle).pixelWidth(), 300);
  // Nothing to draw and no extents: an empty drawing, not a blank 32767 x 32767 one.
  EXPECT_EQ(read("9\n$EXTMIN\n10\n1e20\n20\n1e20\n9\n$EXTMAX\n10\n-1e20\n20\n-1e20\n", "").pixelWidth(), 0);
}

TEST(Dxf, AssignTakesOnlyDxfDrawings) {
  auto target = std::make_unique<DxfGraphic>(DxfDrawing{});
  const auto source = LoadDxf("dxf_layers.dxf");
  target->assign(*source);
  EXPECT_EQ(target->width(), 200);
  const RasterGraphic bitmap(GraphicKind::Bitmap, Bitmap(2, 2));
  try {
    target->assign(bitmap);
    ADD_FAILURE() << "assigned from a bitmap";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "TDxf.Assign can only assign from other TDxf's");
  }
}

}  // namespace
}  // namespace vistrel
