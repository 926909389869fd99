// Vistrel - picture viewer and organiser.
#include "tools/thumbs/thumb_options.h"

#include <algorithm>

#include "formats/bmp.h"
#include "formats/gif.h"
#include "formats/jpeg.h"
#include "util/error.h"
#include "tools/thumbs/thumbs_messages.h"

namespace vistrel::thumbs {

// Holds the tables and rules that turn one run's options into a thumbnail's size, output name and
// encoded bytes. OptionsProblem vets the options up front; the size, name and encode functions
// then work on each picture separately and keep no state. OutType links several parts: it indexes
// kOutputTypes for the extension and selects the writer in EncodeThumbnail, so the table and that
// switch must keep the same order.
const std::array<const char*, kStyleCount> kStyleCaptions = {
    "Add Drop Highlight",
    "Buttonise (Soft)",
    "Buttonise (Hard)",
    "Frame",
    "Trace",
    "Mandleframe",
    "Invert",
    "Oval Buttonise (Rimmed)",
    "Oval Buttonise (Round)",
    "Oval Buttonise (Double Round)",
    "Grayscale",
    "Plain (No Effect)",
};

const std::array<OutputType, kOutputTypeCount> kOutputTypes = {{
    {"JPG Files", ".jpg", "jpg"},
    {"GIF Files", ".gif", "gif"},
    {"BMP Files", ".bmp", "bmp"},
}};

// Red sits in the low byte, so 0x0000FF is pure red and 0xFF0000 pure blue.
const std::array<std::uint32_t, 20> kEffectPalette = {
    0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0xBFD7BF,  //
    0x000000, 0x00007F, 0x007F00, 0x7F0000, 0xEFBF9F,  //
    0xBFBFBF, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0xEFF7FF,  //
    0x7F7F7F, 0x007F7F, 0x7F7F00, 0x7F007F, 0x9F9F9F,
};

// The smaller percentage wins, so both sides fit: 400 x 200 into 150 x 150 gives 37.5 and 75,
// hence 150 x 75. A zero picture side makes its percentage 0 and the result 0 x 0.
ThumbSize FitThumbSize(int picture_width, int picture_height, int target_width, int target_height) {
  const long double pw = picture_width, ph = picture_height;
  // Computed in extended precision, stored as single.
  const float p = picture_width != 0 ? static_cast<float>(static_cast<long double>(target_width) / pw * 100.0L) : 0.0f;
  const float q = picture_height != 0 ? static_cast<float>(static_cast<long double>(target_height) / ph * 100.0L) : 0.0f;
  const float m = p > q ? q : p;
  const long double w = (pw / 100.0L) * static_cast<long double>(m);
  const long double h = (ph / 100.0L) * static_cast<long double>(m);
  // Truncation toward zero; a target far beyond int is cut off rather than overflowing.
  auto trunc_int = [](long double v) {
    // The negated test also catches NaN, whose conversion to int would be undefined.
    if (!(v < 2147483647.0L)) return 2147483647;
    if (!(v > -2147483648.0L)) return -2147483647 - 1;
    return static_cast<int>(v);
  };
  return {trunc_int(w), trunc_int(h)};
}

ThumbSize ThumbnailSize(const TOptRec& options, int picture_width, int picture_height) {
  ThumbSize size = options.Proportional ? FitThumbSize(picture_width, picture_height, options.Width, options.Height)
                                        : ThumbSize{options.Width, options.Height};
  // A very thin picture would truncate to a side of 0, which no writer takes.
  size.width = std::max(size.width, 1);
  // For example, 1000 x 2 into 150 x 150 scales by 15 percent; the height of 0.3 truncates to 0
  // and becomes 1.
  size.height = std::max(size.height, 1);
  return size;
}

std::string OutputFolder(const std::string& out_dir) {
  // An empty folder would come out as "/", the root; OptionsProblem reports it beforehand.
  if (!out_dir.empty() && out_dir.back() == '/') return out_dir;
  return out_dir + '/';
}

std::string ThumbnailName(const TOptRec& options, const std::string& input) {
  const std::size_t slash = input.find_last_of('/');
  std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
  // Searched only after the folder is cut off, so a dot in a folder name is not taken for an
  // extension.
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  // Keeps the table index in range: -1 names a .jpg, whereas EncodeThumbnail throws for the same
  // value.
  const int type = std::clamp(options.OutType, 0, kOutputTypeCount - 1);
  return OutputFolder(options.OutDir) + options.Prefix + name + kOutputTypes[static_cast<std::size_t>(type)].extension;
}

std::vector<std::uint8_t> EncodeThumbnail(const Bitmap& thumbnail, int out_type) {
  switch (out_type) {
    case 0: return EncodeJpeg(thumbnail, 90);
    case 1: return EncodeGif(GifFromBitmap(thumbnail));
    case 2: return WriteBmp(thumbnail);
    default: throw Error(ErrorCode::InvalidArgument, msg::kUnknownOutputType);
  }
}

std::optional<std::string> OptionsProblem(const TOptRec& options) {
  if (options.OutDir.empty()) return std::string(msg::kNoOutputFolder);
  // Must precede the pixel count below, where a negative side cast to unsigned would become huge.
  if (options.Width < 1 || options.Height < 1) return std::string(msg::kThumbSizeBelowOne);
  if (options.OutType < 0 || options.OutType >= kOutputTypeCount) return std::string(msg::kUnknownOutputType);
  // A fitted thumbnail never exceeds the target, so the target bounds every bitmap of the run.
  const std::uint64_t pixels = static_cast<std::uint64_t>(options.Width) * static_cast<std::uint64_t>(options.Height);
  if (pixels > kMaxBitmapPixels) return std::string(msg::kThumbTooLarge);
  return std::nullopt;
}

}  // namespace vistrel::thumbs
