// Vistrel - picture viewer and organiser.
#include "app/huge_view.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "app/view_fit.h"
#include "app/view_scaler.h"
#include "picture/huge_picture.h"

namespace vistrel {

// Draws a large JPEG from decoded parts it caches and has one worker thread decode what is
// missing. paint() draws what is there and leaves a request with ask(); run() decodes it and posts
// the result to received(), which fills the cache and emits ready(). The mutex covers just the
// pending request and the stop flag; the cache, the counters and the generation belong to the
// object's own thread. The free functions convert between display pixels, scaled picture pixels
// and tile numbers.
TileGrid TileGridFor(const JpegStreamInfo& info, QSize display) {
  TileGrid grid;
  grid.eighths = JpegScaleCovering(info, display.width(), display.height());
  const ScaledSize s = JpegSizeAtScale(info, grid.eighths);
  grid.scaled = QSize(s.width, s.height);
  return grid;
}

// Visible display pixels are scaled to picture pixels, then divided by the tile side. With 5000
// scaled pixels over a 4000 wide display, visible columns 1000 to 1999 become 1250 to 2499, which
// are tiles 2 to 4, or 1 to 5 with a margin of 1.
QRect TilesCovering(const TileGrid& grid, QSize display, QRect visible, int margin) {
  visible &= QRect(QPoint(0, 0), display);
  if (visible.isEmpty() || display.isEmpty()) return {};
  const double sx = double(grid.scaled.width()) / display.width(), sy = double(grid.scaled.height()) / display.height();
  const int columns = (grid.scaled.width() + kHugeTileSide - 1) / kHugeTileSide;
  const int rows = (grid.scaled.height() + kHugeTileSide - 1) / kHugeTileSide;
  const int x0 = static_cast<int>(std::floor(visible.left() * sx)) / kHugeTileSide - margin;
  const int y0 = static_cast<int>(std::floor(visible.top() * sy)) / kHugeTileSide - margin;
  // QRect's right edge is inclusive, hence the + 1 before scaling; the - 1 after rounding up keeps
  // an area ending exactly at pixel 1024 from pulling in tile 2.
  const int x1 = (static_cast<int>(std::ceil((visible.right() + 1) * sx)) - 1) / kHugeTileSide + margin;
  const int y1 = (static_cast<int>(std::ceil((visible.bottom() + 1) * sy)) - 1) / kHugeTileSide + margin;
  return QRect(QPoint(std::max(0, x0), std::max(0, y0)), QPoint(std::min(columns - 1, x1), std::min(rows - 1, y1)));
}

QRect TilePixels(const TileGrid& grid, int column, int row) {
  // At a scaled width of 5000, column 9 starts at 4608 and is cut to 392 pixels.
  return QRect(column * kHugeTileSide, row * kHugeTileSide, kHugeTileSide, kHugeTileSide) &
         QRect(QPoint(0, 0), grid.scaled);
}

// The result stays fractional: rounding each tile by itself could leave gaps or overlaps between
// neighbours.
QRectF TileTarget(const TileGrid& grid, QSize display, QRect pixels) {
  const double fx = double(display.width()) / grid.scaled.width(), fy = double(display.height()) / grid.scaled.height();
  return QRectF(pixels.x() * fx, pixels.y() * fy, pixels.width() * fx, pixels.height() * fy);
}

namespace {

// One tile's pixels out of a decoded region (24-bit) as a 32-bit image.
QImage TileImage(const Bitmap& region, QRect within) {
  // Each pixel grows from three bytes to four: the colour bytes keep their order and the fourth is
  // 255, as Format_RGB32 expects.
  QImage image(within.size(), QImage::Format_RGB32);
  for (int y = 0; y < within.height(); ++y) {
    const std::uint8_t* src = region.row(within.y() + y) + 3 * within.x();
    auto* dst = reinterpret_cast<std::uint8_t*>(image.scanLine(y));
    for (int x = 0; x < within.width(); ++x) {
      dst[4 * x] = src[3 * x];
      dst[4 * x + 1] = src[3 * x + 1];
      dst[4 * x + 2] = src[3 * x + 2];
      dst[4 * x + 3] = 255;
    }
  }
  return image;
}

}  // namespace

// The thread starts in the constructor body, when every member that run() uses already exists.
HugeView::HugeView(QObject* parent) : QObject(parent) { worker_ = std::thread([this] { run(); }); }

// The flag is set under the mutex so the worker cannot miss it between its check and its wait. A
// decode already running is finished before join() returns.
HugeView::~HugeView() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

// Raising the generation makes received() drop a decode still under way, and clearing asked_ lets
// the next paint make the same request again.
void HugeView::forget() {
  ++generation_;
  fitted_ = QImage();
  tiles_.clear();
  tile_bytes_ = 0;
  asked_.reset();
  complete_ = false;
  const std::lock_guard lock(mutex_);
  pending_.reset();
}

void HugeView::setDisplayTransform(std::shared_ptr<const ColourTransform> display) {
  // Cached parts already carry the old transform's colours, so they must go before the new one is
  // stored.
  forget();
  display_ = std::move(display);
}

// The overview may have any size, so the target is scaled into its pixels to pick the matching
// piece. Nothing is drawn until a first overview exists.
void HugeView::drawStandIn(QPainter& painter, QSize display, const QRectF& target) {
  if (fitted_.isNull()) return;
  const double fx = double(fitted_.width()) / display.width(), fy = double(fitted_.height()) / display.height();
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, fitted_, QRectF(target.x() * fx, target.y() * fy, target.width() * fx, target.height() * fy));
  painter.restore();
}

void HugeView::paint(QPainter& painter, const HugeJpegGraphic& graphic, QSize display, QRect visible) {
  Request request;
  request.bytes = graphic.bytes();
  request.decode = graphic.decodeOptions();
  request.display = display_;
  if (qint64{display.width()} * display.height() <= kHugeWholeDisplayPixels) {
    // An overview of another size, as after a zoom step, is merely stretched until one of exactly
    // this size arrives.
    complete_ = fitted_.size() == display;
    if (complete_) {
      painter.drawImage(visible.topLeft(), fitted_, visible);
      return;
    }
    drawStandIn(painter, display, QRectF(QPoint(0, 0), display));
    request.fitted = display;
    ask(std::move(request));
    return;
  }
  const TileGrid grid = TileGridFor(graphic.info(), display);
  // When the scaled picture has the display's size, tiles are drawn pixel for pixel without
  // smoothing.
  const bool exact = grid.scaled == display;
  const QRect shown = TilesCovering(grid, display, visible, 0);
  bool missing = false;
  for (int row = shown.top(); row <= shown.bottom(); ++row)
    for (int column = shown.left(); column <= shown.right(); ++column) {
      const QRect pixels = TilePixels(grid, column, row);
      const QRectF target = TileTarget(grid, display, pixels);
      const auto found = tiles_.find({grid.eighths, column, row});
      if (found == tiles_.end()) {
        drawStandIn(painter, display, target);
        missing = true;
        continue;
      }
      // Stamping each tile drawn keeps the visible ones the last that trim() would evict.
      found->second.used = ++use_clock_;
      if (exact) {
        painter.drawImage(pixels.topLeft(), found->second.image);
      } else {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, found->second.image);
        painter.restore();
      }
    }
  complete_ = !missing;
  // The tiles around the visible ones are decoded with them, so that panning finds them ready.
  const QRect wanted = TilesCovering(grid, display, visible, 1);
  // The missing tiles are joined into one bounding rectangle, so cached tiles inside it are
  // decoded again: with just (2,3) and (4,5) missing, all nine from (2,3) to (4,5) are asked for.
  QRect absent;
  for (int row = wanted.top(); row <= wanted.bottom(); ++row)
    for (int column = wanted.left(); column <= wanted.right(); ++column)
      if (!tiles_.contains({grid.eighths, column, row})) absent |= QRect(column, row, 1, 1);
  if (absent.isEmpty() && !fitted_.isNull()) return;
  // Without an overview yet, a small one comes first, to stand in for tiles not yet decoded.
  if (fitted_.isNull()) request.fitted = FitSize(graphic.width(), graphic.height(), 1024, 1024);
  request.eighths = grid.eighths;
  request.tiles = absent;
  request.grid = grid;
  ask(std::move(request));
}

void HugeView::ask(Request request) {
  // The key names sizes and tiles but not the picture or its colours, so forget() has to come
  // between two pictures; otherwise a matching request would be taken as already made.
  const auto key = std::make_tuple(request.fitted, request.eighths, request.tiles);
  if (asked_ == key) return;  // already on its way
  asked_ = key;
  request.generation = generation_;
  {
    const std::lock_guard lock(mutex_);
    pending_ = std::move(request);  // a newer request replaces one not started yet
  }
  wake_.notify_all();
}

void HugeView::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || pending_; });
    if (stopping_) return;
    const Request request = std::move(*pending_);
    pending_.reset();
    // Decoding runs unlocked, so ask() can leave a newer request meanwhile without holding up
    // painting.
    lock.unlock();
    QImage whole;
    std::vector<std::pair<TileKey, QImage>> tiles;
    bool ok = true;
    try {
      if (!request.fitted.isEmpty()) {
        whole = ImageOwningBitmap(
            DecodeJpegFitted(*request.bytes, request.fitted.width(), request.fitted.height(), request.decode));
        ConvertToDisplay(request.display.get(), whole);
      }
      if (request.eighths > 0 && !request.tiles.isEmpty()) {
        const QRect first = TilePixels(request.grid, request.tiles.left(), request.tiles.top());
        const QRect last = TilePixels(request.grid, request.tiles.right(), request.tiles.bottom());
        // The corner tiles span the whole range, so a single region decode serves every tile in
        // it.
        const QRect area = first | last;
        const Bitmap region = DecodeJpegRegion(*request.bytes, request.eighths,
                                               {area.x(), area.y(), area.width(), area.height()}, request.decode);
        for (int row = request.tiles.top(); row <= request.tiles.bottom(); ++row)
          for (int column = request.tiles.left(); column <= request.tiles.right(); ++column) {
            // Tile positions count from the picture's corner, the region's from its own: with the
            // area starting at 1024, column 3 moves from 1536 to 512.
            QImage tile = TileImage(region, TilePixels(request.grid, column, row).translated(-area.topLeft()));
            ConvertToDisplay(request.display.get(), tile);
            tiles.emplace_back(TileKey{request.eighths, column, row}, std::move(tile));
          }
      }
    } catch (const std::exception&) {
      ok = false;  // damaged data: the parts stay missing, and the same request is not made again
    }
    // The queued call runs received() on the object's own thread, which is why the cache needs no
    // lock.
    QMetaObject::invokeMethod(
        this,
        [this, generation = request.generation, ok, tiles = std::move(tiles), whole]() mutable {
          received(generation, ok, std::move(tiles), std::move(whole));
        },
        Qt::QueuedConnection);
    lock.lock();
  }
}

void HugeView::received(quint64 generation, bool ok, std::vector<std::pair<TileKey, QImage>> tiles, QImage whole) {
  if (generation != generation_ || !ok) return;
  if (!whole.isNull()) fitted_ = std::move(whole);
  for (auto& [key, image] : tiles) {
    auto& slot = tiles_[key];
    // A new slot holds a null image of zero bytes; for a tile decoded again, the old size is taken
    // off so the total stays right.
    tile_bytes_ += image.sizeInBytes() - slot.image.sizeInBytes();
    slot = {std::move(image), ++use_clock_};
  }
  trim();
  // Cleared before ready(), so that a repaint it triggers can ask for tiles that trim() has just
  // evicted.
  asked_.reset();
  emit ready();
}

// Evicts the least recently used tiles first. A full tile takes 512 x 512 x 4 bytes, 1 MiB, so the
// budget holds 96 of them.
void HugeView::trim() {
  while (tile_bytes_ > kTileBudgetBytes && !tiles_.empty()) {
    auto oldest = std::min_element(tiles_.begin(), tiles_.end(),
                                   [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    tile_bytes_ -= oldest->second.image.sizeInBytes();
    tiles_.erase(oldest);
  }
}

}  // namespace vistrel
