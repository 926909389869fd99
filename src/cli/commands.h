// Vistrel - picture viewer and organiser.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "formats/decode_options.h"

namespace vistrel {
class Graphic;
}

namespace vistrel::cli {

using Args = std::vector<std::string>;

// Each command gets the arguments after its name and returns the process exit status
// (exit_status.h). Errors go to standard error as "vistrel-cli: <path>: <message>".
int RunInfo(const Args& args);
int RunConvert(const Args& args);
int RunDicom(const Args& args);
int RunTransform(const Args& args);
int RunResize(const Args& args);
int RunIlib(const Args& args);
int RunAssoc(const Args& args);
int RunThumbs(const Args& args);
// Duplicates that --delete-duplicates removes go through `recycle` (false: left in place).
int RunCollect(const Args& args, const std::function<bool(const std::string&)>& recycle);
int RunSearch(const Args& args);
int RunSnx(const Args& args);
int RunMatrix(const Args& args);
int RunCrypt(const Args& args);

// Whether `info` on these arguments draws anything (icons, metafiles, drawings) rather than only
// decoding pixels.
bool InfoNeedsGui(const Args& args);

void PrintError(const std::string& subject, const std::string& message);

// How every command decodes photos: set once from the global options (--no-auto-rotate) before
// the command runs.
DecodeOptions& CommandDecodeOptions();
// Takes the global options out of the arguments (anywhere after the command name).
void TakeGlobalOptions(Args& args);
inline constexpr const char* kGlobalOptionsHelp =
    "options for every command:\n"
    "  --no-auto-rotate  keep photos as stored: do not turn them upright by their EXIF orientation\n"
    "  --sandbox         decode pictures in a confined process (for files you did not make)\n";
// --sandbox: makes the confined decoder the one every load uses; false (reported) when it
// cannot be started or this system cannot shut it in.
bool UseSandbox();

// Loads a picture file (not a container) as the viewer does. Every notice of the reader is
// printed on standard error; when the reading failed (an error, or a notice that the picture
// could not be read) the result is null and the caller exits with kExitFailed, writing nothing.
// `frame` picks the frame of a multi-frame DICOM file (0-based); `frames`, when given, receives
// how many frames the file holds (1 for every other picture).
std::unique_ptr<Graphic> LoadForCommand(const std::string& path, int frame = 0, int* frames = nullptr);

// Saves by the output name's extension; returns the exit status (kExitSuccess, kExitFailed when
// writing failed, kExitUsage for an extension that cannot be saved) after reporting any problem.
int SaveForCommand(const std::string& path, const Graphic& graphic);

// Image libraries (".iLib") and comic archives (".cbz"), chosen by extension as the viewer does.
bool IsContainer(const std::string& path);
struct ContainerEntry {
  std::string name;                   // as stored (a library entry's path and name, a member's name)
  std::vector<std::uint8_t> bytes;    // uncompressed
  std::unique_ptr<Graphic> picture;   // by the viewer's table of entry types; null: none it shows
};
// The kind ("library" or "comic") and the number of entries, every member of a comic counted.
std::string ContainerKind(const std::string& path);
int ContainerEntryCount(const std::string& path);
// A comic's members, every one counted (libzip: vistrel-cli leaves it to vistrel-cli-qt).
int ComicEntryCount(const std::string& path);
// `info` of a container: its type, kind and number of entries; the exit status.
int DescribeContainerEntries(const std::string& path);
// Entry `index` (0-based). Throws Error when it cannot be read or decoded.
ContainerEntry ReadContainerEntry(const std::string& path, int index);

// Takes "--entry N" (0-based) out of the arguments; false after reporting a usage error.
bool TakeEntryOption(Args& args, const char* command, int& entry);
// The same for "--frame N", the frame of a multi-frame DICOM file (0-based).
bool TakeFrameOption(Args& args, const char* command, int& frame);

}  // namespace vistrel::cli
