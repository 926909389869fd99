// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/file_types.h"
#include "formats/picture/graphic.h"
#include "util/file_io.h"

namespace vistrel::cli {

namespace {

void PrintPicture(const Graphic& g) {
  std::printf("kind: %s\n", GraphicKindName(g.kind()));
  std::printf("width: %d\nheight: %d\n", g.width(), g.height());
  if (g.kind() == GraphicKind::Bitmap && g.bitmap()) std::printf("bits: %d\n", g.bitmap()->bitsPerPixel());
}

// A library or comic: its kind and entry count, or one entry's name, kind and size.
int DescribeContainer(const std::string& path, int entry) {
  try {
    if (entry < 0) {
      const int count = ContainerEntryCount(path);
      std::printf("type: %s\n", DescribeFileType(FileExtension(path)).c_str());
      std::printf("kind: %s\nentries: %d\n", ContainerKind(path).c_str(), count);
      return kExitSuccess;
    }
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
  const std::unique_ptr<Graphic> g = LoadForCommand(path);
  if (!g) return kExitFailed;
  std::printf("type: %s\n", DescribeFileType(FileExtension(path)).c_str());
  PrintPicture(*g);
  return kExitSuccess;
}

}  // namespace vistrel::cli
