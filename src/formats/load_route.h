// Vistrel - picture viewer and organiser.
// Which reader a file goes to, by its name (and a DICOM mark): plain, so that programs without the
// picture layer choose exactly as the viewer does.
#pragma once

#include <string>

namespace vistrel {

// How the viewer reads a file, chosen by its lower-cased extension compared whole; a file whose
// bytes 128 to 131 are "DICM" takes the DICOM route whatever its extension (containers excepted).
// Registry: by the picture format table.
enum class LoadRoute { Pcx, Icon, Camera411, Pgm, Matrix, Dicom, Library, Comic, Tiff, Registry };

LoadRoute RouteForFile(const std::string& path);

// Whether the file's bytes 128 to 131 are "DICM".
bool IsDicomMarkedFile(const std::string& path);

}  // namespace vistrel
