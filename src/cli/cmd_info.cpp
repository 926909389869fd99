// Vistrel - picture viewer and organiser.
#include <algorithm>
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/file_types.h"
#include "picture/graphic.h"
#include "picture/picture_format_registry.h"
#include "picture/viewer_load.h"
#include "util/file_io.h"

namespace vistrel::cli {

bool InfoNeedsGui(const Args& args) {
  // An entry of a container may be a metafile, which is drawn.
  if (std::find(args.begin(), args.end(), "--entry") != args.end()) return true;
  if (args.size() != 1) return false;  // a usage error
  switch (RouteForFile(args[0])) {
    case LoadRoute::Pcx:
    case LoadRoute::Camera411:
    case LoadRoute::Pgm:
    case LoadRoute::Matrix:
    case LoadRoute::Dicom:
    case LoadRoute::Tiff:
    case LoadRoute::Library:  // kind and entry count only
    case LoadRoute::Comic:
      return false;
    case LoadRoute::Registry:
      break;
    default:
      return true;  // the icon is drawn onto a bitmap
  }
  const PictureFormatEntry* entry = PictureFormatRegistry::global().find(FileExtension(args[0]));
  if (!entry) return false;  // fails before any drawing
  switch (entry->kind) {
    case GraphicKind::Bitmap:
    case GraphicKind::Jpeg:
    case GraphicKind::Gif:
    case GraphicKind::Png:
    case GraphicKind::WebP:
    case GraphicKind::Avif:
    case GraphicKind::Heif:
    case GraphicKind::Jxl:
    case GraphicKind::Raw:
    case GraphicKind::Targa:
    case GraphicKind::Dib:
    case GraphicKind::Wbmp:
      return false;  // decoded into pixels; nothing is drawn
    default:
      return true;
  }
}

namespace {

void PrintPicture(const Graphic& g) {
  std::printf("kind: %s\n", GraphicKindName(g.kind()));
  std::printf("width: %d\nheight: %d\n", g.width(), g.height());
  if (g.kind() == GraphicKind::Bitmap && g.bitmap()) std::printf("bits: %d\n", g.bitmap()->bitsPerPixel());
  if (g.frameCount() > 1) std::printf("frames: %d\n", g.frameCount());
  if (g.pageCount() > 1) std::printf("pages: %d\n", g.pageCount());
}

// A library or comic: its kind and entry count, or one entry's name, kind and size.
int DescribeContainer(const std::string& path, int entry) {
  if (entry < 0) return DescribeContainerEntries(path);
  try {
    const ContainerEntry e = ReadContainerEntry(path, entry);
    std::printf("name: %s\n", e.name.c_str());
    if (e.picture) PrintPicture(*e.picture);
    else std::printf("kind: none\n");  // the viewer shows nothing for it
    std::printf("bytes: %zu\n", e.bytes.size());
    return kExitSuccess;
  } catch (const std::exception& ex) {
    PrintError(path, ex.what());
    return kExitFailed;
  }
}

}  // namespace

int RunInfo(const Args& arguments) {
  Args args = arguments;
  int entry = -1;
  if (!TakeEntryOption(args, "info", entry)) return kExitUsage;
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: vistrel-cli info FILE [--entry N]\n");
    return kExitUsage;
  }
  const std::string& path = args[0];
  if (IsContainer(path)) return DescribeContainer(path, entry);
  if (entry >= 0) {
    std::fprintf(stderr, "vistrel-cli: info: --entry needs an image library (.iLib) or a comic archive (.cbz)\n");
    return kExitUsage;
  }
  int frames = 1;
  const std::unique_ptr<Graphic> g = LoadForCommand(path, 0, &frames);
  if (!g) return kExitFailed;
  // A DICOM file is known by its mark too, whatever its name.
  const bool dicom = RouteForFile(path) == LoadRoute::Dicom;
  std::printf("type: %s\n", DescribeFileType(dicom ? ".dicom" : FileExtension(path)).c_str());
  PrintPicture(*g);
  if (dicom) std::printf("frames: %d\n", frames);
  return kExitSuccess;
}

}  // namespace vistrel::cli
