// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/decode_options.h"
#include "picture/graphic.h"

namespace vistrel {

class Picture;

// Decodes a whole file's bytes into a graphic; throws Error on bad data. Photo decoders follow the
// options (auto-rotation); the others ignore them.
using GraphicLoader = std::function<std::unique_ptr<Graphic>(std::vector<std::uint8_t> bytes, const DecodeOptions& options)>;

struct PictureFormatEntry {
  std::string extension;  // lower case, no dot
  std::string description;
  GraphicKind kind;
  GraphicLoader loader;
};

// The ordered table extension -> description -> kind through which pictures load by extension.
// Entries are only ever appended; a lookup scans from the newest entry back, so the latest
// registration of an extension wins.
class PictureFormatRegistry {
 public:
  // The program-wide registry.
  static PictureFormatRegistry& global();

  void add(PictureFormatEntry entry);
  // The entry for an extension (any case, with or without the dot); null when none.
  const PictureFormatEntry* find(const std::string& extension) const;
  const std::vector<PictureFormatEntry>& entries() const { return entries_; }

 private:
  std::vector<PictureFormatEntry> entries_;
};

// The loader that decodes files of a picture kind.
GraphicLoader LoaderForKind(GraphicKind kind);

// Appends a row to the global registry with the loader of the kind, unless that row is already
// the one an extension finds.
void RegisterPictureFormat(const std::string& extension, const std::string& description, GraphicKind kind);

// The codecs' own registrations (bmp, rle, ico, wmf, emf, jpe, jfif, ...), made once at start-up
// before the main window adds its rows.
void RegisterCodecFormats(PictureFormatRegistry& registry);
// The rows the main window and the thumbnail dialog both register when they are created (WMF,
// EMF, PNG, TGA, DIB, JPG, JPEG, WBMP, GIF, MNG, JNG).
void RegisterCommonPictureFormats();
// The main window's rows: the common ones and DXF.
void RegisterMainWindowFormats();

// Loads a file through the registry by the text after its last dot. On any failure the picture
// is left as it was and Error propagates.
void LoadPictureFromFile(Picture& picture, const std::string& path, const DecodeOptions& options = {});
// The same for one registry, for tests and tools.
std::unique_ptr<Graphic> LoadGraphicFromFile(const PictureFormatRegistry& registry, const std::string& path,
                                             const DecodeOptions& options = {});
// Decodes bytes held in memory (a container entry) by the extension of `name`.
std::unique_ptr<Graphic> LoadGraphicFromBytes(const PictureFormatRegistry& registry, const std::string& name,
                                              std::vector<std::uint8_t> bytes, const DecodeOptions& options = {});

}  // namespace vistrel
