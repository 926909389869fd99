// Vistrel - picture viewer and organiser.
#include "cli/command_help.h"

#include <algorithm>

namespace vistrel::cli {

namespace {

// Keeps the command names and usage texts in one constant table and answers from it: the whole
// table, one row by name, the full help or the help of one command. Callers receive a view or a
// pointer into the table, which lives as long as the program. The order of the rows is the order
// of the printed list. Each usage text begins with the command's own name, because the printers
// put only an indent or the program's name before it.
const CommandHelp kCommands[] = {
    {"info", "info FILE [--entry N]     print type, kind and size of a picture; of an image library or comic\n"
             "                            archive its kind and number of entries, or entry N's name, kind and size"},
    {"convert", "convert IN OUT [--entry N] load IN as the viewer does and save it as OUT\n"
                "                            (--frame N: frame N, 0-based, of a multi-frame DICOM file)"},
    {"dicom", "dicom FILE                print the header listing of a DICOM file"},
    {"transform", "transform IN OUT (--flip-h|--flip-v|--rotate 90|180|270|--invert)"},
    {"resize", "resize IN OUT WIDTH HEIGHT [--filter NAME]"},
    {"ilib", "ilib (create|list|extract|add|update|delete) ...  work on image libraries\n"
             "      ilib create OUT.iLib FILES...  new library of FILES in order (OUT must not exist)\n"
             "      ilib list LIB                  index, name, size, stored size, stored|compressed, CRC-32 (tabs)\n"
             "      ilib extract LIB DIR [INDEX]   every entry, or entry INDEX (0-based), into DIR\n"
             "      ilib add LIB FILES...          append FILES (a present name is added again, with a warning)\n"
             "      ilib update LIB NAME FILE      replace the bytes of the first entry NAME by FILE's\n"
             "      ilib delete LIB NAMES...       remove the first entry of each NAME\n"
             "      [--level none|fastest|default|maximum]  compression of the changes (default maximum)"},
    {"assoc", "assoc (list|unused|register) ...  the file associations of the viewer\n"
              "      assoc list                      extension, MIME type, class, Open command, used|unused (tabs)\n"
              "      assoc unused                    the extensions that \"Select Unused\" checks\n"
              "      assoc register [--program PATH] [EXT...]  make the viewer (default: vistrel beside this\n"
              "                                      program or on the search path) open EXT, as the dialog's OK does"},
    {"thumbs", "thumbs --out DIR [--prefix P] [--style 0..11] [--type jpg|gif|bmp] [--width W] [--height H]\n"
               "      [--exact] [--color 0xBBGGRR] [--threads N] FILES...\n"
               "      one decorated thumbnail per file into DIR, named P + name + type extension (defaults:\n"
               "      prefix tn_, style 4, JPEG, 150x150 fitted, colour black as 0x00BBGGRR, one thread per processor)"},
    {"collect", "collect --root DIR [--move] [--delete-duplicates] CSV... -- FILES...\n"
                "      sort FILES into the collections the CSV catalogues describe (by CRC-32 and size);\n"
                "      prints one row per action: type, source, destination, status (tabs)"},
    {"search", "search (--dir DIR | --tree DIR) --criterion 'PHRASE|TYPE|USING'... [--copy-to DIR | --move-to DIR]\n"
               "      [--case] [--sub]   find pictures by name; TYPE contains|match, USING Path|Filename|\n"
               "      Extension|Full Filename; prints the found files unless copying or moving them"},
    {"snx", "snx (create|list|extract) ...  work on exportable sets\n"
            "      snx create OUT.snx [FILES...]  new set of FILES in the order given (none: the empty set)\n"
            "      snx list SET                   name, size and file time of each member (tabs)\n"
            "      snx extract SET DIR            restore every member into DIR under its file name"},
    {"matrix", "matrix FILE OUT            the picture of a matrix file (.vsmax), saved as OUT"},
    {"crypt", "crypt IN OUT --key KEY    XOR the picture with the key's stream (twice gives it back)"},
};

}  // namespace

// The span takes its length from the array, so a new row reaches the callers without a count to
// keep in step.
std::span<const CommandHelp> CommandHelps() { return kCommands; }

// Compares whole names from the top of the table, with case: "snx" finds its row, while "SNX" and
// "sn" give null. The result points into the table, so the caller must not free it.
const CommandHelp* FindCommand(const std::string& name) {
  // Bound by reference because the address is returned; the address of a loop copy would be dead
  // on return.
  for (const CommandHelp& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

void PrintHelp(std::FILE* out) {
  std::fprintf(out, "usage: vistrel-cli COMMAND [ARGS]\n\ncommands:\n");
  // The two spaces indent only the first line of a usage text. Its further lines carry their
  // indent in the table, so a change here has to be matched there.
  for (const CommandHelp& c : kCommands) std::fprintf(out, "  %s\n", c.usage);
  // kGlobalOptionsHelp already ends its last line, so the line break after it makes an empty line.
  std::fprintf(out, "\n%s\n'vistrel-cli COMMAND --help' describes one command.\n\n%s", kGlobalOptionsHelp, kExitStatusHelp);
}

void PrintCommandHelp(const CommandHelp& command) {
  // The texts are passed as arguments and not as the format, so a percent sign in one would be
  // printed as it stands.
  std::printf("usage: vistrel-cli %s\n\n%s\n%s", command.usage, kGlobalOptionsHelp, kExitStatusHelp);
}

// Finds the exact word at any position, so "resize a.png --help" counts and "--help=x" does not.
// It does not know which options take a value, so a --help standing where a value is expected
// counts too.
bool AsksForHelp(const Args& args) { return std::find(args.begin(), args.end(), "--help") != args.end(); }

}  // namespace vistrel::cli
