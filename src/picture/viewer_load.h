// Vistrel - picture viewer and organiser.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/decode_options.h"
#include "formats/load_route.h"
#include "picture/graphic.h"

namespace vistrel {

// The icon route's picture: the icon drawn stretched over a white bitmap of its own size.
Bitmap DrawIconFile(std::vector<std::uint8_t> bytes);

// A message a reader wants shown to the user while the picture still loads (a partly read
// TIFF, for example); the viewer shows it in a message box with this title. `read_failed` marks
// the notices that say the picture itself could not be read (the viewer still shows what came,
// the command line writes nothing and fails). A `warning` says the picture came out whole but
// not cleanly (a JPEG that ends early): the command line prints it, the viewer just shows the
// picture, as other viewers do.
struct LoadNotice {
  std::string title;
  std::string text;
  bool read_failed = false;
  bool warning = false;
};

struct LoadedImage {
  std::unique_ptr<Graphic> graphic;
  std::vector<std::string> listing;  // header lines to show after a DICOM read
  std::vector<LoadNotice> notices;
  int frames = 1;  // frames of a multi-frame DICOM file; `graphic` shows the one asked for
};

// What a load may do besides reading: the matrix route saves a copy of the picture it builds
// as a Windows bitmap at `matrix_copy_path` (nothing when empty). `decode` reaches the decoders
// of photos (auto-rotation).
struct ViewerLoadOptions {
  std::string matrix_copy_path;
  int dicom_frame = 0;  // the frame of a multi-frame DICOM file to show (0-based)
  DecodeOptions decode;
};

// Reads a file the way the viewer does for every route except the containers (Library, Comic),
// which the caller handles. Throws Error on failure. With a decoder process set
// (SetViewerDecoder), the files it reads are decoded there.
LoadedImage LoadImageForViewer(const std::string& path, const ViewerLoadOptions& options = {});

// The same reading, with no side effects (default options), bound now to its reader (for the
// registry route, to a snapshot of the registry), so that it can run later on another thread
// while the registry may grow.
std::function<LoadedImage()> BindViewerLoad(const std::string& path, const DecodeOptions& decode = {});

}  // namespace vistrel
