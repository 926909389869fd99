// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/messages.h"
#include "formats/picture/save_image.h"
#include "formats/picture/viewer_load.h"

namespace vistrel::cli {

int RunConvert(const Args& args) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--entry") {
      std::fprintf(stderr, "vistrel-cli: convert: --entry needs a container, and no container format is available yet\n");
      return 2;
    }
    paths.push_back(args[i]);
  }
  if (paths.size() != 2) {
    std::fprintf(stderr, "usage: vistrel-cli convert IN OUT\n");
    return 2;
  }
  std::unique_ptr<Graphic> graphic;
  try {
    graphic = LoadImageForViewer(paths[0]).graphic;
  } catch (const std::exception& e) {
    PrintError(paths[0], e.what());
    return 1;
  }
  try {
    if (SaveImageByExtension(paths[1], *graphic) == SaveOutcome::ExtensionNotSaved) {
      PrintError(paths[1], msg::kExtensionCannotBeSaved);
      return 2;
    }
  } catch (const std::exception& e) {
    PrintError(paths[1], e.what());
    return 1;
  }
  return 0;
}

}  // namespace vistrel::cli
