// Vistrel - picture viewer and organiser.
#include "archive/matrix/matrix_text.h"

#include <array>
#include <cstdint>
#include <string>

#include "util/error.h"

namespace vistrel {

namespace {

// Turns lines of comma-separated colour values into a 32-bit bitmap. MatrixBitmapFromText cuts the
// text with the two splitters, then passes each value through ColorFromText, which tries the name
// table before the number parser, and each value to be drawn through ColorToRgb. Colour numbers
// carry red in the low byte until ColorToRgb swaps them. The splitters return views into the
// caller's text, so that text must outlive their results.
struct NamedColor {
  const char* name;
  std::int32_t value;
};

constexpr std::int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }
constexpr std::int32_t System(int index) { return kSystemColorBase + index; }

// The system entries hold an index rather than a colour; ColorToRgb looks it up in kSystemRgb, so
// the numbering here and the order of that table must agree.
const NamedColor kNames[] = {
    {"clBlack", Rgb(0, 0, 0)},        {"clMaroon", Rgb(128, 0, 0)},     {"clGreen", Rgb(0, 128, 0)},
    {"clOlive", Rgb(128, 128, 0)},    {"clNavy", Rgb(0, 0, 128)},       {"clPurple", Rgb(128, 0, 128)},
    {"clTeal", Rgb(0, 128, 128)},     {"clGray", Rgb(128, 128, 128)},   {"clSilver", Rgb(192, 192, 192)},
    {"clRed", Rgb(255, 0, 0)},        {"clLime", Rgb(0, 255, 0)},       {"clYellow", Rgb(255, 255, 0)},
    {"clBlue", Rgb(0, 0, 255)},       {"clFuchsia", Rgb(255, 0, 255)},  {"clAqua", Rgb(0, 255, 255)},
    {"clWhite", Rgb(255, 255, 255)},
    {"clScrollBar", System(0)},       {"clBackground", System(1)},      {"clActiveCaption", System(2)},
    {"clInactiveCaption", System(3)}, {"clMenu", System(4)},            {"clWindow", System(5)},
    {"clWindowFrame", System(6)},     {"clMenuText", System(7)},        {"clWindowText", System(8)},
    {"clCaptionText", System(9)},     {"clActiveBorder", System(10)},   {"clInactiveBorder", System(11)},
    {"clAppWorkSpace", System(12)},   {"clHighlight", System(13)},      {"clHighlightText", System(14)},
    {"clBtnFace", System(15)},        {"clBtnShadow", System(16)},      {"clGrayText", System(17)},
    {"clBtnText", System(18)},        {"clInactiveCaptionText", System(19)}, {"clBtnHighlight", System(20)},
    {"cl3DDkShadow", System(21)},     {"cl3DLight", System(22)},        {"clInfoText", System(23)},
    {"clInfoBk", System(24)},         {"clNone", kClNone},
};

// The classic desktop scheme, as 0x00RRGGBB, by system colour index.
constexpr std::array<std::uint32_t, 25> kSystemRgb = {
    0xD4D0C8, 0x3A6EA5, 0x0A246A, 0x808080, 0xD4D0C8, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
    0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x0A246A, 0xFFFFFF, 0xD4D0C8, 0x808080, 0x808080,
    0x000000, 0xD4D0C8, 0xFFFFFF, 0x404040, 0xD4D0C8, 0x000000, 0xFFFFE1,
};

// Folds ASCII letters only, which keeps name matching independent of the locale.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Fold(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decimal within the signed 32-bit range, or up to eight hexadecimal digits after "$" taken as
// a 32-bit pattern.
std::optional<std::int32_t> IntegerFromText(std::string_view text) {
  // Only leading spaces are skipped. A space after the sign or after the number makes the text
  // invalid.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && text[i] == '$') {
    ++i;
    // At least one digit is required, and the limit of eight keeps the shifts below from pushing
    // bits out of the 32.
    if (i == text.size() || text.size() - i > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return std::nullopt;
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    // Negation wraps in 32 bits: "-$1" becomes 0xFFFFFFFF, which is -1.
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    // Checking after each digit keeps long input from overflowing the 64-bit value. 2147483648
    // must still pass here because a minus sign makes it the smallest 32-bit number; without the
    // sign the range check below refuses it.
    if (value > std::int64_t{1} << 31) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<std::int32_t> ColorFromText(std::string_view text) {
  // Names must match in full, so a blank before a name leaves it to the number parser, which
  // rejects it.
  for (const NamedColor& c : kNames)
    if (SameIgnoringCase(text, c.name)) return c.value;
  return IntegerFromText(text);
}

std::uint32_t ColorToRgb(std::int32_t color) {
  const auto bits = static_cast<std::uint32_t>(color);
  // Small negative decimals land here too: -1 has the low byte 255, beyond the table, and so gives
  // black.
  if (bits & 0x80000000u) {
    const std::uint32_t index = bits & 0xFF;
    return index < kSystemRgb.size() ? kSystemRgb[index] : 0;
  }
  // Swaps red and blue: 0x000000FF (clRed) becomes 0x00FF0000. clNone has no special case and
  // comes out as white, 0xFFFFFF.
  return ((bits & 0xFF) << 16) | (bits & 0xFF00) | ((bits >> 16) & 0xFF);
}

std::vector<std::string_view> SplitMatrixLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    lines.push_back(text.substr(start, end - start));
    // Steps over the CR of a CR LF pair so that the LF does not start an extra empty line.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> SplitMatrixValues(std::string_view line) {
  std::vector<std::string_view> values;
  std::size_t start = 0;
  // "1,,2" gives "1", "" and "2", while "1,2," gives just two values because nothing follows the
  // last comma.
  for (std::size_t comma; (comma = line.find(',', start)) != std::string_view::npos; start = comma + 1)
    values.push_back(line.substr(start, comma - start));
  if (start < line.size()) values.push_back(line.substr(start));
  return values;
}

Bitmap MatrixBitmapFromText(std::string_view text) {
  const std::vector<std::string_view> lines = SplitMatrixLines(text);
  // The first line alone fixes the width. With three values in it and two lines in the text, the
  // picture is 2 by 1 pixels.
  const std::size_t first = lines.empty() ? 0 : SplitMatrixValues(lines[0]).size();
  if (first < 2 || lines.size() < 2) throw Error(ErrorCode::Corrupt, "The matrix holds no pixels");
  if (first - 1 > INT32_MAX || lines.size() - 1 > INT32_MAX) throw Error(ErrorCode::TooLarge, "The matrix is too large");
  const int width = static_cast<int>(first - 1);
  const int height = static_cast<int>(lines.size() - 1);
  Bitmap bitmap(width, height, PixelFormat::k32);
  // Every pixel starts as opaque black, since later lines may hold fewer values than the first.
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap.row(y);
    for (int x = 0; x < width; ++x) {
      row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = 0;
      row[4 * x + 3] = 0xFF;
    }
  }
  // Goes over all lines, the undrawn last one included, so a bad value anywhere rejects the text.
  // An empty value between commas counts as bad.
  for (std::size_t y = 0; y < lines.size(); ++y) {
    const std::vector<std::string_view> values = SplitMatrixValues(lines[y]);
    for (std::size_t x = 0; x < values.size(); ++x) {
      const std::optional<std::int32_t> color = ColorFromText(values[x]);
      if (!color) {
        // Quotes at most 40 characters, which keeps the message short however long the value is.
        const std::string shown(values[x].substr(0, 40));
        throw Error(ErrorCode::Corrupt, "Line " + std::to_string(y + 1) + ": '" + shown + "' is not a colour");
      }
      // Has to come after the colour check; skipping earlier would let bad values outside the
      // picture pass.
      if (y >= static_cast<std::size_t>(height) || x >= static_cast<std::size_t>(width)) continue;
      const std::uint32_t rgb = ColorToRgb(*color);
      std::uint8_t* p = bitmap.row(static_cast<int>(y)) + 4 * x;
      // Bytes are stored blue, green, red; the fourth keeps the 0xFF set above.
      p[0] = static_cast<std::uint8_t>(rgb);
      p[1] = static_cast<std::uint8_t>(rgb >> 8);
      p[2] = static_cast<std::uint8_t>(rgb >> 16);
    }
  }
  return bitmap;
}

}  // namespace vistrel
