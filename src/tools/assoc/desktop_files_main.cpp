// Vistrel - picture viewer and organiser.
// Build step: writes the installed desktop entry and MIME package from the file-type table.
//   vistrel-desktop-files OUTPUT_FOLDER
#include <cstdio>
#include <exception>
#include <string>

#include "tools/assoc/assoc_types.h"
#include "util/file_io.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vistrel-desktop-files OUTPUT_FOLDER\n");
    return 2;
  }
  try {
    using namespace vistrel;
    const std::string folder = argv[1];
    const std::string entry = assoc::DesktopEntryText("vistrel");
    const std::string package = assoc::MimePackageXml(assoc::OwnMimeTypes());
    WriteFileAtomically(folder + "/" + std::string(assoc::kDesktopId), std::vector<std::uint8_t>(entry.begin(), entry.end()));
    WriteFileAtomically(folder + "/" + std::string(assoc::kMimePackageName),
                        std::vector<std::uint8_t>(package.begin(), package.end()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vistrel-desktop-files: %s\n", e.what());
    return 1;
  }
  return 0;
}
