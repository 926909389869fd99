// Vistrel - picture viewer and organiser.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/picture/graphic.h"

namespace vistrel {

// How the viewer reads a file, chosen by its lower-cased extension compared whole.
enum class LoadRoute { Pcx, Icon, Camera411, Pgm, Matrix, Dicom, Library, Comic, Tiff, Registry };

LoadRoute RouteForFile(const std::string& path);

struct LoadedImage {
  std::unique_ptr<Graphic> graphic;
  std::vector<std::string> listing;  // header lines to show after a DICOM read
};

// Reads a file the way the viewer does for every route except the containers (Library, Comic),
// which the caller handles. Throws Error on failure.
LoadedImage LoadImageForViewer(const std::string& path);

}  // namespace vistrel
