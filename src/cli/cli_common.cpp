// Vistrel - picture viewer and organiser.
// Reporting, loading and saving shared by the commands.
#include <cstdio>
#include <exception>

#include "cli/commands.h"
#include "formats/messages.h"
#include "picture/save_image.h"
#include "picture/sandboxed_load.h"
#include "picture/viewer_load.h"

namespace vistrel::cli {

// Loads and saves pictures for the commands and turns decoding and saving errors into a PrintError
// line plus false, null or an exit code. UseSandbox installs its decoder client as the last step,
// after the confinement report is accepted, so a false return leaves the decoder setting
// untouched. LoadForCommand gives the caller ownership of the Graphic, and SaveForCommand only
// borrows one.
bool UseSandbox() {
  const std::string program = sandbox::FindDecoderProgram();
  if (program.empty()) {
    PrintError("--sandbox", "the decoder program vistrel-decoder was not found");
    return false;
  }
  auto client = std::make_shared<sandbox::DecoderClient>(program, 1);
  try {
    const sandbox::ConfinementReport report = client->confinementNow();
    // A missing seccomp filter is refused only when this build has seccomp support; otherwise the
    // report is accepted as it is.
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
    // One failed read rejects the picture, yet the loop goes on so that each notice is printed.
    failed = failed || notice.read_failed;
  }
  if (failed) return nullptr;
  if (!image.graphic) {
    PrintError(path, "the file holds no picture");
    return nullptr;
  }
  // Written on success only; after a null return the caller's own value stands.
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

}  // namespace vistrel::cli
