// Vistrel - picture viewer and organiser.
// The picture formats whose files the codecs turn into one bitmap, nothing drawn: by extension,
// the kind and the reader. These are the rows of the picture layer's format table for the kinds
// that hold only pixels, for programs that read pictures without that layer (the command line's
// plain route); a test holds the two tables together. A Qt-free reader of a newer format adds
// its row here as well as there.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bitmap.h"
#include "formats/decode_options.h"

namespace vistrel {

// The kinds of such pictures; RasterKindName gives the names the picture layer's kinds have.
enum class RasterKind { Bitmap, Jpeg, Png, Targa, Dib, Wbmp };

const char* RasterKindName(RasterKind kind);

struct RasterPicture {
  RasterKind kind = RasterKind::Bitmap;
  Bitmap pixels;
  // A JPEG's own file, kept while the pixels are unchanged so that it saves byte for byte.
  std::vector<std::uint8_t> source_bytes;
  // What the decoder warned about while the picture still came out whole (a JPEG that ends early).
  std::vector<std::string> warnings;
  // 32-bit pixels whose fourth byte is straight alpha (a PNG with transparency), which the picture
  // layer composes over white by drawing; otherwise a fourth byte is unused.
  bool straight_alpha = false;
};

struct RasterFormat {
  const char* extension;  // lower case, no dot
  RasterKind kind;
  // Decodes a whole file; throws Error on bad data.
  RasterPicture (*read)(std::vector<std::uint8_t> bytes, const DecodeOptions& options);
  // Whether the file is of the form read here; null: every file of the extension. (A ".png"
  // that is an MNG or JNG is an animation, which the picture layer plays; so would be an animated
  // WebP under a row of its own.)
  bool (*takes)(std::span<const std::uint8_t> bytes);
  // Reads the file itself without holding all of its bytes beside the picture (the same results
  // and errors as `read` of its bytes); null: read the bytes, then decode them.
  RasterPicture (*read_file)(const std::string& path, const DecodeOptions& options) = nullptr;
};

// Every row, one per extension.
std::span<const RasterFormat> RasterFormats();

// The row for an extension (any case, with or without its dot); null when none.
const RasterFormat* FindRasterFormat(const std::string& extension);

}  // namespace vistrel
