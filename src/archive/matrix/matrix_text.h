// Vistrel - picture viewer and organiser.
// The text of a matrix file: one line per pixel row, comma-separated colour values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel {

// Colour numbers as the text gives them: 0x00BBGGRR (red in the low byte), the system colours
// 0x80000000 + index, and clNone.
inline constexpr std::int32_t kClNone = 0x1FFFFFFF;
inline constexpr std::int32_t kSystemColorBase = static_cast<std::int32_t>(0x80000000u);

// A colour name (the 16 basic and 25 system names and clNone, any letter case) or an integer in
// decimal or after "$" in hexadecimal, optionally signed, with leading blanks allowed before a
// number. nullopt when the text is no colour.
std::optional<std::int32_t> ColorFromText(std::string_view text);

// The colour drawn for a colour number, as 0x00RRGGBB. A number with its top bit set names a
// system colour by its low byte; these are fixed classic desktop colours (black for an index
// beyond the 25). Other numbers give their three low bytes.
std::uint32_t ColorToRgb(std::int32_t color);

// Lines end at CR, LF or CR LF; a break at the very end adds no empty line.
std::vector<std::string_view> SplitMatrixLines(std::string_view text);
// The values of one line: the text before each comma (possibly empty), then what follows the
// last comma only when it is not empty. An empty line has no values.
std::vector<std::string_view> SplitMatrixValues(std::string_view line);

// The picture of a matrix text: 32 bits per pixel, width = values in the first line - 1,
// height = lines - 1; pixel (x, y) is value x of line y, values outside the picture are read
// but not drawn, and pixels a line gives no value stay black. Throws Error when the text holds
// no pixel or a value is no colour.
Bitmap MatrixBitmapFromText(std::string_view text);

}  // namespace vistrel
