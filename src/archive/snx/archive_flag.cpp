// Vistrel - picture viewer and organiser.
#include "archive/snx/archive_flag.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>

namespace vistrel::snx {

namespace {

// Detects whether a file changed since it was stored. ClearArchiveFlag saves the modification time
// and size as one string in an extended attribute, and HasArchiveFlag rebuilds that string and
// compares, so both must format it through StateOf.
std::string StateOf(const struct stat& st) {
  char text[96];
  std::snprintf(text, sizeof text, "%lld.%09ld:%lld", static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                static_cast<long long>(st.st_size));
  return text;
}

}  // namespace

bool HasArchiveFlag(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return true;
  char stored[96];
  const ssize_t n = ::getxattr(path.c_str(), kArchivedAttribute, stored, sizeof stored);
  // A missing, empty or unreadable attribute counts as changed.
  if (n <= 0) return true;
  return std::string(stored, static_cast<std::size_t>(n)) != StateOf(st);
}

bool ClearArchiveFlag(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  const std::string state = StateOf(st);
  return ::setxattr(path.c_str(), kArchivedAttribute, state.data(), state.size(), 0) == 0;
}

}  // namespace vistrel::snx
