// Vistrel - picture viewer and organiser.
// The command line's plain route: the pictures it reads, changes and writes without the picture
// layer, with exactly the results and messages of that layer. Whatever would need drawing (an icon,
// a metafile, an animation, transparency composed over a colour) is answered with "needs drawing",
// before anything was printed or written, and the command goes to vistrel-cli-qt.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/raster_formats.h"

namespace vistrel::cli {

// What loading a file on the plain route gave.
struct PlainLoad {
  bool needs_drawing = false;  // not read here: nothing was printed
  // The lines the viewer's load would have printed ("<path>: <text>" each), in order: the error of
  // a failed read, or the reader's notices and warnings.
  std::vector<std::string> messages;
  std::optional<RasterPicture> picture;  // empty when the reading failed
  int frames = 1;                        // of a multi-frame DICOM file
};

// Reads a picture file (not a container) as LoadForCommand does; `frame` picks the frame of a
// multi-frame DICOM file.
PlainLoad LoadPlain(const std::string& path, int frame = 0);

// Prints the load's lines on standard error as "vistrel-cli: <path>: <text>".
void PrintLoadMessages(const std::string& path, const PlainLoad& load);

// The pixels the picture layer's writers and the resize take as they are (its bitmap form);
// null when a PNG's transparency must first be composed over white, which is drawing.
const Bitmap* PlainPixels(const RasterPicture& picture);

// The picture as 24-bit pixels drawn on white, as the picture layer renders it; empty when that
// needs drawing (PNG transparency, 15- and 16-bit pixels). Throws Error for a picture of no size.
std::optional<Bitmap> PlainRender24(const RasterPicture& picture);

// The encoded file for `path`'s extension, as SaveImageByExtension writes it.
struct PlainEncoding {
  enum class Outcome { Encoded, NotSaved, NeedsDrawing } outcome = Outcome::Encoded;
  std::vector<std::uint8_t> bytes;
  // A bitmap file is written straight from the picture's rows after `bytes` (its headers), so
  // that a large picture is not held twice; null for the other writers.
  const Bitmap* bmp_rows = nullptr;
};
// Throws Error as the writer would.
PlainEncoding EncodePlain(const RasterPicture& picture, const std::string& path);

// The exit status vistrel-cli would give for saving `picture` as `path` after a load whose lines
// are `load_messages` (printed first, once it is clear that no drawing is needed), or
// kDelegateToDrawing. Writes the file on success.
int SavePlain(const std::string& path, const RasterPicture& picture, const std::string& source,
              const PlainLoad* load);

// A plain command's answer that the command must run in vistrel-cli-qt instead.
inline constexpr int kDelegateToDrawing = -1;

// Thrown from deep inside a plain command (past every handler of std::exception) when the file
// needs a library that only vistrel-cli-qt loads; nothing was printed or written yet.
struct NeedsFullProgram {};

}  // namespace vistrel::cli
