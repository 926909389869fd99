// Vistrel - picture viewer and organiser.
// How the picture view shows a picture too large to hold whole (HugeJpegGraphic): fitted, or
// zoomed out a little, as one decode averaged to the display size; zoomed further in, as tiles
// of the visible part decoded at the smallest DCT scale that still covers the display size, kept
// in a cache with a memory budget. Decoding runs on a worker thread; until a part is ready the
// view stretches what it has over it.
#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "formats/jpeg_region.h"
#include "formats/photo/colour_transform.h"

class QPainter;

namespace vistrel {

class HugeJpegGraphic;

// Display sizes up to this many pixels are decoded whole, as one image.
inline constexpr qint64 kHugeWholeDisplayPixels = qint64{2048} * 2048;
// The side of a tile, in pixels of the scaled picture.
inline constexpr int kHugeTileSide = 512;

// The tiles of a picture shown at a display size: the DCT scale they are decoded at and the
// picture's size at that scale.
struct TileGrid {
  int eighths = 8;
  QSize scaled;
};
TileGrid TileGridFor(const JpegStreamInfo& info, QSize display);
// The range of tiles (in tile units) that covers `visible` (display pixels) and `margin` tiles
// more on every side, within the picture.
QRect TilesCovering(const TileGrid& grid, QSize display, QRect visible, int margin);
// A tile's pixels in the scaled picture (the last row and column are cut at its edge).
QRect TilePixels(const TileGrid& grid, int column, int row);
// Where those pixels are drawn on the display.
QRectF TileTarget(const TileGrid& grid, QSize display, QRect pixels);

class HugeView : public QObject {
  Q_OBJECT

 public:
  explicit HugeView(QObject* parent = nullptr);
  ~HugeView() override;

  // Paints the `visible` part (display pixels) of `graphic` shown at `display`; missing parts
  // are asked for and ready() follows.
  void paint(QPainter& painter, const HugeJpegGraphic& graphic, QSize display, QRect visible);
  // Drops everything: the picture changed or went away.
  void forget();
  // sRGB to the display's profile for every part made from now on (null: none).
  void setDisplayTransform(std::shared_ptr<const ColourTransform> display);
  // Whether everything the last paint wanted was there (tests and benchmarks wait on it).
  bool complete() const { return complete_; }

  // The bytes of decoded tiles held at most.
  static constexpr qint64 kTileBudgetBytes = qint64{96} << 20;

 signals:
  void ready();

 private:
  struct Request {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    DecodeOptions decode;
    std::shared_ptr<const ColourTransform> display;
    quint64 generation = 0;
    QSize fitted;     // a whole decode at this size, or
    int eighths = 0;  // tiles at this scale
    QRect tiles;      // in tile units
    TileGrid grid;
  };
  using TileKey = std::tuple<int, int, int>;  // eighths, column, row
  struct Tile {
    QImage image;
    quint64 used = 0;
  };
  void run();
  void ask(Request request);
  void received(quint64 generation, bool ok, std::vector<std::pair<TileKey, QImage>> tiles, QImage whole);
  void trim();
  void drawStandIn(QPainter& painter, QSize display, const QRectF& target);

  QImage fitted_;  // the last whole decode: shown fitted, and stretched under missing tiles
  std::map<TileKey, Tile> tiles_;
  qint64 tile_bytes_ = 0;
  quint64 use_clock_ = 0;
  quint64 generation_ = 1;
  bool complete_ = false;
  std::optional<std::tuple<QSize, int, QRect>> asked_;  // the request last made, not asked twice
  std::shared_ptr<const ColourTransform> display_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Request> pending_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace vistrel
