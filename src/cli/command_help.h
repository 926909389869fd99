// Vistrel - picture viewer and organiser.
// The commands' names and usage lines, which both programs print.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "cli/commands.h"

namespace vistrel::cli {

struct CommandHelp {
  const char* name;
  const char* usage;  // the lines of `vistrel-cli --help` about the command
};

// Every command, in the order --help lists them.
std::span<const CommandHelp> CommandHelps();
// The command called `name`; null when there is none.
const CommandHelp* FindCommand(const std::string& name);

// `vistrel-cli --help`: every command, the global options and the exit statuses.
void PrintHelp(std::FILE* out);
// `vistrel-cli COMMAND --help`, on standard output.
void PrintCommandHelp(const CommandHelp& command);
// Whether the command's arguments ask for its help.
bool AsksForHelp(const Args& args);

}  // namespace vistrel::cli
