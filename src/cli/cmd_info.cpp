// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/file_types.h"
#include "formats/picture/viewer_load.h"
#include "util/file_io.h"

namespace vistrel::cli {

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
