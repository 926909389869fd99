// Vistrel - picture viewer and organiser.
// Reporting and the options every command shares; plain, for both programs.
#include <cstdio>
#include <cstdlib>

#include "cli/commands.h"

namespace vistrel::cli {

// Reports errors in one form on stderr and takes shared options out of the argument list, so that
// a command counts only what is left. TakeGlobalOptions writes to the single DecodeOptions object
// that CommandDecodeOptions returns by reference, so it has to run before a picture is decoded
// with those options. Entry and frame indexes go to the caller's variable instead.
void PrintError(const std::string& subject, const std::string& message) {
  std::fprintf(stderr, "vistrel-cli: %s: %s\n", subject.c_str(), message.c_str());
}

DecodeOptions& CommandDecodeOptions() {
  static DecodeOptions options;
  return options;
}

void TakeGlobalOptions(Args& args) {
  for (auto it = args.begin(); it != args.end();) {
    if (*it == "--no-auto-rotate") {
      CommandDecodeOptions().auto_rotate = false;
      // erase invalidates the old iterator and returns the next element, so only the other branch
      // advances.
      it = args.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

bool TakeIndexOption(Args& args, const char* command, const char* option, int& entry) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != option) continue;
    char* end = nullptr;
    const long value = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
    // With no value after the option, end stays null, so the size test must come before *end. For
    // "12x" end stops at the x and the option is refused.
    if (i + 1 >= args.size() || args[i + 1].empty() || *end != '\0' || value < 0 || value > 0x7FFFFFFF) {
      std::fprintf(stderr, "vistrel-cli: %s: %s needs an index (0-based)\n", command, option);
      return false;
    }
    entry = static_cast<int>(value);
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  // An option that is not given counts as success and leaves entry as the caller set it.
  return true;
}

}  // namespace

bool TakeEntryOption(Args& args, const char* command, int& entry) { return TakeIndexOption(args, command, "--entry", entry); }

bool TakeFrameOption(Args& args, const char* command, int& frame) { return TakeIndexOption(args, command, "--frame", frame); }

}  // namespace vistrel::cli
