// Vistrel - picture viewer and organiser.
#pragma once

#include <string>
#include <vector>

namespace vistrel {
class Graphic;
}

namespace vistrel::cli {

using Args = std::vector<std::string>;

// Each command gets the arguments after its name and returns the process exit code.
// Errors go to standard error as "vistrel-cli: <path>: <message>".
int RunInfo(const Args& args);
int RunConvert(const Args& args);
int RunDicom(const Args& args);
int RunTransform(const Args& args);
int RunResize(const Args& args);
int RunIlib(const Args& args);

// Whether `info` on these arguments draws anything (icons, metafiles, drawings) rather than only
// decoding pixels.
bool InfoNeedsGui(const Args& args);

void PrintError(const std::string& subject, const std::string& message);

// Saves by the output name's extension; returns the exit code (0, 1 on failure, 2 when the
// extension cannot be saved) after reporting any problem.
int SaveForCommand(const std::string& path, const Graphic& graphic);

}  // namespace vistrel::cli
