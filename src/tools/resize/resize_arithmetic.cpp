// Vistrel - picture viewer and organiser.
#include "tools/resize/resize_arithmetic.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tools/resize/resize_messages.h"
#include "util/error.h"

namespace vistrel::resize {

namespace {

// Keeps pixel sizes, percentages and the aspect ratio of a resize in step, whichever of them is
// typed. Each handler copies the values, parses the text into the copy, derives the dependent
// fields and returns it, so an exception leaves the caller's values as they were. Typed sizes and
// ratios lead to new percentages, while typed percentages lead to new sizes. Both directions start
// from the original size, so rounding does not build up from edit to edit. Division and rounding
// go through two helpers that throw on zero and on results outside int.
std::string WithText(const char* format, const std::string& text) {
  std::string out = format;
  out.replace(out.find("%s"), 2, text);
  return out;
}

std::string Trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  const auto end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

int RoundToInt(long double value) {
  // nearbyintl follows the current rounding mode, by default to nearest with ties to even: 2.5
  // gives 2 and 3.5 gives 4.
  const long double r = std::nearbyintl(value);
  // Out of range the result would be meaningless; refuse rather than wrap.
  if (!std::isfinite(r) || r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
    throw Error(ErrorCode::InvalidArgument, msg::kInvalidFloatOperation);
  return static_cast<int>(r);
}

long double Divide(long double a, long double b) {
  // Floating-point division by zero would quietly give infinity or NaN; throwing here lets the
  // caller report it.
  if (b == 0.0L) throw Error(ErrorCode::InvalidArgument, msg::kFloatDivisionByZero);
  return a / b;
}

// The original size is first divided into hundredths: 800 gives 8 per percent, so a new width of
// 600 is 75 percent.
void UpdatePercentages(ResizeValues& v) {
  v.width_percent = RoundToInt(Divide(v.new_width, Divide(v.orig_width, 100.0L)));
  v.height_percent = RoundToInt(Divide(v.new_height, Divide(v.orig_height, 100.0L)));
}

// The inverse of UpdatePercentages: 640 at 50 percent is 6.4 times 50, or 320.
void UpdateSizesFromPercentages(ResizeValues& v) {
  v.new_width = RoundToInt(Divide(v.orig_width, 100.0L) * v.width_percent);
  v.new_height = RoundToInt(Divide(v.orig_height, 100.0L) * v.height_percent);
}

}  // namespace

ResizeValues InitialValues(int width, int height) {
  ResizeValues v;
  v.orig_width = v.new_width = width;
  v.orig_height = v.new_height = height;
  v.width_percent = v.height_percent = 100;
  // A height of 0 throws here, before any values are returned.
  v.aspect_ratio = static_cast<double>(Divide(width, static_cast<long double>(height)));
  return v;
}

int ParseInteger(const std::string& text) {
  std::string t = Trimmed(text);
  // std::from_chars does not accept a plus sign, so one is removed first.
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  int value = 0;
  const char* end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data(), end, value);
  // Stopping short of the end refuses "12a", and the error code catches numbers too large for int.
  // The message quotes the text as typed, blanks included.
  if (t.empty() || ec != std::errc() || ptr != end) throw Error(ErrorCode::InvalidArgument, WithText(msg::kNotValidInteger, text));
  return value;
}

double ParseFloat(const std::string& text, char decimal_separator) {
  std::string t = Trimmed(text);
  if (!t.empty() && t[0] == '+') t.erase(0, 1);
  // Only the locale's separator is a decimal point; a '.' in a ',' locale is an error.
  bool bad = t.empty();
  for (char& c : t) {
    // The separator is tested before '.', so a '.' is accepted where it is the separator itself.
    // std::from_chars reads just '.', so "1,5" in a ',' locale is parsed as "1.5".
    if (c == decimal_separator) {
      c = '.';
    } else if (c == '.') {
      bad = true;
    } else if (!((c >= '0' && c <= '9') || c == '-' || c == 'e' || c == 'E')) {
      bad = true;  // also refuses "inf" and "nan"
    }
  }
  double value = 0;
  const char* end = t.data() + t.size();
  const auto [ptr, ec] = std::from_chars(t.data(), end, value, std::chars_format::general);
  if (bad || ec != std::errc() || ptr != end || !std::isfinite(value))
    throw Error(ErrorCode::InvalidArgument, WithText(msg::kNotValidFloat, text));
  return value;
}

std::optional<ResizeValues> WidthTyped(const ResizeValues& v, const std::string& text, bool keep_ratio) {
  if (text.empty()) return std::nullopt;
  ResizeValues n = v;
  n.new_width = ParseInteger(text);
  // For an 800x600 original, typing 400 gives 400 / 1.333 = 300, and both percentages become 50.
  // Without keep_ratio the height stays at its earlier value.
  if (keep_ratio) n.new_height = RoundToInt(Divide(n.new_width, static_cast<long double>(n.aspect_ratio)));
  UpdatePercentages(n);
  return n;
}

std::optional<ResizeValues> HeightTyped(const ResizeValues& v, const std::string& text, bool keep_ratio) {
  if (text.empty()) return std::nullopt;
  ResizeValues n = v;
  n.new_height = ParseInteger(text);
  // The ratio is width over height, so this direction multiplies: 300 high at 1.333 is 400 wide.
  if (keep_ratio) n.new_width = RoundToInt(static_cast<long double>(n.new_height) * n.aspect_ratio);
  UpdatePercentages(n);
  return n;
}

std::optional<ResizeValues> WidthPercentTyped(const ResizeValues& v, const std::string& text, bool synchronise) {
  if (text.empty()) return std::nullopt;
  ResizeValues n = v;
  n.width_percent = ParseInteger(text);
  if (synchronise) n.height_percent = n.width_percent;
  // The percentages are not recomputed from the rounded sizes, so the typed number stays as it is.
  // For an 800x600 original, 25 in both fields gives 200x150.
  UpdateSizesFromPercentages(n);
  return n;
}

std::optional<ResizeValues> HeightPercentTyped(const ResizeValues& v, const std::string& text, bool synchronise) {
  if (text.empty()) return std::nullopt;
  ResizeValues n = v;
  n.height_percent = ParseInteger(text);
  if (synchronise) n.width_percent = n.height_percent;
  UpdateSizesFromPercentages(n);
  return n;
}

ResizeValues RatioTyped(const ResizeValues& v, const std::string& text, char decimal_separator) {
  ResizeValues n = v;
  if (!text.empty()) n.aspect_ratio = ParseFloat(text, decimal_separator);
  // The width leads and the height follows: 800 wide at ratio 2 becomes 400 high.
  n.new_height = RoundToInt(Divide(n.new_width, static_cast<long double>(n.aspect_ratio)));
  UpdatePercentages(n);
  return n;
}

std::string FormatRatio(double ratio, char decimal_separator) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", ratio);
  std::string out = buffer;
  for (char& c : out)
    if (c == '.') c = decimal_separator;
  return out;
}

ResizeValues ScreenSizePicked(const ResizeValues& v, int tag) {
  ResizeValues n = v;
  // Set first as the result for an unknown tag; a matching row then overwrites it. Tag 4 gives
  // 800x600, tag 0 leaves 100x100.
  n.new_width = 100;
  n.new_height = 100;
  for (const ScreenSize& s : kScreenSizes) {
    if (s.tag == tag) {
      n.new_width = s.width;
      n.new_height = s.height;
    }
  }
  return n;
}

}  // namespace vistrel::resize
