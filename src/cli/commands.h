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
int RunAssoc(const Args& args);
int RunThumbs(const Args& args);
int RunCollect(const Args& args);
int RunSearch(const Args& args);
int RunSnx(const Args& args);
int RunMatrix(const Args& args);
int RunCrypt(const Args& args);

void PrintError(const std::string& subject, const std::string& message);

// Saves by the output name's extension; returns the exit code (0, 1 on failure, 2 when the
// extension cannot be saved) after reporting any problem.
int SaveForCommand(const std::string& path, const Graphic& graphic);

}  // namespace vistrel::cli
