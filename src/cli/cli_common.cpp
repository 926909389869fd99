// Vistrel - picture viewer and organiser.
// Reporting shared by the commands.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/messages.h"
#include "formats/picture/save_image.h"

namespace vistrel::cli {

void PrintError(const std::string& subject, const std::string& message) {
  std::fprintf(stderr, "vistrel-cli: %s: %s\n", subject.c_str(), message.c_str());
}

int SaveForCommand(const std::string& path, const Graphic& graphic) {
  try {
    if (SaveImageByExtension(path, graphic) == SaveOutcome::ExtensionNotSaved) {
      PrintError(path, msg::kExtensionCannotBeSaved);
      return 2;
    }
  } catch (const std::exception& e) {
    PrintError(path, e.what());
    return 1;
  }
  return 0;
}

}  // namespace vistrel::cli
