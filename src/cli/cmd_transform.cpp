// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "picture/picture.h"
#include "picture/picture_transforms.h"

namespace vistrel::cli {

// Applies one Image-menu command to a picture, as the viewer does, and saves the result.
int RunTransform(const Args& args) {
  TransformRequest request;
  if (const int status = ParseTransformArgs(args, request); status != kExitSuccess) return status;
  Picture picture;
  picture.setGraphic(LoadForCommand(request.in));
  if (!picture.hasGraphic()) return kExitFailed;
  try {
    switch (request.operation) {
      case TransformOperation::FlipH: FlipPicture(picture, FlipDirection::Horizontal); break;
      case TransformOperation::FlipV: FlipPicture(picture, FlipDirection::Vertical); break;
      case TransformOperation::Rotate: RotatePicture(picture, request.angle); break;
      case TransformOperation::Invert: InvertPicture(picture); break;
      case TransformOperation::None: break;
    }
  } catch (const std::exception& e) {
    PrintError(request.in, e.what());
    return kExitFailed;
  }
  return SaveForCommand(request.out, *picture.graphic());
}

}  // namespace vistrel::cli
