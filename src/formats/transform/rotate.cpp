// Vistrel - picture viewer and organiser.
#include "formats/transform/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "formats/transform/transform_messages.h"
#include "util/error.h"

namespace vistrel {

namespace {

std::int64_t RoundEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

// The canvas of the rotated picture and where the source's centre lands on it.
struct RotationFrame {
  double s = 0;
  double c = 0;
  int width = 0;
  int height = 0;
  std::int64_t offset_x = 0;  // l: (W' - W) / 2
  std::int64_t offset_y = 0;  // m: (H' - H) / 2
};

RotationFrame FrameFor(const Bitmap& source, double angle) {
  RotationFrame f;
  const double theta = -angle * std::numbers::pi / 180.0;
  f.s = std::sin(theta);
  f.c = std::cos(theta);
  const std::int64_t w = source.width();
  const std::int64_t h = source.height();
  const std::int64_t corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  std::int64_t min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (int i = 0; i < 4; ++i) {
    const double a2 = static_cast<double>(2 * corners[i][0] + 1);
    const double b2 = static_cast<double>(2 * corners[i][1] + 1);
    // Integer division truncates towards zero, as the halving of the mapping requires.
    const std::int64_t x = (RoundEven(a2 * f.c - b2 * f.s) - 1) / 2;
    const std::int64_t y = (RoundEven(a2 * f.s + b2 * f.c) - 1) / 2;
    if (i == 0 || x < min_x) min_x = x;
    if (i == 0 || x > max_x) max_x = x;
    if (i == 0 || y < min_y) min_y = y;
    if (i == 0 || y > max_y) max_y = y;
  }
  const std::int64_t dw = max_x - min_x;
  const std::int64_t dh = max_y - min_y;
  if (dw <= 0 || dh <= 0) throw Error(ErrorCode::InvalidArgument, msg::kBadDimension);
  if (dw > INT32_MAX || dh > INT32_MAX) throw Error(ErrorCode::TooLarge, "Image dimensions are too large");
  f.width = static_cast<int>(dw);
  f.height = static_cast<int>(dh);
  f.offset_x = (dw - w) / 2;
  f.offset_y = (dh - h) / 2;
  return f;
}

void CheckSource(const Bitmap& source) {
  if (source.format() != PixelFormat::k24) throw Error(ErrorCode::Unsupported, msg::kInvalidPixelformat);
}

struct Background {
  std::uint8_t bgr[3];
  explicit Background(std::uint32_t color)
      : bgr{static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color)} {}
};

void Paint(std::uint8_t* d, const Background& bg) { std::memcpy(d, bg.bgr, 3); }

// Quarter turns: sin and cos are 0 or +-1 up to about 1e-16, so Round(tx c - ty s) is the integer
// ci tx - si ty (an odd number, never near a tie, for every coordinate a bitmap can have). The
// source then moves by (ci, si) per destination column, and the rotation is a strided copy,
// done in tiles so that turning columns into rows stays within the cache.
bool QuarterTurn(double angle, const RotationFrame& f, int& ci, int& si) {
  if (std::fmod(angle, 90.0) != 0.0) return false;
  ci = static_cast<int>(std::lround(f.c));
  si = static_cast<int>(std::lround(f.s));
  return std::fabs(f.c - ci) < 1e-12 && std::fabs(f.s - si) < 1e-12;
}

void RotateQuarter(const Bitmap& source, Bitmap& destination, const RotationFrame& f, int ci, int si,
                   const Background& bg, std::int64_t cx, std::int64_t cy) {
  const std::int64_t w = source.width();
  const std::int64_t h = source.height();
  const int dw = f.width;
  const int dh = f.height;
  constexpr int kTile = 64;
  struct RowSpan {
    int begin = 0;
    int end = 0;             // destination columns [begin, end) come from the source
    std::int64_t sx0 = 0;    // source pixel of destination column 0 (may lie outside)
    std::int64_t sy0 = 0;
  };
  std::vector<RowSpan> spans(kTile);
  const std::ptrdiff_t src_stride = static_cast<std::ptrdiff_t>(source.stride());
  const std::ptrdiff_t step = ci * 3 + si * src_stride;

  // The columns x with lo <= base + k x <= hi, for k in {-1, 0, 1}, within [0, dw).
  auto limit = [](std::int64_t base, int k, std::int64_t lo, std::int64_t hi, std::int64_t& a, std::int64_t& b) {
    if (k == 0) {
      if (base < lo || base > hi) b = a;  // empty
      return;
    }
    std::int64_t x1 = k > 0 ? lo - base : base - hi;
    std::int64_t x2 = k > 0 ? hi - base : base - lo;
    a = std::max(a, x1);
    b = std::min(b, x2 + 1);
  };

  // The source pixel of destination column 0 of row y, and the columns of that row it covers.
  auto span_of = [&](int y) {
    RowSpan r;
    const std::int64_t tx = 2 * (0 - f.offset_x - cx) + 1;
    const std::int64_t ty = 2 * (y - f.offset_y - cy) + 1;
    const std::int64_t u = ci * tx - si * ty;
    const std::int64_t v = si * tx + ci * ty;
    r.sx0 = (u - 1) / 2 + cx;
    r.sy0 = (v - 1) / 2 + cy;
    std::int64_t a = 0, b = dw;
    limit(r.sx0, ci, 0, w - 1, a, b);
    limit(r.sy0, si, 0, h - 1, a, b);
    a = std::min<std::int64_t>(a, dw);
    b = std::max(b, a);
    r.begin = static_cast<int>(a);
    r.end = static_cast<int>(b);
    std::uint8_t* d = destination.row(y);
    for (int x = 0; x < r.begin; ++x) Paint(d + 3 * x, bg);
    for (int x = r.end; x < dw; ++x) Paint(d + 3 * x, bg);
    return r;
  };
  auto source_at = [&](const RowSpan& r, int x) {
    return source.data() + (r.sy0 + si * std::int64_t{x}) * src_stride + (r.sx0 + ci * std::int64_t{x}) * 3;
  };

  if (si == 0) {
    // Half and whole turns walk along source rows: a straight or reversed row copy.
    for (int y = 0; y < dh; ++y) {
      const RowSpan r = span_of(y);
      if (r.begin >= r.end) continue;
      const std::uint8_t* s = source_at(r, r.begin);
      std::uint8_t* d = destination.row(y) + 3 * r.begin;
      const int n = r.end - r.begin;
      if (ci > 0) {
        std::memcpy(d, s, static_cast<std::size_t>(n) * 3);
      } else {
        for (int i = 0; i < n; ++i, d += 3, s -= 3) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
      }
    }
    return;
  }

  // Quarter turns walk down source columns: copy in tiles so the rows touched stay cached.
  for (int y0 = 0; y0 < dh; y0 += kTile) {
    const int y1 = std::min(dh, y0 + kTile);
    for (int y = y0; y < y1; ++y) spans[static_cast<std::size_t>(y - y0)] = span_of(y);
    for (int x0 = 0; x0 < dw; x0 += kTile) {
      const int x1 = std::min(dw, x0 + kTile);
      for (int y = y0; y < y1; ++y) {
        const RowSpan& r = spans[static_cast<std::size_t>(y - y0)];
        const int a = std::max(x0, r.begin);
        const int b = std::min(x1, r.end);
        if (a >= b) continue;
        const std::uint8_t* s = source_at(r, a);
        std::uint8_t* d = destination.row(y) + 3 * a;
        for (int x = a; x < b; ++x, d += 3, s += step) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
      }
    }
  }
}

void RotatePerPixel(const Bitmap& source, Bitmap& destination, const RotationFrame& f, const Background& bg,
                    std::int64_t cx, std::int64_t cy) {
  const std::int64_t w = source.width();
  const std::int64_t h = source.height();
  for (int y = 0; y < f.height; ++y) {
    std::uint8_t* d = destination.row(y);
    const double ty = static_cast<double>(2 * (y - f.offset_y - cy) + 1);
    for (int x = 0; x < f.width; ++x, d += 3) {
      const double tx = static_cast<double>(2 * (x - f.offset_x - cx) + 1);
      const std::int64_t sx = (RoundEven(tx * f.c - ty * f.s) - 1) / 2 + cx;
      const std::int64_t sy = (RoundEven(tx * f.s + ty * f.c) - 1) / 2 + cy;
      if (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1)
        std::memcpy(d, source.row(static_cast<int>(sy)) + 3 * sx, 3);
      else
        Paint(d, bg);
    }
  }
}

}  // namespace

void RotateBitmap(const Bitmap& source, Bitmap& destination, double angle, std::uint32_t background,
                  int centre_x, int centre_y) {
  CheckSource(source);
  if (&source == &destination) {
    const Bitmap copy = source;
    RotateBitmap(copy, destination, angle, background, centre_x, centre_y);
    return;
  }
  const RotationFrame f = FrameFor(source, angle);
  destination.reset(f.width, f.height, PixelFormat::k24);
  const Background bg(background);
  int ci = 0, si = 0;
  if (QuarterTurn(angle, f, ci, si))
    RotateQuarter(source, destination, f, ci, si, bg, centre_x, centre_y);
  else
    RotatePerPixel(source, destination, f, bg, centre_x, centre_y);
}

namespace detail {

void RotateBitmapPerPixel(const Bitmap& source, Bitmap& destination, double angle, std::uint32_t background,
                          int centre_x, int centre_y) {
  CheckSource(source);
  const RotationFrame f = FrameFor(source, angle);
  destination.reset(f.width, f.height, PixelFormat::k24);
  RotatePerPixel(source, destination, f, Background(background), centre_x, centre_y);
}

}  // namespace detail

}  // namespace vistrel
