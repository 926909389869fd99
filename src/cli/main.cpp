// Vistrel - picture viewer and organiser.
// vistrel-cli: the picture core for batch work and tests.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/commands.h"
#include "cli/quiet_gui.h"
#include "picture/picture_format_registry.h"

namespace {

struct Command {
  const char* name;
  const char* usage;
  int (*run)(const vistrel::cli::Args&);
  // Whether the command draws (metafiles, fonts) and so needs a GUI application; null: always.
  bool (*needs_gui)(const vistrel::cli::Args&) = nullptr;
};

const Command kCommands[] = {
    {"info", "info FILE [--entry N]     print type, kind and size of a picture; of an image library or comic\n"
             "                            archive its kind and number of entries, or entry N's name, kind and size",
     vistrel::cli::RunInfo, vistrel::cli::InfoNeedsGui},
    {"convert", "convert IN OUT [--entry N] load IN as the viewer does and save it as OUT\n"
                "                            (--frame N: frame N, 0-based, of a multi-frame DICOM file)",
     vistrel::cli::RunConvert},
    {"dicom", "dicom FILE                print the header listing of a DICOM file", vistrel::cli::RunDicom,
     [](const vistrel::cli::Args&) { return false; }},  // reads only: no drawing, no GUI application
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
    {"assoc", "assoc (list|unused|register) ...  the file associations of the viewer\n"
              "      assoc list                      extension, MIME type, class, Open command, used|unused (tabs)\n"
              "      assoc unused                    the extensions that \"Select Unused\" checks\n"
              "      assoc register [--program PATH] [EXT...]  make the viewer (default: vistrel beside this\n"
              "                                      program or on the search path) open EXT, as the dialog's OK does",
     vistrel::cli::RunAssoc},
    {"thumbs", "thumbs --out DIR [--prefix P] [--style 0..11] [--type jpg|gif|bmp] [--width W] [--height H]\n"
               "      [--exact] [--color 0xBBGGRR] [--threads N] FILES...\n"
               "      one decorated thumbnail per file into DIR, named P + name + type extension (defaults:\n"
               "      prefix tn_, style 4, JPEG, 150x150 fitted, colour black as 0x00BBGGRR, one thread per processor)",
     vistrel::cli::RunThumbs},
    {"collect", "collect --root DIR [--move] [--delete-duplicates] CSV... -- FILES...\n"
                "      sort FILES into the collections the CSV catalogues describe (by CRC-32 and size);\n"
                "      prints one row per action: type, source, destination, status (tabs)",
     vistrel::cli::RunCollect},
    {"search", "search (--dir DIR | --tree DIR) --criterion 'PHRASE|TYPE|USING'... [--copy-to DIR | --move-to DIR]\n"
               "      [--case] [--sub]   find pictures by name; TYPE contains|match, USING Path|Filename|\n"
               "      Extension|Full Filename; prints the found files unless copying or moving them",
     vistrel::cli::RunSearch},
    {"snx", "snx (create|list|extract) ...  work on exportable sets\n"
            "      snx create OUT.snx [FILES...]  new set of FILES in the order given (none: the empty set)\n"
            "      snx list SET                   name, size and file time of each member (tabs)\n"
            "      snx extract SET DIR            restore every member into DIR under its file name",
     vistrel::cli::RunSnx},
    {"matrix", "matrix FILE OUT            the picture of a matrix file (.vsmax), saved as OUT", vistrel::cli::RunMatrix},
    {"crypt", "crypt IN OUT --key KEY    XOR the picture with the key's stream (twice gives it back)",
     vistrel::cli::RunCrypt},
};

void PrintHelp(std::FILE* out) {
  std::fprintf(out, "usage: vistrel-cli COMMAND [ARGS]\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
  std::fprintf(out, "\n%s\n'vistrel-cli COMMAND --help' describes one command.\n\n%s", vistrel::cli::kGlobalOptionsHelp,
               vistrel::cli::kExitStatusHelp);
}

}  // namespace

int main(int argc, char** argv) {
  // Global options may stand before or after the command's name.
  vistrel::cli::Args words(argv + 1, argv + argc);
  vistrel::cli::TakeGlobalOptions(words);
  if (words.empty() || words[0] == "--help" || words[0] == "-h") {
    PrintHelp(words.empty() ? stderr : stdout);
    return words.empty() ? vistrel::cli::kExitUsage : vistrel::cli::kExitSuccess;
  }
  vistrel::RegisterMainWindowFormats();

  for (const Command& c : kCommands) {
    if (words[0] != c.name) continue;
    vistrel::cli::Args args(words.begin() + 1, words.end());
    // --sandbox: pictures are decoded in the confined decoder process, for files from strangers.
    if (std::erase(args, std::string("--sandbox")) > 0 && !vistrel::cli::UseSandbox()) return vistrel::cli::kExitFailed;
    // Drawing (metafiles, fonts) needs a GUI application; no display is needed. A command that
    // only decodes pixels goes without: starting one costs the platform plugin and fontconfig.
    int qt_argc = 1;
    std::unique_ptr<QGuiApplication> app;
    if (!c.needs_gui || c.needs_gui(args)) app = vistrel::cli::StartQuietGuiApplication(qt_argc, argv);
    for (const std::string& a : args) {
      if (a == "--help") {
        std::printf("usage: vistrel-cli %s\n\n%s\n%s", c.usage, vistrel::cli::kGlobalOptionsHelp,
                    vistrel::cli::kExitStatusHelp);
        return vistrel::cli::kExitSuccess;
      }
    }
    return c.run(args);
  }
  std::fprintf(stderr, "vistrel-cli: unknown command '%s'\n", words[0].c_str());
  PrintHelp(stderr);
  return vistrel::cli::kExitUsage;
}
