// Vistrel - picture viewer and organiser.
// ButtonizeOval: ellipse rings marked in a mask, lightened or darkened by ring, then softened.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/thumbs/thumb_effects.h"

namespace vistrel::thumbs {

namespace {

enum class MarkKind : std::uint8_t { None = 0, Darken = 1, Lighten = 2 };

struct Mark {
  MarkKind kind = MarkKind::None;
  int index = 0;  // intensity index: the weight is index / depth x weight
};

struct Span {
  int first = 0;
  int last = -1;  // empty when last < first
  bool contains(int x) const { return x >= first && x <= last; }
};

// The pixels whose centres lie inside the ellipse inscribed in `rect`, row y. Coordinates are
// doubled so that pixel centres (x + 0.5) and the rectangle's edges are whole numbers.
Span EllipseRow(const ThumbRect& rect, int y) {
  const int w2 = rect.right - rect.left, h2 = rect.bottom - rect.top;
  if (w2 <= 0 || h2 <= 0 || y < rect.top || y >= rect.bottom) return {};
  const long long cx2 = static_cast<long long>(rect.left) + rect.right;
  const long long cy2 = static_cast<long long>(rect.top) + rect.bottom;
  const long double dy = static_cast<long double>(2LL * y + 1 - cy2) / h2;
  if (dy < -1 || dy > 1) return {};
  const long double half = w2 * std::sqrt(1.0L - dy * dy);
  Span s;
  s.first = static_cast<int>(std::ceil((static_cast<long double>(cx2) - half - 1) / 2));
  s.last = static_cast<int>(std::floor((static_cast<long double>(cx2) + half - 1) / 2));
  s.first = std::max(s.first, rect.left);
  s.last = std::min(s.last, rect.right - 1);
  return s;
}

// Visits the one-pixel outline of the ellipse inscribed in `rect`: the inside pixels with a
// 4-neighbour outside.
template <typename Visit>
void EllipseOutline(const ThumbRect& rect, Visit&& visit) {
  for (int y = rect.top; y < rect.bottom; ++y) {
    const Span row = EllipseRow(rect, y);
    if (row.last < row.first) continue;
    const Span above = EllipseRow(rect, y - 1), below = EllipseRow(rect, y + 1);
    // Pixels of the row that are inside both neighbouring rows too; only the row's ends lie on
    // the outline there.
    const int inner_first = std::max({above.first, below.first, row.first + 1});
    const int inner_last = std::min({above.last, below.last, row.last - 1});
    if (inner_first > inner_last) {
      for (int x = row.first; x <= row.last; ++x) visit(x, y);
      continue;
    }
    for (int x = row.first; x < inner_first; ++x) visit(x, y);
    for (int x = inner_last + 1; x <= row.last; ++x) visit(x, y);
  }
}

}  // namespace

void ButtonizeOval(Bitmap& bitmap, std::uint8_t depth, int weight, const std::string& shape) {
  if (bitmap.format() != PixelFormat::k24) bitmap = bitmap.toRgb24();
  const int w = bitmap.width(), h = bitmap.height(), d = depth;
  if (w == 0 || h == 0) return;
  std::vector<Mark> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));

  // The lower-right half of each ellipse is the side of the line from (0, H) to (W, 0) that holds
  // the corner (W, H); a pixel on that line belongs to both halves, and the upper-left half,
  // drawn second, wins there, as a later arc overwrites an earlier one.
  const long long wh2 = 2LL * w * h;
  auto ring = [&](int inset, Mark lower_right, Mark upper_left) {
    const ThumbRect rect{inset, inset, w - inset, h - inset};
    EllipseOutline(rect, [&](int x, int y) {
      const long long side = (2LL * x + 1) * h + (2LL * y + 1) * w - wh2;
      mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          side > 0 ? lower_right : upper_left;
    });
  };
  if (shape == "rimmed") {
    for (int i = 0; i < d; ++i) ring(i, {MarkKind::Lighten, i}, {MarkKind::Darken, i});
  } else if (shape == "round" || shape == "doubleround") {
    for (int i = 0; i < d; ++i) ring(i, {MarkKind::Darken, d - 1 - i}, {MarkKind::Lighten, d - 1 - i});
    if (shape == "doubleround")
      for (int c = d; c < 2 * d; ++c) ring(c, {MarkKind::Lighten, c}, {MarkKind::Darken, c});
  }

  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = bitmap.row(y);
    const Mark* m = mask.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    for (int x = 0; x < w; ++x, p += 3, ++m) {
      if (m->kind == MarkKind::None) continue;
      const int k = static_cast<int>(static_cast<long double>(m->index) / d * weight);
      for (int i = 0; i < 3; ++i) p[i] = m->kind == MarkKind::Lighten ? Lighten(p[i], k) : Darken(p[i], k);
    }
  }

  // Softening in place, top to bottom and left to right: the pixel above and the one to the left
  // have already been softened when a pixel is computed.
  for (int y = 1; y <= h - 2; ++y) {
    const std::uint8_t* up = bitmap.row(y - 1);
    std::uint8_t* row = bitmap.row(y);
    const std::uint8_t* down = bitmap.row(y + 1);
    for (int x = 1; x <= w - 2; ++x) {
      for (int i = 0; i < 3; ++i) {
        const std::size_t at = 3 * static_cast<std::size_t>(x) + static_cast<std::size_t>(i);
        row[at] = static_cast<std::uint8_t>((up[at] + down[at] + row[at - 3] + row[at + 3]) >> 2);
      }
    }
  }
}

}  // namespace vistrel::thumbs
