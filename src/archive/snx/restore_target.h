// Vistrel - picture viewer and organiser.
// Where a restore writes: the destination folder and the folders below it are opened one step
// at a time without following symbolic links, and each file is written to a temporary name
// beside its final one and renamed when complete, so a failed member leaves nothing behind and
// a link placed in the destination never redirects a write.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace vistrel::snx {

// A folder held open by its descriptor.
class FolderHandle {
 public:
  FolderHandle() = default;
  explicit FolderHandle(int fd) : fd_(fd) {}
  ~FolderHandle();
  FolderHandle(FolderHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int fd() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens `folder` (following links: it is the user's choice), creating it and its parents when
// `create` is set; invalid when it is not there or cannot be made.
FolderHandle OpenFolder(const std::string& folder, bool create);
// Opens the folders `components` below `base`, one step at a time; a component that is a
// symbolic link or not a folder gives an invalid handle. With `create` missing ones are made.
FolderHandle OpenSubfolders(const FolderHandle& base, const std::vector<std::string>& components, bool create);

// What is at a name inside a folder, without following a link there.
struct NameStatus {
  bool exists = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::time_t mtime = 0;
};
NameStatus StatName(const FolderHandle& folder, const std::string& name);

// A file being restored. Throws RestoreWriteError when it cannot be created or written.
struct RestoreWriteError {};

class RestoreFile {
 public:
  RestoreFile(const FolderHandle& folder, std::string name);
  ~RestoreFile();  // removes the temporary file unless committed
  RestoreFile(const RestoreFile&) = delete;
  RestoreFile& operator=(const RestoreFile&) = delete;

  void Write(const std::uint8_t* data, std::size_t size);
  // Sets the last-write time (when given), then renames the file over the final name. A file
  // it replaces keeps its permission bits and is only replaced once the new data is on disk.
  void Commit(std::optional<std::time_t> mtime);

 private:
  void Flush();

  int dir_fd_;
  std::string name_;
  std::string temp_name_;
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  bool committed_ = false;
};

}  // namespace vistrel::snx
