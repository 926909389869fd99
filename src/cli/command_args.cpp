// Vistrel - picture viewer and organiser.
#include "cli/command_args.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace vistrel::cli {

namespace {

// Turns the arguments of transform and resize into request structures without opening a picture.
// Options and plain arguments may be mixed in any order: the plain ones are gathered in a list and
// assigned by position after the loop. The input and output names are filled in only once the
// checks have passed, and errors are printed here, so a caller need only return the status.
int TransformUsage() {
  std::fprintf(stderr, "usage: vistrel-cli transform IN OUT (--flip-h | --flip-v | --rotate 90|180|270 | --invert)\n");
  return kExitUsage;
}

int ResizeUsage() {
  std::fprintf(stderr,
               "usage: vistrel-cli resize IN OUT WIDTH HEIGHT [--filter SplineFilter|BellFilter|TriangleFilter|"
               "BoxFilter|HermiteFilter|Lanczos3Filter|MitchellFilter]\n");
  return kExitUsage;
}

// The number must reach the end of the text: "640" passes, "640px" stops at the p, "0" is below
// the lower bound, and a value too large for int fails through ec.
bool ParseSize(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= 1;
}

}  // namespace

int ParseTransformArgs(const Args& args, TransformRequest& request) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    TransformOperation next = TransformOperation::None;
    if (a == "--flip-h") {
      next = TransformOperation::FlipH;
    } else if (a == "--flip-v") {
      next = TransformOperation::FlipV;
    } else if (a == "--invert") {
      next = TransformOperation::Invert;
    } else if (a == "--rotate") {
      if (i + 1 >= args.size()) return TransformUsage();
      const std::string& value = args[++i];
      if (value == "90" || value == "180" || value == "270") {
        // Cannot throw, since the text is one of the three numerals just compared.
        request.angle = std::stoi(value);
      } else {
        std::fprintf(stderr, "vistrel-cli: transform: --rotate takes 90, 180 or 270\n");
        return kExitUsage;
      }
      next = TransformOperation::Rotate;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "vistrel-cli: transform: unknown option '%s'\n", a.c_str());
      return TransformUsage();
    } else {
      paths.push_back(a);
      // Skips the check below, which would otherwise refuse a path that follows an operation.
      continue;
    }
    // The stored operation doubles as the record that one was given, so --flip-h twice is refused
    // just as --flip-h with --invert is.
    if (request.operation != TransformOperation::None) {
      std::fprintf(stderr, "vistrel-cli: transform: give exactly one operation\n");
      return kExitUsage;
    }
    request.operation = next;
  }
  if (paths.size() != 2 || request.operation == TransformOperation::None) return TransformUsage();
  request.in = paths[0];
  request.out = paths[1];
  return kExitSuccess;
}

int ParseResizeArgs(const Args& args, ResizeRequest& request) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--filter") {
      if (i + 1 >= args.size()) return ResizeUsage();
      // The index moves on to the name here, so args[i] in the message is the name itself. A later
      // --filter replaces an earlier one.
      if (!FilterFromName(args[++i].c_str(), request.filter)) {
        std::fprintf(stderr, "vistrel-cli: resize: unknown filter '%s'\n", args[i].c_str());
        return ResizeUsage();
      }
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      // A negative size such as -5 ends here as an unknown option, before the size check sees it.
      std::fprintf(stderr, "vistrel-cli: resize: unknown option '%s'\n", args[i].c_str());
      return ResizeUsage();
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 4) return ResizeUsage();
  if (!ParseSize(positional[2], request.width) || !ParseSize(positional[3], request.height)) {
    std::fprintf(stderr, "vistrel-cli: resize: WIDTH and HEIGHT must be whole numbers of at least 1\n");
    return kExitUsage;
  }
  request.in = positional[0];
  request.out = positional[1];
  return kExitSuccess;
}

}  // namespace vistrel::cli
