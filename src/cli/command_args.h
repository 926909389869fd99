// Vistrel - picture viewer and organiser.
// The argument rules of the commands that both programs run (transform, resize), in one place so
// that their usage errors read the same whichever program answers.
#pragma once

#include <string>

#include "cli/commands.h"
#include "formats/transform/resample_filters.h"

namespace vistrel::cli {

enum class TransformOperation { None, FlipH, FlipV, Rotate, Invert };

struct TransformRequest {
  std::string in, out;
  TransformOperation operation = TransformOperation::None;
  int angle = 0;  // of --rotate
};

// Fills `request`; kExitSuccess, or kExitUsage after printing the usage error.
int ParseTransformArgs(const Args& args, TransformRequest& request);

struct ResizeRequest {
  std::string in, out;
  int width = 0, height = 0;
  ResampleFilter filter = ResampleFilter::Mitchell;
};

int ParseResizeArgs(const Args& args, ResizeRequest& request);

// The resize dialog's support width, used for every kernel.
inline constexpr float kResizeSupport = 3.0f;

}  // namespace vistrel::cli
