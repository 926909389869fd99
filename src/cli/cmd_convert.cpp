// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "picture/graphic.h"

namespace vistrel::cli {

// Turns one picture into another file: it takes the options out of a copy of the arguments, gets a
// Graphic and hands it to SaveForCommand. A container needs --entry and goes through
// ReadContainerEntry, while a plain file goes through LoadForCommand. For both indexes -1 means
// not given, so 0 is a real choice.
int RunConvert(const Args& arguments) {
  Args paths = arguments;
  int entry = -1;
  int frame = -1;
  if (!TakeEntryOption(paths, "convert", entry) || !TakeFrameOption(paths, "convert", frame)) return kExitUsage;
  // The options are gone by now, so exactly IN and OUT must remain.
  if (paths.size() != 2 || (entry >= 0 && frame >= 0)) {
    std::fprintf(stderr, "usage: vistrel-cli convert IN OUT [--entry N | --frame N]\n");
    return kExitUsage;
  }
  const std::string& in = paths[0];
  std::unique_ptr<Graphic> graphic;
  if (entry >= 0) {
    if (!IsContainer(in)) {
      std::fprintf(stderr, "vistrel-cli: convert: --entry needs an image library (.iLib) or a comic archive (.cbz)\n");
      return kExitUsage;
    }
    try {
      ContainerEntry e = ReadContainerEntry(in, entry);
      if (!e.picture) {
        PrintError(in, "entry " + std::to_string(entry) + " (" + e.name + ") is not a picture the viewer shows");
        return kExitFailed;
      }
      graphic = std::move(e.picture);
    } catch (const std::exception& ex) {
      PrintError(in, ex.what());
      return kExitFailed;
    }
  } else if (IsContainer(in)) {
    PrintError(in, "a container holds several pictures: name one with --entry N");
    return kExitUsage;
  } else {
    // Without --frame, frame 0 is loaded.
    graphic = LoadForCommand(in, frame < 0 ? 0 : frame);
    if (!graphic) return kExitFailed;
  }
  return SaveForCommand(paths[1], *graphic);
}

}  // namespace vistrel::cli
