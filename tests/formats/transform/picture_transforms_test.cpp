// Vistrel - picture viewer and organiser.
// The Image menu's commands on pictures of each kind.
#include <gtest/gtest.h>

#include <QPainter>

#include "formats/gif.h"
#include "picture/gif_graphic.h"
#include "picture/network_graphic.h"
#include "picture/picture.h"
#include "picture/picture_transforms.h"
#include "picture/raster_graphic.h"
#include "util/error.h"

namespace vistrel {
namespace {

// Applies the rotate, flip, invert and resize-source commands to pictures built in memory, then
// checks the resulting graphic kind and where known pixels end up. The test pattern encodes the
// column in blue and the row in green, so one pixel shows which way a picture was turned. Rotation
// puts the pixels back into a graphic of the picture's kind where that kind accepts them, while
// flipping and inverting leave a plain bitmap. A small drawing class stands in for kinds that have
// no pixels of their own.
Bitmap Pattern(int w, int h) {
  Bitmap b(w, h, PixelFormat::k24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(40 * x);
      p[1] = static_cast<std::uint8_t>(60 * y);
      p[2] = 200;
    }
  return b;
}

// The picture owns the new graphic. The bytes need not be a valid file, since the tests only look
// at whether they are kept.
Picture Holding(GraphicKind kind, Bitmap bitmap, std::vector<std::uint8_t> bytes = {}) {
  Picture p;
  p.setGraphic(std::make_unique<RasterGraphic>(kind, std::move(bitmap), std::move(bytes)));
  return p;
}

// Reports whatever kind it is given but can only be painted, so a command that wants pixels has to
// draw it first or refuse.
class DrawingGraphic : public Graphic {
 public:
  explicit DrawingGraphic(GraphicKind kind) : kind_(kind) {}
  GraphicKind kind() const override { return kind_; }
  int width() const override { return 8; }
  int height() const override { return 6; }
  void draw(QPainter& painter, const QRectF& target) const override { painter.fillRect(target, Qt::blue); }
  std::unique_ptr<Graphic> clone() const override { return std::make_unique<DrawingGraphic>(kind_); }

 private:
  GraphicKind kind_;
};

TEST(RotatePicture, RasterKindsKeepTheirKind) {
  for (GraphicKind kind : {GraphicKind::Bitmap, GraphicKind::Jpeg, GraphicKind::Dib, GraphicKind::Wbmp}) {
    Picture p = Holding(kind, Pattern(6, 4), {1, 2, 3});
    RotatePicture(p, 90);
    ASSERT_EQ(p.graphic()->kind(), kind);
    EXPECT_EQ(p.width(), 4);
    EXPECT_EQ(p.height(), 6);
    // A clockwise quarter turn brings the bottom-left pixel, (0, 3) of the 6 x 4 pattern, to the
    // top left.
    EXPECT_EQ(p.graphic()->bitmap()->pixelRgb(0, 0), Pattern(6, 4).pixelRgb(0, 3));
    // A JPEG forgets the bytes it was read from, so saving encodes the turned pixels.
    EXPECT_TRUE(static_cast<const RasterGraphic*>(p.graphic())->sourceBytes().empty());
  }
}

TEST(RotatePicture, NetworkGraphicTakesThePixels) {
  std::vector<MngFrame> frames;
  // Two frames go in so that the count of 1 below shows the animation was replaced by a still
  // picture.
  frames.push_back({Pattern(6, 4), 0});
  frames.push_back({Pattern(6, 4), 100});
  Picture p;
  p.setGraphic(std::make_unique<NetworkGraphic>(std::move(frames)));
  RotatePicture(p, 270);
  EXPECT_EQ(p.graphic()->kind(), GraphicKind::Png);
  EXPECT_EQ(p.graphic()->frameCount(), 1);
  EXPECT_EQ(p.width(), 4);
  // Three quarter turns clockwise bring the top-right pixel, (5, 0), to the top left.
  EXPECT_EQ(p.graphic()->bitmap()->pixelRgb(0, 0), Pattern(6, 4).pixelRgb(5, 0));
}

TEST(RotatePicture, KindsThatCannotTakeABitmapFailAndStayUnchanged) {
  struct Case {
    GraphicKind kind;
    const char* message;
  };
  for (const Case& c : {Case{GraphicKind::Dxf, "TDxf.Assign can only assign from other TDxf's"},
                        Case{GraphicKind::Metafile, "Cannot assign a bitmap to a metafile"},
                        Case{GraphicKind::Icon, "Cannot assign a bitmap to a icon"}}) {
    Picture p;
    p.setGraphic(std::make_unique<DrawingGraphic>(c.kind));
    const Graphic* before = p.graphic();
    try {
      RotatePicture(p, 90);
      // Reached only if nothing was thrown; it records the failure and leaves the test.
      FAIL() << c.message;
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // Compares pointers: the picture must still hold the very same object, not an equal copy.
    EXPECT_EQ(p.graphic(), before);
  }
  Picture targa = Holding(GraphicKind::Targa, Pattern(6, 4));
  EXPECT_THROW(RotatePicture(targa, 180), Error);
  EXPECT_EQ(*targa.graphic()->bitmap(), Pattern(6, 4));
}

TEST(PictureCommands, GifRotateReducesColoursButFlipKeepsThem) {
  // An 8-bit picture whose palette colour is not one of the 216 GIF colours.
  Bitmap indexed(4, 2, PixelFormat::k8);
  indexed.palette()[0] = {200, 100, 10, 0};  // blue, green, red
  std::fill_n(indexed.row(0), 4, 0);
  std::fill_n(indexed.row(1), 4, 0);
  Picture gif;
  gif.setGraphic(std::make_unique<GifGraphic>(GifFromBitmap(indexed)));
  // Copied before the rotation, so both commands start from the same GIF.
  Picture flipped = gif;

  RotatePicture(gif, 180);
  EXPECT_EQ(gif.graphic()->kind(), GraphicKind::Gif);
  // Red 10, green 100, blue 200 go to levels (v + 3) / 51 = 0, 2, 3: red 0, green 102, blue 153.
  EXPECT_EQ(StillBitmap(*gif.graphic()).pixelRgb(0, 0) & 0xFFFFFF, 0x006699u);

  FlipPicture(flipped, FlipDirection::Horizontal);
  EXPECT_EQ(flipped.graphic()->kind(), GraphicKind::Bitmap);
  // The exact palette colour survives (red 10, green 100, blue 200), because the result is a
  // bitmap and is not reduced to GIF colours again.
  EXPECT_EQ(flipped.graphic()->bitmap()->pixelRgb(0, 0), 0x0A64C8u);
}

TEST(PictureCommands, FlipAndInvertLeaveABitmap) {
  Picture p = Holding(GraphicKind::Jpeg, Pattern(5, 3), {9});
  FlipPicture(p, FlipDirection::Vertical);
  EXPECT_EQ(p.graphic()->kind(), GraphicKind::Bitmap);
  // With three rows, row 0 now shows what was row 2.
  EXPECT_EQ(p.graphic()->bitmap()->pixelRgb(1, 0), Pattern(5, 3).pixelRgb(1, 2));

  Picture q = Holding(GraphicKind::Png, Pattern(5, 3));
  InvertPicture(q);
  EXPECT_EQ(q.graphic()->kind(), GraphicKind::Bitmap);
  // The exclusive or turns each channel v into 255 - v: 0xC80000 becomes 0x37FFFF. Doing it twice
  // restores the picture, as checked next.
  EXPECT_EQ(q.graphic()->bitmap()->pixelRgb(0, 0), 0xFFFFFFu ^ Pattern(5, 3).pixelRgb(0, 0));
  InvertPicture(q);
  EXPECT_EQ(*q.graphic()->bitmap(), Pattern(5, 3));

  Picture drawing;
  drawing.setGraphic(std::make_unique<DrawingGraphic>(GraphicKind::Metafile));
  // Works on a metafile, which rotation refuses, because the painted pixels stay a bitmap and are
  // not assigned back.
  InvertPicture(drawing);
  EXPECT_EQ(drawing.graphic()->bitmap()->pixelRgb(0, 0), 0xFFFF00u);  // blue inverted
}

TEST(PictureCommands, EmptyPictureStaysEmpty) {
  Picture p;
  // With no graphic the three commands do nothing and do not throw, but a resize needs pixels and
  // so raises an error.
  FlipPicture(p, FlipDirection::Horizontal);
  RotatePicture(p, 90);
  InvertPicture(p);
  EXPECT_FALSE(p.hasGraphic());
  EXPECT_THROW(PictureToResizeSource(p), Error);
}

TEST(PictureToResizeSource, RasterKindsGive24BitPixels) {
  Picture grey = Holding(GraphicKind::Bitmap, Bitmap(3, 2, PixelFormat::k8));
  const Bitmap source = PictureToResizeSource(grey);
  EXPECT_EQ(source.format(), PixelFormat::k24);
  EXPECT_EQ(source.width(), 3);
  Picture drawing;
  drawing.setGraphic(std::make_unique<DrawingGraphic>(GraphicKind::Dxf));
  try {
    // Unlike inverting, this does not paint a DXF drawing into pixels; it reports the failed
    // assignment.
    PictureToResizeSource(drawing);
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a DXF drawing to a bitmap");
  }
}

}  // namespace
}  // namespace vistrel
