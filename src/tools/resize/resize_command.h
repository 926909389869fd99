// Vistrel - picture viewer and organiser.
#pragma once

#include <string>

#include "picture/picture.h"
#include "tools/resize/resize_prompts.h"

class QWidget;

namespace vistrel::resize {

// The viewer's "&Resize" command: copies the picture into the dialog and, when the dialog ends
// with OK, makes the picture its resampled bitmap. Returns whether the picture changed.
// A picture that cannot be turned into a bitmap throws Error before the dialog shows.
bool RunResizeCommand(Picture& picture, const std::string& data_folder, ResizePrompts& prompts, QWidget* parent);

}  // namespace vistrel::resize
