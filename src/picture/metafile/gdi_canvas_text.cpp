// Vistrel - picture viewer and organiser.
// Text output of the metafile device context.
#include <QFontMetricsF>
#include <cmath>

#include "picture/metafile/gdi_canvas.h"

namespace vistrel::gdi {

namespace {

constexpr std::uint32_t kEtoOpaque = 0x2;
constexpr std::uint32_t kEtoClipped = 0x4;

// The longest text drawn from one record; longer strings are cut, not refused.
constexpr qsizetype kMaxTextLength = 8192;

// The height is capped at 4096 before rounding, which keeps the conversion to int in range, and
// raised to at least 1 because Qt rejects a pixel size of zero. A weight of 0 means unspecified
// and becomes 400.
QFont MakeFont(const Font& f, double pixel_height) {
  QFont font(f.face.isEmpty() ? QStringLiteral("Sans Serif") : f.face);
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(pixel_height, 4096.0)))));
  font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  font.setStrikeOut(f.strikeout);
  return font;
}

}  // namespace

// Measures the text in target pixels, derives an offset from the alignment bits, moves the current
// position if asked, then paints background and glyphs in a frame placed and rotated at the
// reference point.
void GdiCanvas::textOut(QPointF reference, const QString& raw_text, const std::vector<double>& advances,
                        std::uint32_t options, const std::optional<QRectF>& rect) {
  const QString text = raw_text.left(kMaxTextLength);
  const QTransform to_device = logicalToDevice();
  const bool update_cp = (state_.text_align & kTaUpdateCp) != 0;
  const QPointF origin_logical = update_cp ? state_.position : reference;

  // Text is laid out in target pixels, upright, whatever direction the mapping gives the axes.
  const QTransform full = to_device * device_to_target_;
  // Lengths of one logical x and y unit in target pixels; hypot keeps them right under rotation
  // and drops the sign of mirrored axes.
  const double sx = std::hypot(full.m11(), full.m12());
  const double sy = std::hypot(full.m21(), full.m22());
  double height = std::fabs(state_.font.height) * sy;
  // A zero height asks for a default: 12 device pixels, scaled by the mean target scale. With a
  // scale of 2 both ways the determinant is 4, giving 24.
  if (height == 0) height = 12 * std::sqrt(std::fabs(device_to_target_.determinant()));
  QFont font = MakeFont(state_.font, height);
  if (state_.font.height > 0) {
    // A positive height is the cell height (ascent plus descent), not the character height.
    const QFontMetricsF m(font);
    // Shrinks the font by the ratio of wanted to measured cell height: for 20 wanted and 25
    // measured, 20 * 20 / 25 = 16.
    if (m.height() > 0) font = MakeFont(state_.font, height * height / m.height());
  }
  const QFontMetricsF metrics(font);

  std::vector<double> x_offsets;
  double width = 0;
  if (!advances.empty()) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      x_offsets.push_back(width);
      // Characters beyond the end of the advances add no width.
      width += static_cast<std::size_t>(i) < advances.size() ? advances[static_cast<std::size_t>(i)] * sx : 0;
    }
  } else {
    width = metrics.horizontalAdvance(text);
  }

  double dx = 0, dy = 0;
  // The alignment values share bits, so the whole field is masked and compared: centre (6)
  // contains the right bit (2), and baseline (24) contains the bottom bit (8).
  const std::uint32_t h = state_.text_align & kTaCenter;
  if (h == kTaCenter) dx = -width / 2;
  else if (h == kTaRight) dx = -width;
  const std::uint32_t v = state_.text_align & kTaBaseline;
  if (v == kTaBaseline) dy = 0;
  else if (v == kTaBottom) dy = -metrics.descent();
  else dy = metrics.ascent();

  // Done before the early return below, so the position is updated whether or not anything is
  // painted. Width goes back to logical units: 60 pixels at scale 2 move it by 30, leftwards for
  // right-aligned text and not at all for centred text.
  if (update_cp && sx > 0) {
    const double logical_width = width / sx * (full.m11() < 0 ? -1 : 1);
    const double sign = h == kTaRight ? -1 : h == kTaCenter ? 0 : 1;
    state_.position = origin_logical + QPointF(sign * logical_width, 0);
  }
  // Empty text can still have an opaque rectangle to fill.
  if (text.isEmpty() && !(options & kEtoOpaque)) return;
  if (!preparePainter(device_to_target_)) return;

  if (rect && (options & kEtoOpaque)) painter_.fillRect(to_device.mapRect(rect->normalized()), state_.bk_color);
  if (rect && (options & kEtoClipped)) {
    QPainterPath clip;
    clip.addRect(full.mapRect(rect->normalized()));
    // The clip rectangle is already in target pixels, hence the identity transform. It narrows an
    // existing clip instead of replacing it.
    painter_.setTransform(QTransform());
    painter_.setClipPath(clip, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  }

  const QPointF anchor = full.map(origin_logical);
  QTransform placement;
  placement.translate(anchor.x(), anchor.y());
  // Qt turns clockwise for positive angles with y pointing down, so the sign flips: an escapement
  // of 900 becomes -90 and the text runs upwards.
  placement.rotate(-static_cast<double>(state_.font.escapement) / 10.0);
  painter_.setTransform(placement);
  painter_.setFont(font);
  if (state_.bk_mode == kOpaque && !text.isEmpty())
    painter_.fillRect(QRectF(dx, dy - metrics.ascent(), width, metrics.height()), state_.bk_color);
  painter_.setPen(state_.text_color);
  if (x_offsets.empty()) {
    painter_.drawText(QPointF(dx, dy), text);
  } else {
    for (qsizetype i = 0; i < text.size(); ++i)
      painter_.drawText(QPointF(dx + x_offsets[static_cast<std::size_t>(i)], dy), QString(text[i]));
  }
}

}  // namespace vistrel::gdi
