// Vistrel - picture viewer and organiser.
// Putting a file in place under a new name: a copy is written beside the target under a
// temporary name, checked, and only then renamed to the target, so a failed copy never leaves a
// partial file under the target's name and a symbolic link at the target is replaced, never
// written through.
#pragma once

#include <cstdint>
#include <string>

namespace vistrel {

enum class ReplaceMode {
  Never,    // an existing entry of the target's name makes the copy fail
  Allowed,  // an existing file of the target's name is replaced (a folder is not)
};

struct TransferResult {
  bool ok = false;
  bool replaced = false;  // an existing entry of the target's name was replaced
  std::string error;      // why it failed, for notices
};

// Identity of a file on disk, to tell whether it changed or is the same file as another.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file a name leads to (links followed); false when it cannot be read.
bool StatIdentity(const std::string& path, FileIdentity& identity);

// The identity of an open file; `regular` tells whether it is a regular file.
bool FdIdentity(int fd, FileIdentity& identity, bool& regular);

// True when both names lead to the same file (links followed, hard links included).
bool SameFile(const std::string& a, const std::string& b);

// True when something of that name exists, a symbolic link included (not followed).
bool EntryExists(const std::string& path);

// Copies `source` (a regular file, links followed) to `target`. The copy gets the source's
// permission bits and modification time. It is read back and compared before it takes the
// target's name.
TransferResult CopyFileVerified(const std::string& source, const std::string& target, ReplaceMode mode);

enum class MoveOutcome {
  Moved,       // the file now lives under the target's name only
  CopiedOnly,  // the copy is in place but the source could not be deleted
  Failed,      // nothing changed
};

struct MoveResult {
  MoveOutcome outcome = MoveOutcome::Failed;
  bool replaced = false;
  std::string error;
};

// Moves a file: a rename where the file system allows it, otherwise a verified copy followed
// by deleting the source. For a symbolic link as source, the file it leads to is copied and the
// link removed; that file itself stays where it is.
MoveResult MoveFileVerified(const std::string& source, const std::string& target, ReplaceMode mode);

}  // namespace vistrel
