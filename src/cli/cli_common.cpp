// Vistrel - picture viewer and organiser.
// Reporting, loading and saving shared by the commands.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "cli/commands.h"
#include "formats/messages.h"
#include "picture/save_image.h"
#include "picture/sandboxed_load.h"
#include "picture/viewer_load.h"

namespace vistrel::cli {

void PrintError(const std::string& subject, const std::string& message) {
  std::fprintf(stderr, "vistrel-cli: %s: %s\n", subject.c_str(), message.c_str());
}

bool UseSandbox() {
  const std::string program = sandbox::FindDecoderProgram();
  if (program.empty()) {
    PrintError("--sandbox", "the decoder program vistrel-decoder was not found");
    return false;
  }
  auto client = std::make_shared<sandbox::DecoderClient>(program, 1);
  try {
    const sandbox::ConfinementReport report = client->confinementNow();
    if (!report.seccomp && sandbox::SeccompBuiltIn()) {
      PrintError("--sandbox", "this system cannot shut the decoder in (" + report.detail + ")");
      return false;
    }
  } catch (const std::exception& e) {
    PrintError("--sandbox", e.what());
    return false;
  }
  SetViewerDecoder(std::move(client));
  return true;
}

DecodeOptions& CommandDecodeOptions() {
  static DecodeOptions options;
  return options;
}

void TakeGlobalOptions(Args& args) {
  for (auto it = args.begin(); it != args.end();) {
    if (*it == "--no-auto-rotate") {
      CommandDecodeOptions().auto_rotate = false;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
}

std::unique_ptr<Graphic> LoadForCommand(const std::string& path, int frame, int* frames) {
  LoadedImage image;
  try {
    ViewerLoadOptions options;
    options.dicom_frame = frame;
    options.decode = CommandDecodeOptions();
    image = LoadImageForViewer(path, options);
  } catch (const std::exception& e) {
    PrintError(path, e.what());
    return nullptr;
  }
  bool failed = false;
  // Warnings too: a partly read picture is written, and says so.
  for (const LoadNotice& notice : image.notices) {
    PrintError(path, notice.text);
    failed = failed || notice.read_failed;
  }
  if (failed) return nullptr;
  if (!image.graphic) {
    PrintError(path, "the file holds no picture");
    return nullptr;
  }
  if (frames) *frames = image.frames;
  return std::move(image.graphic);
}

int SaveForCommand(const std::string& path, const Graphic& graphic) {
  try {
    if (SaveImageByExtension(path, graphic) == SaveOutcome::ExtensionNotSaved) {
      PrintError(path, msg::kExtensionCannotBeSaved);
      return kExitUsage;
    }
  } catch (const std::exception& e) {
    PrintError(path, e.what());
    return kExitFailed;
  }
  return kExitSuccess;
}

namespace {

bool TakeIndexOption(Args& args, const char* command, const char* option, int& entry) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != option) continue;
    char* end = nullptr;
    const long value = i + 1 < args.size() ? std::strtol(args[i + 1].c_str(), &end, 10) : -1;
    if (i + 1 >= args.size() || args[i + 1].empty() || *end != '\0' || value < 0 || value > 0x7FFFFFFF) {
      std::fprintf(stderr, "vistrel-cli: %s: %s needs an index (0-based)\n", command, option);
      return false;
    }
    entry = static_cast<int>(value);
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    return true;
  }
  return true;
}

}  // namespace

bool TakeEntryOption(Args& args, const char* command, int& entry) { return TakeIndexOption(args, command, "--entry", entry); }

bool TakeFrameOption(Args& args, const char* command, int& frame) { return TakeIndexOption(args, command, "--frame", frame); }

}  // namespace vistrel::cli
