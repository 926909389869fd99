// Vistrel - picture viewer and organiser.
#pragma once

#include <string>

#include "picture/viewer_load.h"

namespace vistrel {

// The viewer's ".dicom" route: the grey picture as a bitmap graphic plus the header listing.
LoadedImage LoadDicomForViewer(const std::string& path);

}  // namespace vistrel
