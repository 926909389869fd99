// Vistrel - picture viewer and organiser.
// Replacing a file's content so that a failure never leaves the original damaged: the new bytes
// go to a temporary file, which takes the original's place only when complete.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "util/error.h"

namespace vistrel {

// An operating-system refusal of a file operation: Error(Io) that keeps the errno value.
class FileError : public Error {
 public:
  FileError(const std::string& message, int os_error) : Error(ErrorCode::Io, message), os_error_(os_error) {}
  int os_error() const noexcept { return os_error_; }

 private:
  int os_error_;
};

// Where writing to `path` really lands: symbolic links are followed, also one whose target does
// not exist yet; a relative link target counts from the link's folder. Throws FileError (ELOOP)
// for a loop.
std::string ResolveWriteTarget(const std::string& path);

// The fixed start of the temporary names made for `stem` in `folder`: "." + stem + ".", the stem
// cut (and told apart by a hash of the whole stem) so that six more characters still fit the
// folder's name limit. A temporary name is this prefix followed by six letters or digits.
std::string TempNamePrefix(const std::string& folder, const std::string& stem);

enum class ReplaceMode {
  // Saving over a file: a symbolic link is written through to its target; an existing file keeps
  // its permission bits, and its owner and group as far as the process may set them; a file the
  // user could not write directly is refused; when the folder is not writable but the file is,
  // the finished content is copied into the file in place.
  Save,
  // As Save, for a name that must not exist: committing fails (EEXIST) when a file of that name
  // appeared in the meantime.
  CreateNew,
  // Extracting: the name itself gets a new file with the usual permissions. A symbolic link of
  // that name is replaced, never written through, and the name is never opened for writing.
  Extract,
};

// One replacement in progress. The constructor creates the temporary file (mode 0600 while an
// existing file's content is being replaced, so nothing is readable that the original hides);
// the caller writes the new content through fd(); Commit() makes it the target's. Until then the
// target is untouched, and the temporary file is removed when the object goes away uncommitted.
// Failures throw FileError naming `path`.
class FileReplacement {
 public:
  // `temp_tag` goes in front of the target's name in the temporary name (".ZLBlib.iLib.a1B2c3").
  FileReplacement(const std::string& path, ReplaceMode mode, const std::string& temp_tag = {});
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  int fd() const { return fd_; }
  // The name that will be replaced: the path with its links resolved (Save, CreateNew).
  const std::string& target() const { return target_; }
  // True when the content will be copied into the existing file instead of renamed over it.
  bool inPlace() const { return in_place_; }
  // Flushes the content to disk, gives it the target's attributes and puts it in place.
  void Commit();

 private:
  void CreateTemp(const std::string& folder, const std::string& stem, mode_t mode);
  void CopyIntoTarget();

  std::string path_;
  std::string target_;
  std::string temp_;
  ReplaceMode mode_;
  int fd_ = -1;
  bool target_existed_ = false;
  bool in_place_ = false;
  bool committed_ = false;
};

}  // namespace vistrel
