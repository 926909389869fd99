// Vistrel - picture viewer and organiser.
// Raster operations of the metafile device context.
#include <cmath>

#include "picture/metafile/gdi_canvas.h"

namespace vistrel::gdi {

namespace {

// Ternary raster operations that metafiles use.
constexpr std::uint32_t kSrcCopy = 0x00CC0020;
// Bits 16 to 23 of each code are a truth table over pattern 0xF0, source 0xCC and destination
// 0xAA, so source OR destination gives 0xCC | 0xAA = 0xEE. The table tells which Qt mode in
// drawImage matches a code.
constexpr std::uint32_t kSrcPaint = 0x00EE0086;
constexpr std::uint32_t kSrcAnd = 0x008800C6;
constexpr std::uint32_t kSrcInvert = 0x00660046;
constexpr std::uint32_t kSrcErase = 0x00440328;
constexpr std::uint32_t kNotSrcCopy = 0x00330008;
constexpr std::uint32_t kNotSrcErase = 0x001100A6;
constexpr std::uint32_t kMergePaint = 0x00BB0226;
constexpr std::uint32_t kBlackness = 0x00000042;
constexpr std::uint32_t kWhiteness = 0x00FF0062;
constexpr std::uint32_t kDstInvert = 0x00550009;
constexpr std::uint32_t kPatInvert = 0x005A0049;
constexpr std::uint32_t kPatCopy = 0x00F00021;
constexpr std::uint32_t kNoOp = 0x00AA0029;

}  // namespace

// Draws nothing while a path is being recorded. Codes that need no source pixels go to patternBlt;
// the others become a Qt composition mode applied to the scaled image.
void GdiCanvas::drawImage(const QRectF& dest, const QImage& source_image, const QRectF& source, std::uint32_t rop) {
  if (path_open_ || source_image.isNull() || dest.width() == 0 || dest.height() == 0) return;
  if (rop == kNoOp) return;
  if (rop == kBlackness || rop == kWhiteness || rop == kDstInvert || rop == kPatCopy || rop == kPatInvert) {
    patternBlt(dest, rop);
    return;
  }
  QImage image = source_image;
  // Source-over also serves the plain copy: opaque pixels replace the target, while pixels with
  // alpha blend into it.
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  switch (rop) {
    case kSrcPaint: mode = QPainter::RasterOp_SourceOrDestination; break;
    case kSrcAnd: mode = QPainter::RasterOp_SourceAndDestination; break;
    case kSrcInvert: mode = QPainter::RasterOp_SourceXorDestination; break;
    case kSrcErase: mode = QPainter::RasterOp_SourceAndNotDestination; break;
    case kNotSrcCopy: mode = QPainter::RasterOp_NotSource; break;
    case kNotSrcErase: mode = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case kMergePaint: mode = QPainter::RasterOp_NotSourceOrDestination; break;
    default: break;  // SRCCOPY and the rest copy the source
  }
  // The clip is kept in device units and Qt reads a clip path through the transform in force, so
  // this transform must come before setClipPath. Later transform changes leave the clip where it
  // is.
  painter_.setTransform(device_to_target_);
  if (state_.clipped) painter_.setClipPath(state_.clip);
  else painter_.setClipping(false);
  painter_.setCompositionMode(mode);

  // Qt applies the left factor first: logical to device, then device to target.
  const QTransform full = logicalToDevice() * device_to_target_;
  QRectF src = source.intersected(QRectF(image.rect()));
  if (src.isEmpty()) return;
  // Qt orders transform types by complexity, so this admits identity, translation and scaling,
  // including negative scales, but no rotation or shear.
  if (full.type() <= QTransform::TxScale) {
    // Axis-aligned: snap the destination to whole pixels so that an image recorded at its own
    // size comes back pixel for pixel.
    const QPointF a = full.map(dest.topLeft());
    const QPointF b = full.map(dest.bottomRight());
    // The corners swap when either the axis or the extent of dest is negative; if both are, the
    // two flips cancel and no mirroring is needed.
    const bool mirror_x = b.x() < a.x();
    const bool mirror_y = b.y() < a.y();
    if (mirror_x || mirror_y) {
      image = image.copy(src.toAlignedRect()).mirrored(mirror_x, mirror_y);
      src = QRectF(image.rect());
    }
    const QRectF area(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                      QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
    // A QRect's bottom-right corner is inclusive, hence the minus one: edges 10.4 and 20.6 round
    // to 10 and 21, giving columns 10 to 20, 11 pixels wide.
    const QRect snapped(QPoint(static_cast<int>(std::lround(area.left())), static_cast<int>(std::lround(area.top()))),
                        QPoint(static_cast<int>(std::lround(area.right())) - 1,
                               static_cast<int>(std::lround(area.bottom())) - 1));
    if (snapped.isEmpty()) return;
    // The snapped rectangle is already in target pixels, so mapping it again would misplace it.
    painter_.setTransform(QTransform());
    painter_.drawImage(QRectF(snapped), image, src);
  } else {
    painter_.setTransform(full);
    painter_.drawImage(dest.normalized(), image, src);
  }
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Sets the clip under the device transform first, then switches to the logical one for the fill,
// because the clip and dest are in different units.
void GdiCanvas::patternBlt(const QRectF& dest, std::uint32_t rop) {
  if (path_open_) return;
  painter_.setTransform(device_to_target_);
  if (state_.clipped) painter_.setClipPath(state_.clip);
  else painter_.setClipping(false);
  painter_.setTransform(logicalToDevice() * device_to_target_);
  const QRectF r = dest.normalized();
  switch (rop) {
    case kBlackness: painter_.fillRect(r, Qt::black); break;
    case kWhiteness: painter_.fillRect(r, Qt::white); break;
    // This mode inverts what is already there and ignores the fill colour, so black is only a
    // placeholder.
    case kDstInvert:
      painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
      painter_.fillRect(r, Qt::black);
      break;
    case kPatInvert:
      painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter_.fillRect(r, currentBrush());
      break;
    case kNoOp: break;
    default: painter_.fillRect(r, currentBrush()); break;  // PATCOPY and the rest paint the brush
  }
  // The composition mode stays on the painter, so without this reset later drawing would also be
  // inverted or XORed.
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace vistrel::gdi
