// Vistrel - picture viewer and organiser.
// vistrel-cli: the picture core for batch work and tests. It starts without Qt and answers the
// commands and files that need no drawing itself; for the others (metafiles, DXF, icons,
// animations, transparency, thumbnails, the desktop's associations and trash, the confined decoder)
// it becomes vistrel-cli-qt, installed beside it, with the same arguments.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cli/command_help.h"
#include "cli/commands.h"
#include "cli/plain_commands.h"
#include "cli/plain_picture.h"

namespace {

using vistrel::cli::Args;

struct PlainCommand {
  const char* name;
  int (*run)(const Args&);
};

// The commands answered here (assoc, thumbs and crypt always run in vistrel-cli-qt).
const PlainCommand kPlainCommands[] = {
    {"info", vistrel::cli::RunPlainInfo},   {"convert", vistrel::cli::RunPlainConvert},
    {"dicom", vistrel::cli::RunDicom},      {"transform", vistrel::cli::RunPlainTransform},
    {"resize", vistrel::cli::RunPlainResize}, {"ilib", vistrel::cli::RunIlib},
    {"collect", vistrel::cli::RunPlainCollect}, {"search", vistrel::cli::RunSearch},
    {"snx", vistrel::cli::RunSnx},          {"matrix", vistrel::cli::RunPlainMatrix},
};

// Replaces this process by vistrel-cli-qt beside the program, with the same arguments; returns
// only when that cannot be done.
int RunDrawingProgram(char** argv) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::string program = (ec ? std::filesystem::path() : self.parent_path() / "vistrel-cli-qt").string();
  std::fflush(nullptr);
  ::execv(program.c_str(), argv);
  vistrel::cli::PrintError("vistrel-cli-qt", std::string("the drawing part of the program cannot be started: ") +
                                                 std::strerror(errno));
  return vistrel::cli::kExitFailed;
}

}  // namespace

int main(int, char** argv) {
  // Global options may stand before or after the command's name.
  Args words;
  for (char** a = argv + 1; *a; ++a) words.emplace_back(*a);
  vistrel::cli::TakeGlobalOptions(words);
  if (words.empty() || words[0] == "--help" || words[0] == "-h") {
    vistrel::cli::PrintHelp(words.empty() ? stderr : stdout);
    return words.empty() ? vistrel::cli::kExitUsage : vistrel::cli::kExitSuccess;
  }
  const vistrel::cli::CommandHelp* command = vistrel::cli::FindCommand(words[0]);
  if (!command) {
    std::fprintf(stderr, "vistrel-cli: unknown command '%s'\n", words[0].c_str());
    vistrel::cli::PrintHelp(stderr);
    return vistrel::cli::kExitUsage;
  }
  const Args args(words.begin() + 1, words.end());
  // --sandbox hands the decoding to the confined decoder through the picture layer.
  if (std::find(args.begin(), args.end(), "--sandbox") == args.end()) {
    if (vistrel::cli::AsksForHelp(args)) {
      vistrel::cli::PrintCommandHelp(*command);
      return vistrel::cli::kExitSuccess;
    }
    for (const PlainCommand& c : kPlainCommands) {
      if (words[0] != c.name) continue;
      try {
        const int status = c.run(args);
        if (status != vistrel::cli::kDelegateToDrawing) return status;
      } catch (const vistrel::cli::NeedsFullProgram&) {
      }
    }
  }
  return RunDrawingProgram(argv);
}
