// Vistrel - picture viewer and organiser.
#include <cstdio>

#include "cli/commands.h"

namespace vistrel::cli {

int RunIlib(const Args&) {
  std::fprintf(stderr, "vistrel-cli: ilib: not available in this build\n");
  return 2;
}

}  // namespace vistrel::cli
