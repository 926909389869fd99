// Vistrel - picture viewer and organiser.
#pragma once

#include <string>

#include "picture/viewer_load.h"

namespace vistrel {

// The viewer's DICOM route: one frame's picture as a bitmap graphic plus the header listing.
LoadedImage LoadDicomForViewer(const std::string& path, int frame = 0);

}  // namespace vistrel
