// Vistrel - picture viewer and organiser.
// vistrel-cli: the picture core for batch work and tests.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "formats/picture/picture_format_registry.h"

namespace {

struct Command {
  const char* name;
  const char* usage;
  int (*run)(const vistrel::cli::Args&);
  // Whether the command draws (metafiles, fonts) and so needs a GUI application; null: always.
  bool (*needs_gui)(const vistrel::cli::Args&) = nullptr;
};

const Command kCommands[] = {
    {"info", "info FILE                 print type, kind and size of a picture", vistrel::cli::RunInfo,
     vistrel::cli::InfoNeedsGui},
    {"convert", "convert IN OUT [--entry N] load IN as the viewer does and save it as OUT", vistrel::cli::RunConvert},
    {"dicom", "dicom FILE                print the header listing of a DICOM file", vistrel::cli::RunDicom},
    {"transform", "transform IN OUT (--flip-h|--flip-v|--rotate 90|180|270|--invert)", vistrel::cli::RunTransform},
    {"resize", "resize IN OUT WIDTH HEIGHT [--filter NAME]", vistrel::cli::RunResize},
    {"ilib", "ilib (create|list|extract|add|update|delete) ...  work on image libraries\n"
             "      ilib create OUT.iLib FILES...  new library of FILES in order (OUT must not exist)\n"
             "      ilib list LIB                  index, name, size, stored size, stored|compressed, CRC-32 (tabs)\n"
             "      ilib extract LIB DIR [INDEX]   every entry, or entry INDEX (0-based), into DIR\n"
             "      ilib add LIB FILES...          append FILES (a present name is added again, with a warning)\n"
             "      ilib update LIB NAME FILE      replace the bytes of the first entry NAME by FILE's\n"
             "      ilib delete LIB NAMES...       remove the first entry of each NAME\n"
             "      [--level none|fastest|default|maximum]  compression of the changes (default maximum)",
     vistrel::cli::RunIlib},
};

void PrintHelp(std::FILE* out) {
  std::fprintf(out, "usage: vistrel-cli COMMAND [ARGS]\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out, "\n'vistrel-cli COMMAND --help' describes one command.\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    PrintHelp(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  vistrel::RegisterMainWindowFormats();

  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) != 0) continue;
    vistrel::cli::Args args(argv + 2, argv + argc);
    // Drawing (metafiles, fonts) needs a GUI application; no display is needed. A command that
    // only decodes pixels goes without: starting one costs the platform plugin and fontconfig.
    int qt_argc = 1;
    std::unique_ptr<QGuiApplication> app;
    if (!c.needs_gui || c.needs_gui(args)) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
      app = std::make_unique<QGuiApplication>(qt_argc, argv);
    }
    for (const std::string& a : args) {
      if (a == "--help") {
        std::printf("usage: vistrel-cli %s\n", c.usage);
        return 0;
      }
    }
    return c.run(args);
  }
  std::fprintf(stderr, "vistrel-cli: unknown command '%s'\n", argv[1]);
  PrintHelp(stderr);
  return 2;
}
