// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/graphic.h"

namespace vistrel {

enum class SaveOutcome {
  Saved,
  ExtensionNotSaved,  // no writer for the extension: nothing was written
};

// Encodes a graphic into the bytes of one file format. The path is passed for writers whose
// output depends on the name (WMF against EMF).
using ImageWriter = std::vector<std::uint8_t> (*)(const Graphic& graphic, const std::string& path);

struct WriterEntry {
  const char* extension;  // lower case, with the dot
  ImageWriter writer;
};

// The writer table in lookup order. A row whose writer is null cannot be saved (yet).
const std::vector<WriterEntry>& WriterTable();

// The writer for a file name's extension (any case); null when the extension cannot be saved.
ImageWriter FindWriter(const std::string& path);

// Writes the graphic in the format named by the file's extension. The file is written beside
// the target and renamed over it, so a failing writer never destroys an existing file.
// Writer failures throw Error.
SaveOutcome SaveImageByExtension(const std::string& path, const Graphic& graphic);

// Whether saving `graphic` to `path` needs none of its pixels: a picture shown in parts going
// to a JPEG name is written as its file's bytes, unchanged.
bool SavesWithoutPixels(const std::string& path, const Graphic& graphic);

// The graphic's pixels as a bitmap: its own bitmap for raster kinds, else a 24-bit rendering on
// white (a new bitmap is white). A network graphic with alpha is rendered too, so its
// transparency is composed over white instead of being dropped.
Bitmap GraphicAsBitmap(const Graphic& graphic);

}  // namespace vistrel
