// Vistrel - picture viewer and organiser.
// The thumbnail styles' pixel effects. Each works in place on a bitmap, converting it to 24 bits
// first; pixels are blue, green, red, row 0 on top. Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/bitmap.h"

namespace vistrel::thumbs {

// A rectangle from (left, top) to (right, bottom), right and bottom exclusive.
struct ThumbRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  friend bool operator==(const ThumbRect&, const ThumbRect&) = default;
};

std::uint8_t ClampByte(int value);
// c + k * (255 - c) div 255 and c - c * k div 255, clamped to a byte.
std::uint8_t Lighten(std::uint8_t c, int k);
std::uint8_t Darken(std::uint8_t c, int k);

// A raised-button look: a band `depth` + 1 pixels wide, lightened along the top and left edges
// and darkened along the bottom and right ones, each with weight `weight`.
void Buttonize(Bitmap& bitmap, std::uint8_t depth, int weight);

// An oval raised (or rimmed) button: concentric ellipse rings marked in a mask, the picture
// lightened or darkened by ring, then softened. Shapes: "rimmed", "round", "doubleround"; any
// other shape marks nothing and only the softening applies.
void ButtonizeOval(Bitmap& bitmap, std::uint8_t depth, int weight, const std::string& shape);

// Paints black the pixels along colour edges, found in a copy reduced to the halftone palette.
void TraceEdges(Bitmap& bitmap, int intensity);

// Index of a colour in the 256-colour halftone palette used by TraceEdges: the nearest of the
// 6 x 6 x 6 colour cube (levels 0, 51, ..., 255), 36 x red level + 6 x green level + blue level.
std::uint8_t HalftoneIndex(std::uint8_t blue, std::uint8_t green, std::uint8_t red);

// A Mandelbrot picture: white where the orbit survives more than `threshold` steps, else black.
void MandelbrotMask(Bitmap& bitmap, int threshold);

// The Mandelbrot mask with its black area around the top-left corner filled with `color`, laid
// over the bitmap with white transparent.
void MandelFrame(Bitmap& bitmap, int threshold, std::uint32_t color);

// Grey g = Round(0.3 red + 0.59 green + 0.11 blue) in extended precision, ties to even.
void GrayScale(Bitmap& bitmap);

// A rectangle outlined with a solid pen of `pen_width` pixels centred on the outline (from
// pen_width / 2 outside to (pen_width - 1) / 2 inside the line through the edge pixels) and its
// inside filled white, clipped to the bitmap.
void OutlineRectangle(Bitmap& bitmap, const ThumbRect& rect, int pen_width, std::uint32_t pen_color);

// Applies a style to a thumbnail whose picture has been drawn into it. `redraw` draws the picture
// scaled into a rectangle of the thumbnail (the frame styles draw it again, inset). A failure
// inside an effect leaves the thumbnail as far as the effect got.
void ApplyThumbStyle(Bitmap& thumbnail, int style, std::uint32_t effect_color,
                     const std::function<void(const ThumbRect&)>& redraw);

}  // namespace vistrel::thumbs
