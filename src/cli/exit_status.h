// Vistrel - picture viewer and organiser.
// What vistrel-cli's exit status says, for every command.
#pragma once

namespace vistrel::cli {

enum ExitStatus : int {
  kExitSuccess = 0,  // everything asked was done (notices about a partial read may still be printed)
  kExitFailed = 1,   // an operation failed: a file could not be read, decoded or written
  kExitUsage = 2,    // the command line was wrong: unknown command or option, missing or bad arguments
};

// The lines `vistrel-cli --help` prints about the statuses.
inline constexpr const char* kExitStatusHelp =
    "exit status:\n"
    "  0  success (a partly read picture is written with a warning)\n"
    "  1  a failed operation: a file could not be read, decoded or written; nothing is written then\n"
    "  2  a usage error: unknown command or option, missing or bad arguments, an output type that\n"
    "     cannot be saved\n";

}  // namespace vistrel::cli
