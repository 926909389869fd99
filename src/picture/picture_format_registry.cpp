// Vistrel - picture viewer and organiser.
#include "picture/picture_format_registry.h"

#include "picture/picture.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {

namespace {

// Maps file extensions to loaders and loads pictures through that table. Every extension passes
// through one normalisation, both when a row is added and when it is looked up, so ".PNG" and
// "png" meet as "png". Registration goes to one shared registry, which fills itself with the codec
// rows on first use; the load functions look up the loader first and then hand it the file's
// bytes.
std::string NormaliseExtension(const std::string& extension) {
  std::string ext = ToLowerAscii(extension);
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return ext;
}

}  // namespace

PictureFormatRegistry& PictureFormatRegistry::global() {
  // The lambda runs once, on the first call. It must fill the table through the reference it
  // passes on: RegisterPictureFormat would call global() again while this static is still being
  // initialised. The registry is never deleted, so it stays usable during program exit.
  static PictureFormatRegistry* registry = [] {
    auto* r = new PictureFormatRegistry;
    RegisterCodecFormats(*r);
    return r;
  }();
  return *registry;
}

void PictureFormatRegistry::add(PictureFormatEntry entry) {
  entry.extension = NormaliseExtension(entry.extension);
  entries_.push_back(std::move(entry));
}

const PictureFormatEntry* PictureFormatRegistry::find(const std::string& extension) const {
  const std::string ext = NormaliseExtension(extension);
  // The result points into the vector, so a later add() may leave it dangling.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->extension == ext) return &*it;
  return nullptr;
}

void RegisterPictureFormat(const std::string& extension, const std::string& description, GraphicKind kind) {
  PictureFormatRegistry& registry = PictureFormatRegistry::global();
  // Registering the row that already wins changes nothing; a dialog that registers its rows each
  // time it opens must not grow the table.
  const PictureFormatEntry* current = registry.find(extension);
  if (current && current->description == description && current->kind == kind) return;
  registry.add({extension, description, kind, LoaderForKind(kind)});
}

void RegisterCommonPictureFormats() {
  RegisterPictureFormat("WMF", "WMF image", GraphicKind::Metafile);
  RegisterPictureFormat("EMF", "EMF image", GraphicKind::Metafile);
  RegisterPictureFormat("png", "PNG image", GraphicKind::Png);
  RegisterPictureFormat("tga", "Targa image", GraphicKind::Targa);
  // Adds nothing: the newest "png" row is the equal one registered two calls earlier.
  RegisterPictureFormat("png", "PNG image", GraphicKind::Png);
  RegisterPictureFormat("DIB", "DIB image", GraphicKind::Dib);
  RegisterPictureFormat("JPG", "JPEG image", GraphicKind::Jpeg);
  RegisterPictureFormat("JPEG", "JPEG image", GraphicKind::Jpeg);
  RegisterPictureFormat("WBMP", "WBMP image", GraphicKind::Wbmp);
  RegisterPictureFormat("GIF", "GIF image", GraphicKind::Gif);
  RegisterPictureFormat("MNG", "MNG image", GraphicKind::Png);
  RegisterPictureFormat("JNG", "JNG image", GraphicKind::Png);
}

void RegisterMainWindowFormats() {
  RegisterCommonPictureFormats();
  RegisterPictureFormat("DXF", "DXF image", GraphicKind::Dxf);
}

std::unique_ptr<Graphic> LoadGraphicFromFile(const PictureFormatRegistry& registry, const std::string& path,
                                             const DecodeOptions& options) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: in "/a.d/scan" the dot is at 2 and the slash
  // at 4, so the extension is empty.
  const std::string ext = (dot == std::string::npos || (slash != std::string::npos && dot < slash)) ? std::string()
                                                                                                   : path.substr(dot + 1);
  const PictureFormatEntry* entry = registry.find(ext);
  // Checked before the read, so an unknown extension fails without touching the file.
  if (!entry || !entry->loader) throw Error(ErrorCode::UnknownFormat, "Unknown picture file extension ." + ext);
  return entry->loader(ReadFileBytes(path), options);
}

std::unique_ptr<Graphic> LoadGraphicFromBytes(const PictureFormatRegistry& registry, const std::string& name,
                                              std::vector<std::uint8_t> bytes, const DecodeOptions& options) {
  std::string ext = FileExtension(name);
  // The leading dot goes because the error message prints its own.
  if (!ext.empty()) ext.erase(0, 1);
  const PictureFormatEntry* entry = registry.find(ext);
  if (!entry || !entry->loader) throw Error(ErrorCode::UnknownFormat, "Unknown picture file extension ." + ext);
  return entry->loader(std::move(bytes), options);
}

void LoadPictureFromFile(Picture& picture, const std::string& path, const DecodeOptions& options) {
  picture.setGraphic(LoadGraphicFromFile(PictureFormatRegistry::global(), path, options));
}

}  // namespace vistrel
