// Vistrel - picture viewer and organiser.
#include <cstdio>

#include "cli/commands.h"

namespace vistrel::cli {

int RunDicom(const Args&) {
  std::fprintf(stderr, "vistrel-cli: dicom: not available in this build\n");
  return 2;
}

}  // namespace vistrel::cli
