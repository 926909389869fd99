// Vistrel - picture viewer and organiser.
// The options of one thumbnail run, the style and output-type tables, and the size and name rules.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/bitmap.h"

namespace vistrel::thumbs {

// The decorative styles by their index in the dialog's radio group.
enum class ThumbStyle : int {
  DropHighlight = 0,
  ButtoniseSoft = 1,
  ButtoniseHard = 2,
  Frame = 3,
  Trace = 4,
  Mandelframe = 5,
  Invert = 6,
  OvalRimmed = 7,
  OvalRound = 8,
  OvalDoubleRound = 9,
  Grayscale = 10,
  Plain = 11,  // any index outside 0..10 draws no effect
};
inline constexpr int kStyleCount = 12;
// The radio group's captions, in index order.
extern const std::array<const char*, kStyleCount> kStyleCaptions;
// The style the dialog starts with when nothing is stored ("Trace").
inline constexpr int kDefaultStyle = 4;

// Output file types by their index in the "Output As" list.
struct OutputType {
  const char* caption;    // "JPG Files"
  const char* extension;  // ".jpg"
  const char* name;       // the command line's name: "jpg"
};
inline constexpr int kOutputTypeCount = 3;
extern const std::array<OutputType, kOutputTypeCount> kOutputTypes;

// The effect colour button's palette as 0x00BBGGRR, row by row (four colours to a row).
extern const std::array<std::uint32_t, 20> kEffectPalette;

// The options of one run, filled from the dialog (or the command line) when the run starts.
struct TOptRec {
  std::string OutDir;
  std::string Prefix = "tn_";
  bool Proportional = true;
  int Style = kDefaultStyle;
  int OutType = 0;
  int Width = 150;
  int Height = 150;
  std::uint32_t EffectColor = 0;  // 0x00BBGGRR
  std::vector<std::string> Files;
};

struct ThumbSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const ThumbSize&, const ThumbSize&) = default;
};

// Fits a picture into the target keeping its aspect ratio. The two percentages are computed in
// extended precision and kept as single-precision floats; the sides are truncated, so the
// limiting side can come out one short (799 x 533 into 150 x 150 gives 149 x 100). A picture
// smaller than the target is enlarged.
ThumbSize FitThumbSize(int picture_width, int picture_height, int target_width, int target_height);

// The size a picture's thumbnail gets under the options: fitted or exact, each side at least 1.
ThumbSize ThumbnailSize(const TOptRec& options, int picture_width, int picture_height);

// The output folder as given, with a trailing '/'.
std::string OutputFolder(const std::string& out_dir);

// Output folder + prefix + the input's name without its folder and its last extension + the
// output type's extension: "/pics/a.b.png" with "tn_" and JPEG gives "<folder>/tn_a.b.jpg".
std::string ThumbnailName(const TOptRec& options, const std::string& input);

// The thumbnail encoded as its output type: JPEG at quality 90, GIF in the fixed 216-colour
// palette, or a 24-bit Windows bitmap. Throws Error when the writer refuses the bitmap.
std::vector<std::uint8_t> EncodeThumbnail(const Bitmap& thumbnail, int out_type);

// The reason a run cannot start with these options (empty output folder, a side below 1, an
// unknown output type, a thumbnail too large to hold); nothing when it can.
std::optional<std::string> OptionsProblem(const TOptRec& options);

}  // namespace vistrel::thumbs
