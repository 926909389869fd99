// Vistrel - picture viewer and organiser.
// vistrel-cli-qt: the commands and files that need the picture layer (metafiles, DXF, icons,
// animations, drawing in general, the desktop, the confined decoder). vistrel-cli runs it in its
// own place for those; run alone it does every command, as vistrel-cli did before the split.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli/command_help.h"
#include "cli/commands.h"
#include "cli/quiet_gui.h"
#include "picture/picture_format_registry.h"
#include "platform/native_names.h"
#include "platform/trash.h"

namespace {

using vistrel::cli::Args;

// Duplicates go to the user's trash.
int RunCollectToTrash(const Args& args) {
  return vistrel::cli::RunCollect(args, [](const std::string& path) { return vistrel::RecycleFile(vistrel::NameFromNative(path)); });
}

bool NeverDraws(const Args&) { return false; }

struct Command {
  const char* name;
  int (*run)(const Args&);
  // Whether the command draws (metafiles, fonts) and so needs a GUI application; null: always.
  bool (*needs_gui)(const Args&) = nullptr;
};

const Command kCommands[] = {
    {"info", vistrel::cli::RunInfo, vistrel::cli::InfoNeedsGui},
    {"convert", vistrel::cli::RunConvert},
    {"dicom", vistrel::cli::RunDicom, NeverDraws},  // reads only
    {"transform", vistrel::cli::RunTransform},
    {"resize", vistrel::cli::RunResize},
    {"ilib", vistrel::cli::RunIlib},
    {"assoc", vistrel::cli::RunAssoc},
    {"thumbs", vistrel::cli::RunThumbs},
    {"collect", RunCollectToTrash},
    {"search", vistrel::cli::RunSearch},
    {"snx", vistrel::cli::RunSnx},
    {"matrix", vistrel::cli::RunMatrix},
    {"crypt", vistrel::cli::RunCrypt},
};

}  // namespace

int main(int argc, char** argv) {
  // Global options may stand before or after the command's name.
  Args words(argv + 1, argv + argc);
  vistrel::cli::TakeGlobalOptions(words);
  if (words.empty() || words[0] == "--help" || words[0] == "-h") {
    vistrel::cli::PrintHelp(words.empty() ? stderr : stdout);
    return words.empty() ? vistrel::cli::kExitUsage : vistrel::cli::kExitSuccess;
  }
  vistrel::RegisterMainWindowFormats();

  for (const Command& c : kCommands) {
    if (words[0] != c.name) continue;
    Args args(words.begin() + 1, words.end());
    // --sandbox: pictures are decoded in the confined decoder process, for files from strangers.
    if (std::erase(args, std::string("--sandbox")) > 0 && !vistrel::cli::UseSandbox()) return vistrel::cli::kExitFailed;
    // Drawing (metafiles, fonts) needs a GUI application; no display is needed. A command that
    // only decodes pixels goes without: starting one costs the platform plugin and fontconfig.
    int qt_argc = 1;
    std::unique_ptr<QGuiApplication> app;
    if (!c.needs_gui || c.needs_gui(args)) app = vistrel::cli::StartQuietGuiApplication(qt_argc, argv);
    if (vistrel::cli::AsksForHelp(args)) {
      vistrel::cli::PrintCommandHelp(*vistrel::cli::FindCommand(c.name));
      return vistrel::cli::kExitSuccess;
    }
    return c.run(args);
  }
  std::fprintf(stderr, "vistrel-cli: unknown command '%s'\n", words[0].c_str());
  vistrel::cli::PrintHelp(stderr);
  return vistrel::cli::kExitUsage;
}
