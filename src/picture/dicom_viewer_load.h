// Vistrel - picture viewer and organiser.
#pragma once

#include <string>

#include "picture/viewer_load.h"

namespace vistrel {

// The viewer's DICOM route: one frame's picture as a bitmap graphic plus the header listing.
LoadedImage LoadDicomForViewer(const std::string& path, int frame = 0);

// True when the file's bytes 128 to 131 are "DICM" (false when it cannot be read).
bool IsDicomMarkedFile(const std::string& path);

}  // namespace vistrel
