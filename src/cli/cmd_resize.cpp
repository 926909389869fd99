// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "picture/picture.h"
#include "picture/picture_transforms.h"
#include "picture/raster_graphic.h"

namespace vistrel::cli {

// Resamples a picture as the resize dialog's OK does and saves the result.
int RunResize(const Args& args) {
  ResizeRequest request;
  if (const int status = ParseResizeArgs(args, request); status != kExitSuccess) return status;
  Picture picture;
  picture.setGraphic(LoadForCommand(request.in));
  if (!picture.hasGraphic()) return kExitFailed;
  Bitmap result;
  try {
    ResamplePicture(picture, result, request.width, request.height, request.filter, kResizeSupport);
  } catch (const std::exception& e) {
    PrintError(request.in, e.what());
    return kExitFailed;
  }
  const RasterGraphic graphic(GraphicKind::Bitmap, std::move(result));
  return SaveForCommand(request.out, graphic);
}

}  // namespace vistrel::cli
