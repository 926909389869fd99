// Vistrel - picture viewer and organiser.
#include "tools/thumbs/thumb_effects.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "formats/transform/invert.h"
#include "tools/thumbs/thumb_options.h"

namespace vistrel::thumbs {

namespace {

// Gives a thumbnail its export style by changing pixels in place. ApplyThumbStyle picks the effect
// and its fixed strengths; the effects defined here also convert to 24 bits themselves, so each
// can be called alone. That conversion replaces the bitmap and must come before any row pointer is
// taken, because the offsets assume three bytes per pixel in blue, green, red order. Styles that
// paint over the picture rely on the caller's redraw callback to put it back.
void To24(Bitmap& bitmap) {
  if (bitmap.format() != PixelFormat::k24) bitmap = bitmap.toRgb24();
}

struct Bgr {
  std::uint8_t blue, green, red;
};

// The lowest byte is red and the top byte is ignored: 0x00FF8000 gives blue 255, green 128, red 0.
Bgr ColorBytes(std::uint32_t color) {
  return {static_cast<std::uint8_t>((color >> 16) & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
          static_cast<std::uint8_t>(color & 0xFF)};
}

// Does no range check; callers clip the coordinates, and the bitmap must already have 24 bits.
void SetPixel(Bitmap& bitmap, int x, int y, Bgr c) {
  std::uint8_t* p = bitmap.row(y) + 3 * static_cast<std::size_t>(x);
  p[0] = c.blue;
  p[1] = c.green;
  p[2] = c.red;
}

}  // namespace

std::uint8_t ClampByte(int value) {
  if (value > 255) return 255;
  if (value < 0) return 0;
  return static_cast<std::uint8_t>(value);
}

// Moves c toward 255 by k/255 of the distance, rounded down: c = 100 and k = 80 give 100 + 12400 /
// 255 = 148. With k = 255 the result is 255.
std::uint8_t Lighten(std::uint8_t c, int k) { return ClampByte(c + k * (255 - c) / 255); }

// The counterpart toward 0: c = 100 and k = 80 give 100 - 8000 / 255 = 69.
std::uint8_t Darken(std::uint8_t c, int k) { return ClampByte(c - c * k / 255); }

// Steps work on the bytes as they stand, so a pixel reached twice is changed twice. In a picture
// less than 2 * (depth + 1) pixels wide or high, opposite bands overlap and their changes add up.
// Depth 0 stops after the conversion.
void Buttonize(Bitmap& bitmap, std::uint8_t depth, int weight) {
  To24(bitmap);
  if (depth == 0) return;
  const int w = bitmap.width(), h = bitmap.height(), d = depth;
  // Each step changes one pixel's three bytes; pixels outside the bitmap are skipped.
  auto lighten = [&](int x, int y) {
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    std::uint8_t* p = bitmap.row(y) + 3 * static_cast<std::size_t>(x);
    for (int i = 0; i < 3; ++i) p[i] = Lighten(p[i], weight);
  };
  auto darken = [&](int x, int y) {
    if (x < 0 || x >= w || y < 0 || y >= h) return;
    std::uint8_t* p = bitmap.row(y) + 3 * static_cast<std::size_t>(x);
    for (int i = 0; i < 3; ++i) p[i] = Darken(p[i], weight);
  };
  for (int r = 0; r <= d; ++r) {
    const int top = r, bottom = h - 1 - r;
    // Each ring is shorter than the last by one pixel at both ends, which gives the bands their
    // slanted corners.
    for (int x = r; x <= w - 1 - r; ++x) {
      lighten(x, top);
      darken(x, bottom);
    }
    // The side bands within these rows. At x = r they meet the pixels of the loop above: (r, r) is
    // lightened a second time, while the top right corner is lightened and then darkened. With
    // weight 40, a corner byte of 100 goes to 124 and then 144.
    for (int x = 0; x <= r; ++x) {
      lighten(x, top);
      darken(w - 1 - x, top);
      lighten(x, bottom);
      darken(w - 1 - x, bottom);
    }
  }
  // The rows between the top and bottom bands; for h = 100 and d = 10 these are rows 11 to 88.
  for (int y = d + 1; y <= h - 2 - d; ++y) {
    for (int x = 0; x <= d; ++x) {
      lighten(x, y);
      darken(w - 1 - x, y);
    }
  }
}

std::uint8_t HalftoneIndex(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  // Adding 25 rounds to the nearest multiple of 51: 25 gives level 0, 26 gives 1, and 255 gives 5.
  // The largest index is 215, so it fits a byte.
  auto level = [](std::uint8_t v) { return (v + 25) / 51; };
  return static_cast<std::uint8_t>(36 * level(red) + 6 * level(green) + level(blue));
}

void TraceEdges(Bitmap& bitmap, int intensity) {
  To24(bitmap);
  const int w = bitmap.width(), h = bitmap.height();
  if (w == 0 || h == 0) return;
  const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
  // Indices are taken before anything is painted, so black pixels added later never count as edges
  // themselves.
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = bitmap.row(y);
    for (int x = 0; x < w; ++x, p += 3) mask[at(x, y)] = HalftoneIndex(p[0], p[1], p[2]);
  }
  int reference = -1;  // set once, at the first edge of the whole run
  const Bgr black{0, 0, 0};
  // The neighbour's index at the first edge becomes the reference, and from then on the pixel that
  // does not have it is painted. With indices 0, 215, 0 in a row, the first edge sets 215 and
  // paints the left pixel; the second finds 215 on its own side and paints the right one.
  auto edge = [&](int px, int py, int nx, int ny) {
    if (nx < 0 || nx >= w || ny < 0 || ny >= h) return;  // a one-pixel-wide picture has no right neighbour
    const int p_index = mask[at(px, py)], n_index = mask[at(nx, ny)];
    if (p_index == n_index) return;
    if (reference < 0) {
      reference = n_index;
      SetPixel(bitmap, px, py, black);
    } else if (p_index == reference) {
      SetPixel(bitmap, nx, ny, black);
    } else {
      SetPixel(bitmap, px, py, black);
    }
  };
  for (int pass = 1; pass <= intensity; ++pass) {
    for (int y = 0; y <= h - 2; ++y) {
      // The lower bound of 0 keeps column 0 in the sweep when the picture is one or two pixels
      // wide.
      for (int x = 0; x <= std::max(w - 3, 0); ++x) {
        edge(x, y, x + 1, y);
        edge(x, y, x, y + 1);
      }
    }
    // An intensity of 1 makes just the forward sweep; higher values add one from the bottom right,
    // comparing with the left and upper neighbours.
    if (pass < 2) continue;
    for (int y = h - 1; y >= 1; --y) {
      for (int x = w - 1; x >= 2; --x) {
        edge(x, y, x - 1, y);
        edge(x, y, x, y - 1);
      }
    }
  }
}

void MandelbrotMask(Bitmap& bitmap, int threshold) {
  To24(bitmap);
  const int w = bitmap.width(), h = bitmap.height();
  if (w == 0 || h == 0) return;
  // The picture spans -2 to 1.25 across and -1.25 to 1.25 down, whatever its proportions.
  const long double sx = 3.25L / w, sy = 2.5L / h;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = bitmap.row(y);
    const long double ci = y * sy - 1.25L;
    for (int x = 0; x < w; ++x, p += 3) {
      const long double cr = x * sx - 2.0L;
      long double re = 0, im = 0;
      int n = 0;
      // The first step turns zero into c, so n is at least 1, and the limit ends it at 65. With
      // threshold 6, the top left point -2 - 1.25i leaves after one step and turns black, while
      // points that never leave reach 65 and turn white.
      do {
        const long double next_re = re * re - im * im + cr;
        const long double next_im = 2 * re * im + ci;
        re = next_re;
        im = next_im;
        ++n;
      } while (!(re * re + im * im >= 4) && n <= 64);
      const std::uint8_t v = n > threshold ? 255 : 0;
      p[0] = p[1] = p[2] = v;
    }
  }
}

void MandelFrame(Bitmap& bitmap, int threshold, std::uint32_t color) {
  To24(bitmap);
  const int w = bitmap.width(), h = bitmap.height();
  if (w == 0 || h == 0) return;
  Bitmap mask(w, h, PixelFormat::k24);
  MandelbrotMask(mask, threshold);
  const Bgr fill = ColorBytes(color);
  auto is_black = [&mask](int x, int y) {
    const std::uint8_t* p = mask.row(y) + 3 * static_cast<std::size_t>(x);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  };
  // Flood fill over the black area 4-connected to the corner; filling black with black is a no-op.
  if (is_black(0, 0) && (fill.blue | fill.green | fill.red) != 0) {
    // Pixels are coloured before they are pushed, so each enters the stack at most once. This
    // needs a fill that is not black, or is_black() would keep accepting them and the loop would
    // not end.
    std::vector<std::pair<int, int>> stack{{0, 0}};
    SetPixel(mask, 0, 0, fill);
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& [nx, ny] : next) {
        if (nx < 0 || nx >= w || ny < 0 || ny >= h || !is_black(nx, ny)) continue;
        SetPixel(mask, nx, ny, fill);
        stack.push_back({nx, ny});
      }
    }
  }
  // Laid over the picture with white transparent.
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* m = mask.row(y);
    std::uint8_t* p = bitmap.row(y);
    for (int x = 0; x < w; ++x, m += 3, p += 3) {
      // Black areas not joined to the corner are laid over as black. A white fill colour becomes
      // transparent here, leaving the picture visible in the filled area.
      if (m[0] == 255 && m[1] == 255 && m[2] == 255) continue;
      p[0] = m[0];
      p[1] = m[1];
      p[2] = m[2];
    }
  }
}

void GrayScale(Bitmap& bitmap) {
  To24(bitmap);
  for (int y = 0; y < bitmap.height(); ++y) {
    std::uint8_t* p = bitmap.row(y);
    for (int x = 0; x < bitmap.width(); ++x, p += 3) {
      // The weights add up to 1, so white stays 255. Red 200, green 100, blue 10 give 60 + 59 +
      // 1.1, rounded to 120.
      const long double g = 0.3L * p[2] + 0.59L * p[1] + 0.11L * p[0];
      p[0] = p[1] = p[2] = ClampByte(static_cast<int>(std::nearbyint(g)));
    }
  }
}

void OutlineRectangle(Bitmap& bitmap, const ThumbRect& rect, int pen_width, std::uint32_t pen_color) {
  To24(bitmap);
  const int left = rect.left, right = rect.right - 1, top = rect.top, bottom = rect.bottom - 1;
  if (right < left || bottom < top || pen_width < 1) return;
  // On each side the pen reaches `outside` pixels toward the top left and `inside` toward the
  // bottom right. Width 4 on {0, 0, w, h} covers columns -2 to 1 and w - 3 to w; after clipping,
  // two columns remain on the left and three on the right.
  const int outside = pen_width / 2, inside = (pen_width - 1) / 2;
  const int x0 = std::max(left - outside, 0), x1 = std::min(right + inside, bitmap.width() - 1);
  const int y0 = std::max(top - outside, 0), y1 = std::min(bottom + inside, bitmap.height() - 1);
  const Bgr pen = ColorBytes(pen_color), white{255, 255, 255};
  for (int y = y0; y <= y1; ++y) {
    const bool inner_row = y > top + inside && y < bottom - outside;
    for (int x = x0; x <= x1; ++x) {
      const bool inner = inner_row && x > left + inside && x < right - outside;
      SetPixel(bitmap, x, y, inner ? white : pen);
    }
  }
}

void ApplyThumbStyle(Bitmap& thumbnail, int style, std::uint32_t effect_color,
                     const std::function<void(const ThumbRect&)>& redraw) {
  To24(thumbnail);
  const int w = thumbnail.width(), h = thumbnail.height();
  auto draw = [&](const ThumbRect& r) {
    // Insets can leave nothing to draw in: a frame on a 7-pixel-wide thumbnail asks for a width of
    // -1 and is skipped.
    if (r.width() > 0 && r.height() > 0 && redraw) redraw(r);
  };
  try {
    // A number without a case, such as -1 for no style, reaches the default and redraws the plain
    // picture.
    switch (static_cast<ThumbStyle>(style)) {
      case ThumbStyle::DropHighlight:
        // The picture then covers all but the last two columns and rows. At 150 x 150, columns 148
        // and 149 show the second outline from row 4 down, and the first still shows in column 148
        // at rows 2 and 3.
        OutlineRectangle(thumbnail, {4, 4, w - 2, h - 2}, 4, effect_color);
        OutlineRectangle(thumbnail, {6, 6, w, h}, 4, effect_color);
        draw({0, 0, w - 2, h - 2});
        break;
      case ThumbStyle::ButtoniseSoft: Buttonize(thumbnail, 10, 40); break;
      case ThumbStyle::ButtoniseHard: Buttonize(thumbnail, 10, 80); break;
      case ThumbStyle::Frame:
        // The outline also fills its inside white, wiping the picture, so it is drawn again 4
        // pixels in, with a thin white gap left between.
        OutlineRectangle(thumbnail, {0, 0, w, h}, 4, effect_color);
        draw({4, 4, w - 4, h - 4});
        break;
      case ThumbStyle::Trace: TraceEdges(thumbnail, 1); break;
      case ThumbStyle::Mandelframe: MandelFrame(thumbnail, 6, effect_color); break;
      case ThumbStyle::Invert: InvertBitmap(thumbnail); break;
      case ThumbStyle::OvalRimmed: ButtonizeOval(thumbnail, 10, 80, "rimmed"); break;
      case ThumbStyle::OvalRound: ButtonizeOval(thumbnail, 10, 80, "round"); break;
      case ThumbStyle::OvalDoubleRound: ButtonizeOval(thumbnail, 10, 70, "doubleround"); break;
      case ThumbStyle::Grayscale: GrayScale(thumbnail); break;
      default: draw({0, 0, w, h}); break;
    }
  } catch (const std::exception&) {
    // The thumbnail stays as far as the effect got.
  }
}

}  // namespace vistrel::thumbs
