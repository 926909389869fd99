// Vistrel - picture viewer and organiser.
#include "picture/library_entry.h"

#include <utility>

#include "picture/picture_format_registry.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// Picks a decoder for an entry by the extension of its name and runs it on the entry's bytes. Both
// functions search this one table, so they agree on which names have a type; its keys must be
// lower case, since the extension is lower-cased before the comparison.
const std::pair<const char*, GraphicKind> kTypes[] = {
      {".bmp", GraphicKind::Bitmap}, {".gif", GraphicKind::Gif},       {".jpg", GraphicKind::Jpeg},
      {".png", GraphicKind::Png},    {".wmf", GraphicKind::Metafile},  {".emf", GraphicKind::Metafile},
      {".dib", GraphicKind::Dib},    {".wbmp", GraphicKind::Wbmp},     {".mng", GraphicKind::Png},
      {".jng", GraphicKind::Png},
};

}  // namespace

bool HasLibraryEntryType(const std::string& name) {
  const std::string ext = ToLowerAscii(FileExtension(name));
  for (const auto& [key, kind] : kTypes)
    if (ext == key) return true;
  return false;
}

std::unique_ptr<Graphic> DecodeLibraryEntry(const std::string& name, std::vector<std::uint8_t> bytes,
                                            const DecodeOptions& options) {
  const std::string ext = ToLowerAscii(FileExtension(name));
  // Each kind in the table has a case in LoaderForKind(), so the loader called here is not null.
  for (const auto& [key, kind] : kTypes)
    if (ext == key) return LoaderForKind(kind)(std::move(bytes), options);
  return nullptr;
}

}  // namespace vistrel
