// Vistrel - picture viewer and organiser.
#include <charconv>
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/messages.h"
#include "picture/picture.h"
#include "picture/picture_transforms.h"
#include "picture/raster_graphic.h"
#include "picture/save_image.h"
#include "formats/transform/resample.h"

namespace vistrel::cli {

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vistrel-cli resize IN OUT WIDTH HEIGHT [--filter SplineFilter|BellFilter|TriangleFilter|"
               "BoxFilter|HermiteFilter|Lanczos3Filter|MitchellFilter]\n");
  return kExitUsage;
}

bool ParseSize(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= 1;
}

// The resize dialog's support width, used for every kernel.
constexpr float kDialogSupport = 3.0f;

}  // namespace

// Resamples a picture as the resize dialog's OK does and saves the result.
int RunResize(const Args& args) {
  std::vector<std::string> positional;
  ResampleFilter filter = ResampleFilter::Mitchell;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--filter") {
      if (i + 1 >= args.size()) return Usage();
      if (!FilterFromName(args[++i].c_str(), filter)) {
        std::fprintf(stderr, "vistrel-cli: resize: unknown filter '%s'\n", args[i].c_str());
        return Usage();
      }
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      std::fprintf(stderr, "vistrel-cli: resize: unknown option '%s'\n", args[i].c_str());
      return Usage();
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 4) return Usage();
  int width = 0, height = 0;
  if (!ParseSize(positional[2], width) || !ParseSize(positional[3], height)) {
    std::fprintf(stderr, "vistrel-cli: resize: WIDTH and HEIGHT must be whole numbers of at least 1\n");
    return kExitUsage;
  }
  Picture picture;
  picture.setGraphic(LoadForCommand(positional[0]));
  if (!picture.hasGraphic()) return kExitFailed;
  Bitmap result;
  try {
    ResamplePicture(picture, result, width, height, filter, kDialogSupport);
  } catch (const std::exception& e) {
    PrintError(positional[0], e.what());
    return kExitFailed;
  }
  const RasterGraphic graphic(GraphicKind::Bitmap, std::move(result));
  return SaveForCommand(positional[1], graphic);
}

}  // namespace vistrel::cli
