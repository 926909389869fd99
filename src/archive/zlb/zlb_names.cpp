// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_names.h"

#include <algorithm>

#include "util/file_io.h"

namespace vistrel::zlb {

// Splits, compares and checks names as plain text. The splitting functions know only '/', while
// IsAppendablePath also treats '\' as a separator because stored paths may use it.
// ExtractionFolder relies on that check and falls back to the bare folder when a stored path is
// refused.
std::string FileNamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string StripDrive(const std::string& folder) {
  const std::size_t colon = folder.find(':');
  return colon == std::string::npos ? folder : folder.substr(colon + 1);
}

bool SameLookupName(const std::string& a, const std::string& b) { return EqualsIgnoringAsciiCase(a, b); }

bool IsAppendablePath(const std::string& stored_path) {
  if (stored_path.find(':') != std::string::npos) return false;
  if (stored_path.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= stored_path.size()) {
    std::size_t end = stored_path.find_first_of("/\\", start);
    if (end == std::string::npos) end = stored_path.size();
    // Only a whole ".." step is refused: "a\..\b" fails at its second part, while "a..b" passes.
    if (stored_path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

std::string ExtractionFolder(const std::string& folder, const std::string& stored_path, bool with_path) {
  std::string dest = folder;
  if (with_path && IsAppendablePath(stored_path)) {
    std::string path = stored_path;
    std::replace(path.begin(), path.end(), '\\', '/');
    dest += "/" + path;
  }
  // Each pass removes one slash, so longer runs shrink too: "/out/" with "\Pics\" becomes
  // "/out///Pics/", then "/out/Pics/", and loses its last slash below.
  for (std::size_t pos; (pos = dest.find("//")) != std::string::npos;) dest.erase(pos, 1);
  // The root folder keeps its only separator.
  if (dest.size() > 1 && dest.back() == '/') dest.pop_back();
  return dest;
}

bool IsUsableFileName(const std::string& name) {
  const std::string part = FileNamePart(name);
  // An empty part means the name ends in '/', and "." and ".." name folders. A zero byte would cut
  // the name short in system calls.
  return !part.empty() && part != "." && part != ".." && part.find('\0') == std::string::npos;
}

}  // namespace vistrel::zlb
