// Vistrel - picture viewer and organiser.
// The thumbnail styles' pixel effects, checked against values worked out from their rules.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tools/thumbs/thumb_effects.h"
#include "tools/thumbs/thumb_options.h"

namespace vistrel::thumbs {
namespace {

Bitmap Uniform(int w, int h, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = blue;
      p[1] = green;
      p[2] = red;
    }
  return b;
}

Bitmap Grey(int w, int h, std::uint8_t v) { return Uniform(w, h, v, v, v); }

// A picture that changes from pixel to pixel, so that no two neighbours are alike.
Bitmap Pattern(int w, int h) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 7 + y * 3);
      p[1] = static_cast<std::uint8_t>(x * 5 + y * 11);
      p[2] = static_cast<std::uint8_t>((x ^ y) * 13);
    }
  return b;
}

// The pixel as 0xRRGGBB.
std::uint32_t At(const Bitmap& b, int x, int y) { return b.pixelRgb(x, y); }
// A grey pixel's level; -1 when the three bytes differ.
int Level(const Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.row(y) + 3 * x;
  return p[0] == p[1] && p[1] == p[2] ? p[0] : -1;
}

TEST(PixelSupport, ClampLightenDarken) {
  EXPECT_EQ(ClampByte(-5), 0);
  EXPECT_EQ(ClampByte(0), 0);
  EXPECT_EQ(ClampByte(200), 200);
  EXPECT_EQ(ClampByte(256), 255);
  EXPECT_EQ(Lighten(255, 80), 255);
  EXPECT_EQ(Lighten(128, 40), 147);  // 128 + 40 * 127 div 255
  EXPECT_EQ(Lighten(0, 300), 255);   // clamped
  EXPECT_EQ(Darken(255, 80), 175);
  EXPECT_EQ(Darken(175, 80), 121);
  EXPECT_EQ(Darken(128, 40), 108);
  EXPECT_EQ(Darken(100, 300), 0);  // clamped
  EXPECT_EQ(Lighten(175, 80), 200);
}

TEST(Buttonize, HardOnWhiteGivesTheKnownCounts) {
  Bitmap b = Grey(150, 150, 255);
  Buttonize(b, 10, 80);
  std::map<int, int> counts;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) ++counts[Level(b, x, y)];
  EXPECT_EQ(counts, (std::map<int, int>{{121, 11}, {175, 3047}, {200, 11}, {255, 19431}}));
  EXPECT_EQ(Level(b, 0, 0), 255);
  EXPECT_EQ(Level(b, 149, 149), 121);
}

TEST(Buttonize, SoftOnGreyLightensTopLeftAndDarkensBottomRight) {
  Bitmap b = Grey(150, 150, 128);
  Buttonize(b, 10, 40);
  EXPECT_EQ(Level(b, 75, 0), 147);    // top band
  EXPECT_EQ(Level(b, 75, 10), 147);
  EXPECT_EQ(Level(b, 0, 75), 147);    // left band
  EXPECT_EQ(Level(b, 10, 75), 147);
  EXPECT_EQ(Level(b, 75, 149), 108);  // bottom band
  EXPECT_EQ(Level(b, 75, 139), 108);
  EXPECT_EQ(Level(b, 149, 75), 108);  // right band
  EXPECT_EQ(Level(b, 139, 75), 108);
  EXPECT_EQ(Level(b, 0, 0), 163);     // lightened twice
  EXPECT_EQ(Level(b, 75, 11), 128);   // inside the bands
  EXPECT_EQ(Level(b, 75, 75), 128);
}

TEST(Buttonize, SmallAndEmptyBitmapsAndDepthZero) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{25, 4}, std::pair{0, 0}}) {
    Bitmap b = Grey(w, h, 128);
    Buttonize(b, 10, 80);  // rows and columns beyond the bitmap are skipped
    EXPECT_EQ(b.width(), w);
  }
  Bitmap b = Grey(20, 20, 128);
  const Bitmap before = b;
  Buttonize(b, 0, 80);
  EXPECT_EQ(b, before);
}

TEST(GrayScale, WeightsRoundHalvesToEven) {
  Bitmap b(4, 1, PixelFormat::k24);
  const std::uint8_t colours[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {10, 20, 30}};  // blue, green, red bytes
  for (int x = 0; x < 4; ++x)
    for (int i = 0; i < 3; ++i) b.row(0)[3 * x + i] = colours[x][i];
  GrayScale(b);
  EXPECT_EQ(Level(b, 0, 0), 76);   // red: 76.5 goes to the even 76
  EXPECT_EQ(Level(b, 1, 0), 150);  // green: 150.45
  EXPECT_EQ(Level(b, 2, 0), 28);   // blue: 28.05
  EXPECT_EQ(Level(b, 3, 0), 22);   // 9 + 11.8 + 1.1 = 21.9
}

TEST(GrayScale, ConvertsOtherDepthsFirst) {
  Bitmap b(2, 2, PixelFormat::k8);  // grey-ramp palette, white
  GrayScale(b);
  EXPECT_EQ(b.format(), PixelFormat::k24);
  EXPECT_EQ(Level(b, 1, 1), 255);
}

TEST(ButtonizeOval, RoundMarksTheOuterRingAndLeavesTheCorners) {
  Bitmap b = Grey(150, 150, 128);
  ButtonizeOval(b, 10, 80, "round");
  // The outermost ring has index 9: weight 72. Its upper-left half is lightened, its lower-right
  // half darkened; the outermost columns are not softened.
  EXPECT_EQ(Level(b, 0, 75), Lighten(128, 72));
  EXPECT_EQ(Level(b, 0, 75), 163);
  EXPECT_EQ(Level(b, 149, 75), Darken(128, 72));
  EXPECT_EQ(Level(b, 75, 0), 163);
  EXPECT_EQ(Level(b, 75, 149), 92);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{149, 0}, std::pair{0, 149}, std::pair{149, 149}})
    EXPECT_EQ(Level(b, x, y), 128) << x << "," << y;

  // Near a corner, outside every ring, only the softening acts: the result equals a run whose
  // unknown shape marks nothing.
  Bitmap marked = Pattern(150, 150), plain = Pattern(150, 150);
  ButtonizeOval(marked, 10, 80, "round");
  ButtonizeOval(plain, 10, 80, "no such shape");
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x + y < 12; ++x) EXPECT_EQ(At(marked, x, y), At(plain, x, y)) << x << "," << y;
  EXPECT_NE(At(marked, 0, 75), At(plain, 0, 75));
}

TEST(ButtonizeOval, RimmedAndDoubleRoundWeights) {
  Bitmap rimmed = Grey(150, 150, 128);
  ButtonizeOval(rimmed, 10, 80, "rimmed");
  EXPECT_EQ(Level(rimmed, 0, 75), 128);  // outer ring index 0: weight 0
  Bitmap doubled = Grey(150, 150, 128);
  ButtonizeOval(doubled, 10, 70, "doubleround");
  EXPECT_EQ(Level(doubled, 0, 75), Lighten(128, 63));  // index 9 of 10 at weight 70
  EXPECT_EQ(Level(doubled, 149, 75), Darken(128, 63));
}

TEST(ButtonizeOval, SofteningReadsAlreadySoftenedNeighbours) {
  // One dark pixel at (1,1) of white: softening (2,1) reads the new (1,1) as its left neighbour.
  Bitmap b = Grey(4, 3, 255);
  for (int i = 0; i < 3; ++i) b.row(1)[3 + i] = 0;
  ButtonizeOval(b, 0, 80, "none");
  EXPECT_EQ(Level(b, 1, 1), 255);  // (255 * 4) >> 2
  EXPECT_EQ(Level(b, 2, 1), 255);
  Bitmap c = Grey(4, 3, 255);
  for (int i = 0; i < 3; ++i) c.row(1)[9 + i] = 0;  // dark pixel at (3,1), the right edge
  ButtonizeOval(c, 0, 80, "none");
  EXPECT_EQ(Level(c, 2, 1), 191);  // (255 + 255 + 255 + 0) >> 2
  EXPECT_EQ(Level(c, 1, 1), 255);
  EXPECT_EQ(Level(c, 3, 1), 0);    // the edge column is not softened
}

TEST(ButtonizeOval, TinyPicturesDoNotFail) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{1, 30}, std::pair{5, 5}}) {
    Bitmap b = Pattern(w, h);
    ButtonizeOval(b, 10, 70, "doubleround");
    EXPECT_EQ(b.width(), w);
  }
}

// Three columns of colour A, B, A across a 6 x 3 picture: A A B B A A.
Bitmap Columns() {
  Bitmap b = Uniform(6, 3, 0, 0, 255);  // A: red
  for (int y = 0; y < 3; ++y)
    for (int x = 2; x < 4; ++x) b.row(y)[3 * x] = 255, b.row(y)[3 * x + 2] = 0;  // B: blue
  return b;
}

std::vector<std::pair<int, int>> BlackPixels(const Bitmap& b) {
  std::vector<std::pair<int, int>> out;
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x)
      if (At(b, x, y) == 0) out.push_back({x, y});
  return out;
}

TEST(TraceEdges, FirstEdgeSetsTheReferenceThenPaintsTheOtherSide) {
  Bitmap b = Columns();
  TraceEdges(b, 1);
  // (1,0)|(2,0) is the first edge: the reference becomes B and (1,0) is painted. At (3,0)|(4,0) the
  // current pixel has the reference colour, so its neighbour (4,0) is painted. The last row is
  // never a current pixel of the forward sweep.
  using P = std::vector<std::pair<int, int>>;
  EXPECT_EQ(BlackPixels(b), (P{{1, 0}, {4, 0}, {1, 1}, {4, 1}}));

  Bitmap twice = Columns();
  TraceEdges(twice, 2);
  // The backward sweep adds the bottom row's edges.
  EXPECT_EQ(BlackPixels(twice), (P{{1, 0}, {4, 0}, {1, 1}, {4, 1}, {1, 2}, {4, 2}}));
}

TEST(TraceEdges, OnePixelWideAndUniformPictures) {
  Bitmap column = Uniform(1, 3, 0, 0, 255);
  column.row(1)[0] = 255, column.row(1)[2] = 0;  // red, blue, red
  TraceEdges(column, 1);
  EXPECT_EQ(BlackPixels(column), (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}}));
  Bitmap flat = Grey(20, 20, 77);
  const Bitmap before = flat;
  TraceEdges(flat, 3);
  EXPECT_EQ(flat, before);
  // Colours within one step of the halftone cube are alike: no edge.
  Bitmap near = Grey(4, 4, 100);
  near.row(2)[6] = 110;
  TraceEdges(near, 1);
  EXPECT_TRUE(BlackPixels(near).empty());
  EXPECT_EQ(HalftoneIndex(0, 0, 255), 180);
  EXPECT_EQ(HalftoneIndex(25, 26, 255), 186);
}

TEST(Mandelbrot, MaskAndFrame) {
  Bitmap mask(150, 150, PixelFormat::k24);
  MandelbrotMask(mask, 6);
  EXPECT_EQ(At(mask, 0, 0), 0u);               // c = -2 - 1.25i escapes at once
  EXPECT_EQ(At(mask, 69, 75), 0xFFFFFFu);      // c = -0.505 + 0i stays bounded
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x) ASSERT_TRUE(At(mask, x, y) == 0 || At(mask, x, y) == 0xFFFFFF);

  const Bitmap picture = Pattern(150, 150);
  Bitmap framed = picture;
  MandelFrame(framed, 6, 0x000000);
  EXPECT_EQ(At(framed, 0, 0), 0u);
  EXPECT_EQ(At(framed, 69, 75), At(picture, 69, 75));

  Bitmap red = picture;
  MandelFrame(red, 6, 0x0000FF);  // 0x00BBGGRR: red
  EXPECT_EQ(At(red, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(red, 149, 0), 0xFF0000u);
  EXPECT_EQ(At(red, 69, 75), At(picture, 69, 75));

  // White fill is transparent too: the outer region shows the picture.
  Bitmap white = picture;
  MandelFrame(white, 6, 0xFFFFFF);
  EXPECT_EQ(At(white, 0, 0), At(picture, 0, 0));
  EXPECT_EQ(At(white, 149, 149), At(picture, 149, 149));
  // Whatever stays black was not connected to the corner.
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 150; ++x)
      if (At(white, x, y) != At(picture, x, y)) {
        ASSERT_EQ(At(white, x, y), 0u) << x << "," << y;
      }
}

// Records the rectangles the style redraws into and fills them with a marker colour.
struct Redraws {
  Bitmap* target;
  std::vector<ThumbRect> rects;
  void operator()(const ThumbRect& r) {
    rects.push_back(r);
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) target->row(y)[3 * x + 1] = 0x77;
  }
};

TEST(ApplyThumbStyle, FrameOutlinesWithAFourPixelPenAndRedrawsInset) {
  const Bitmap picture = Grey(150, 150, 50);
  Bitmap b = picture;
  Redraws redraws{&b, {}};
  ApplyThumbStyle(b, 3, 0x0000FF, std::ref(redraws));
  EXPECT_EQ(redraws.rects, (std::vector<ThumbRect>{{4, 4, 146, 146}}));
  EXPECT_EQ(At(b, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(b, 1, 75), 0xFF0000u);     // the pen's outer half is cut off at the edge
  EXPECT_EQ(At(b, 2, 75), 0xFFFFFFu);     // filled white
  EXPECT_EQ(At(b, 146, 75), 0xFFFFFFu);
  EXPECT_EQ(At(b, 147, 75), 0xFF0000u);   // the right edge: pen from 147 to 150
  EXPECT_EQ(At(b, 149, 149), 0xFF0000u);
  EXPECT_EQ(At(b, 4, 4), 0xFF77FFu);      // redrawn over the white fill
}

TEST(ApplyThumbStyle, DropHighlightLeavesAShadowOnTheRightAndBottom) {
  const Bitmap picture = Grey(150, 150, 50);
  Bitmap b = picture;
  Redraws redraws{&b, {}};
  ApplyThumbStyle(b, 0, 0x0000FF, std::ref(redraws));
  EXPECT_EQ(redraws.rects, (std::vector<ThumbRect>{{0, 0, 148, 148}}));
  const std::uint32_t red = 0xFF0000, original = 0x323232;
  struct Expect {
    int x, y;
    std::uint32_t rgb;
  };
  for (const Expect& e : {Expect{148, 75, red}, Expect{149, 75, red}, Expect{148, 2, red}, Expect{149, 2, original},
                          Expect{148, 0, original}, Expect{149, 3, original}, Expect{149, 4, red},
                          Expect{2, 148, red}, Expect{0, 148, original}, Expect{3, 149, original},
                          Expect{4, 149, red}, Expect{149, 149, red}, Expect{10, 10, 0xFF77FF}})
    EXPECT_EQ(At(b, e.x, e.y), e.rgb) << e.x << "," << e.y;
}

TEST(ApplyThumbStyle, TheOtherStylesAndPlain) {
  const Bitmap picture = Pattern(40, 30);
  for (int style : {-1, 11, 12, 200}) {
    Bitmap b = picture;
    Redraws redraws{&b, {}};
    ApplyThumbStyle(b, style, 0, std::ref(redraws));
    EXPECT_EQ(redraws.rects, (std::vector<ThumbRect>{{0, 0, 40, 30}})) << style;
  }
  struct Case {
    int style;
    std::function<void(Bitmap&)> same;
  };
  const Case cases[] = {
      {1, [](Bitmap& b) { Buttonize(b, 10, 40); }},
      {2, [](Bitmap& b) { Buttonize(b, 10, 80); }},
      {4, [](Bitmap& b) { TraceEdges(b, 1); }},
      {5, [](Bitmap& b) { MandelFrame(b, 6, 0x00FF00); }},
      {6, [](Bitmap& b) {
         for (int y = 0; y < b.height(); ++y)
           for (int i = 0; i < 3 * b.width(); ++i) b.row(y)[i] = static_cast<std::uint8_t>(255 - b.row(y)[i]);
       }},
      {7, [](Bitmap& b) { ButtonizeOval(b, 10, 80, "rimmed"); }},
      {8, [](Bitmap& b) { ButtonizeOval(b, 10, 80, "round"); }},
      {9, [](Bitmap& b) { ButtonizeOval(b, 10, 70, "doubleround"); }},
      {10, [](Bitmap& b) { GrayScale(b); }},
  };
  for (const Case& c : cases) {
    Bitmap styled = picture, expected = picture;
    Redraws redraws{&styled, {}};
    ApplyThumbStyle(styled, c.style, 0x00FF00, std::ref(redraws));
    c.same(expected);
    EXPECT_TRUE(redraws.rects.empty()) << c.style;
    EXPECT_EQ(styled, expected) << c.style;
    EXPECT_NE(styled, picture) << c.style;
  }
}

TEST(ApplyThumbStyle, TooSmallForTheInsetDrawsNothingThere) {
  Bitmap b = Grey(6, 6, 50);
  Redraws redraws{&b, {}};
  ApplyThumbStyle(b, 3, 0, std::ref(redraws));  // (4,4)-(2,2) is empty
  EXPECT_TRUE(redraws.rects.empty());
  Bitmap one = Grey(1, 1, 50);
  for (int style = 0; style < kStyleCount; ++style) ApplyThumbStyle(one, style, 0, nullptr);
  EXPECT_EQ(one.width(), 1);
}

}  // namespace
}  // namespace vistrel::thumbs
