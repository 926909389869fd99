// Vistrel - picture viewer and organiser.
// Text helpers of the search tool: case folding of names and the names it makes from user text.
#pragma once

#include <string>
#include <string_view>

namespace vistrel::search {

// Upper-cases UTF-8 text by the Unicode case tables (bytes that are not valid UTF-8 are kept
// as they are), so names compare without regard to case beyond ASCII too.
std::string UpperText(std::string_view text);

// Delphi's ChangeFileExt: replaces the extension of the last path part (from its last dot) by
// `extension`, or appends it when there is none.
std::string ChangeFileExt(const std::string& name, const std::string& extension);

// The file name a typed criteria name is saved under: made safe by SafeFileName and given the
// extension ".vssh" in place of any it has ("my/set?" gives "my_set_.vssh").
std::string CriteriaFileName(const std::string& typed);

// The per-phrase subfolder's name: SafeFileName of the phrase, with NUL characters replaced
// too, and a name made only of dots ("." or "..") replaced by as many underscores, so that a
// phrase can never lead out of the output folder.
std::string PhraseFolderName(const std::string& phrase);

}  // namespace vistrel::search
