// Vistrel - picture viewer and organiser.
#include <cstdio>

#include "cli/commands.h"

namespace vistrel::cli {

int RunResize(const Args&) {
  std::fprintf(stderr, "vistrel-cli: resize: not available in this build\n");
  return 2;
}

}  // namespace vistrel::cli
