// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/file_types.h"
#include "formats/picture/picture_format_registry.h"
#include "formats/picture/viewer_load.h"
#include "util/file_io.h"

namespace vistrel::cli {

bool InfoNeedsGui(const Args& args) {
  if (args.size() != 1) return false;
  switch (RouteForFile(args[0])) {
    case LoadRoute::Pcx:
    case LoadRoute::Camera411:
    case LoadRoute::Pgm:
    case LoadRoute::Dicom:
    case LoadRoute::Tiff:
    case LoadRoute::Library:  // refused by info without reading
    case LoadRoute::Comic:
      return false;
    case LoadRoute::Registry:
      break;
    default:
      return true;  // the icon is drawn onto a bitmap; matrix files are not read yet
  }
  const PictureFormatEntry* entry = PictureFormatRegistry::global().find(FileExtension(args[0]));
  if (!entry) return false;  // fails before any drawing
  switch (entry->kind) {
    case GraphicKind::Bitmap:
    case GraphicKind::Jpeg:
    case GraphicKind::Gif:
    case GraphicKind::Png:
    case GraphicKind::Targa:
    case GraphicKind::Dib:
    case GraphicKind::Wbmp:
      return false;  // decoded into pixels; nothing is drawn
    default:
      return true;
  }
}

int RunInfo(const Args& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: vistrel-cli info FILE\n");
    return 2;
  }
  const std::string& path = args[0];
  try {
    const LoadedImage image = LoadImageForViewer(path);
    const Graphic& g = *image.graphic;
    std::printf("type: %s\n", DescribeFileType(FileExtension(path)).c_str());
    std::printf("kind: %s\n", GraphicKindName(g.kind()));
    std::printf("width: %d\nheight: %d\n", g.width(), g.height());
    if (g.kind() == GraphicKind::Bitmap && g.bitmap()) std::printf("bits: %d\n", g.bitmap()->bitsPerPixel());
    return 0;
  } catch (const std::exception& e) {
    PrintError(path, e.what());
    return 1;
  }
}

}  // namespace vistrel::cli
