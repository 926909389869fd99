// Vistrel - picture viewer and organiser.
// The resize dialog's size arithmetic: pixel sizes, percentages and the aspect ratio, kept in
// step as the user types. Products and divisions are taken in extended precision from the integer
// fields and the double ratio; Round is to nearest with ties to even.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace vistrel::resize {

struct ResizeValues {
  int orig_width = 0;
  int orig_height = 0;
  int new_width = 0;
  int new_height = 0;
  int width_percent = 100;
  int height_percent = 100;
  double aspect_ratio = 1.0;  // width / height
  friend bool operator==(const ResizeValues&, const ResizeValues&) = default;
};

// The values when the dialog shows a picture of this size (both at least 1).
ResizeValues InitialValues(int width, int height);

// Text to number as the edits read it. Throw Error with "'<text>' is not a valid integer value"
// or "'<text>' is not a valid floating point value". Leading and trailing blanks are allowed.
int ParseInteger(const std::string& text);
double ParseFloat(const std::string& text, char decimal_separator);

// The key-release handlers. Each returns the new values, or nothing when the edit is empty (the
// ratio edit instead keeps the old ratio and still recomputes). On an error (bad text, a zero
// ratio) they throw Error and the caller keeps its values.
std::optional<ResizeValues> WidthTyped(const ResizeValues& v, const std::string& text, bool keep_ratio);
std::optional<ResizeValues> HeightTyped(const ResizeValues& v, const std::string& text, bool keep_ratio);
std::optional<ResizeValues> WidthPercentTyped(const ResizeValues& v, const std::string& text, bool synchronise);
std::optional<ResizeValues> HeightPercentTyped(const ResizeValues& v, const std::string& text, bool synchronise);
ResizeValues RatioTyped(const ResizeValues& v, const std::string& text, char decimal_separator);

// The ratio as the ratio edit shows it: general format, up to 15 significant digits.
std::string FormatRatio(double ratio, char decimal_separator);

// The right-click menu's sizes, by tag; any other tag gives 100 x 100.
struct ScreenSize {
  int tag;
  const char* caption;
  int width;
  int height;
};
inline constexpr std::array<ScreenSize, 9> kScreenSizes = {{
    {1, "1280x1024", 1280, 1024},
    {2, "1152x864", 1152, 864},
    {3, "1024x768", 1024, 768},
    {4, "800x600", 800, 600},
    {5, "720x576", 720, 576},
    {6, "720x480", 720, 480},
    {7, "640x480", 640, 480},
    {8, "240x268", 240, 268},
    {9, "152x287", 152, 287},
}};
inline constexpr int kFirstOtherSizeTag = 8;  // tags from here on are listed under "Other Sizes"

// Picking a screen size: the new size from the table; percentages and ratio stay.
ResizeValues ScreenSizePicked(const ResizeValues& v, int tag);

}  // namespace vistrel::resize
