// Vistrel - picture viewer and organiser.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/messages.h"
#include "picture/picture.h"
#include "picture/picture_transforms.h"
#include "picture/save_image.h"

namespace vistrel::cli {

namespace {

enum class Operation { None, FlipH, FlipV, Rotate, Invert };

int Usage() {
  std::fprintf(stderr, "usage: vistrel-cli transform IN OUT (--flip-h | --flip-v | --rotate 90|180|270 | --invert)\n");
  return kExitUsage;
}

}  // namespace

// Applies one Image-menu command to a picture, as the viewer does, and saves the result.
int RunTransform(const Args& args) {
  std::vector<std::string> paths;
  Operation op = Operation::None;
  int angle = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    Operation next = Operation::None;
    if (a == "--flip-h") {
      next = Operation::FlipH;
    } else if (a == "--flip-v") {
      next = Operation::FlipV;
    } else if (a == "--invert") {
      next = Operation::Invert;
    } else if (a == "--rotate") {
      if (i + 1 >= args.size()) return Usage();
      const std::string& value = args[++i];
      if (value == "90" || value == "180" || value == "270") {
        angle = std::stoi(value);
      } else {
        std::fprintf(stderr, "vistrel-cli: transform: --rotate takes 90, 180 or 270\n");
        return kExitUsage;
      }
      next = Operation::Rotate;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "vistrel-cli: transform: unknown option '%s'\n", a.c_str());
      return Usage();
    } else {
      paths.push_back(a);
      continue;
    }
    if (op != Operation::None) {
      std::fprintf(stderr, "vistrel-cli: transform: give exactly one operation\n");
      return kExitUsage;
    }
    op = next;
  }
  if (paths.size() != 2 || op == Operation::None) return Usage();

  Picture picture;
  picture.setGraphic(LoadForCommand(paths[0]));
  if (!picture.hasGraphic()) return kExitFailed;
  try {
    switch (op) {
      case Operation::FlipH: FlipPicture(picture, FlipDirection::Horizontal); break;
      case Operation::FlipV: FlipPicture(picture, FlipDirection::Vertical); break;
      case Operation::Rotate: RotatePicture(picture, angle); break;
      case Operation::Invert: InvertPicture(picture); break;
      case Operation::None: break;
    }
  } catch (const std::exception& e) {
    PrintError(paths[0], e.what());
    return kExitFailed;
  }
  return SaveForCommand(paths[1], *picture.graphic());
}

}  // namespace vistrel::cli
