// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "archive/comic/comic_archive.h"
#include "archive/zlb/zlb_archive.h"
#include "cli/commands.h"
#include "formats/bitmap.h"
#include "formats/messages.h"
#include "formats/picture/picture_format_registry.h"
#include "formats/picture/save_image.h"
#include "formats/picture/viewer_load.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel::cli {

namespace {

// Entry N of an image library or page N of a comic archive, decoded by its name's extension.
std::unique_ptr<Graphic> LoadContainerEntry(const std::string& path, int index) {
  const std::string ext = ToLowerAscii(FileExtension(path));
  std::string name;
  std::vector<std::uint8_t> bytes;
  if (ext == ".ilib") {
    TZLBArchive zlb;
    zlb.MaxStreamSize = kMaxPictureFileBytes;
    zlb.OpenArchive(path);
    name = zlb.GetEntry(index).Name;
    zlb.ExtractToStream(bytes, index);
  } else if (ext == ".cbz") {
    const ComicArchive comic(path);
    name = comic.MemberName(index);
    bytes = comic.MemberBytes(index, kMaxPictureFileBytes);
  } else {
    throw Error(ErrorCode::InvalidArgument, "--entry needs an image library (.iLib) or a comic archive (.cbz)");
  }
  return LoadGraphicFromBytes(PictureFormatRegistry::global(), name, std::move(bytes));
}

}  // namespace

int RunConvert(const Args& args) {
  std::vector<std::string> paths;
  int entry = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--entry") {
      char* end = nullptr;
      const long value = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
      if (i + 1 >= args.size() || args[i + 1].empty() || *end != '\0' || value < 0 || value > 0x7FFFFFFF) {
        std::fprintf(stderr, "vistrel-cli: convert: --entry needs an index (0-based)\n");
        return 2;
      }
      entry = static_cast<int>(value);
      ++i;
      continue;
    }
    paths.push_back(args[i]);
  }
  if (paths.size() != 2) {
    std::fprintf(stderr, "usage: vistrel-cli convert IN OUT [--entry N]\n");
    return 2;
  }
  std::unique_ptr<Graphic> graphic;
  try {
    graphic = entry >= 0 ? LoadContainerEntry(paths[0], entry) : LoadImageForViewer(paths[0]).graphic;
  } catch (const std::exception& e) {
    PrintError(paths[0], e.what());
    return 1;
  }
  return SaveForCommand(paths[1], *graphic);
}

}  // namespace vistrel::cli
