// Vistrel - picture viewer and organiser.
// The archive attribute of a file, as incremental backups use it: set whenever the file has
// changed since it was last stored. This file system has no such attribute, so it is kept as
// an extended attribute ("user.vistrel.archived") recording the modification time and size the
// file had when it was stored; the attribute counts as set while they differ or it is absent.
#pragma once

#include <string>

namespace vistrel::snx {

inline constexpr const char* kArchivedAttribute = "user.vistrel.archived";

bool HasArchiveFlag(const std::string& path);
// Records the file's current state; false when the file system keeps no extended attributes.
bool ClearArchiveFlag(const std::string& path);

}  // namespace vistrel::snx
