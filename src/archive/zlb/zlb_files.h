// Vistrel - picture viewer and organiser.
// File access of the image-library container: positioned reads of the archive, the lock a
// rebuild holds, and the rebuilt archive's temporary file, which replaces the archive in one
// rename.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {
class FileReplacement;
}

namespace vistrel::zlb {

// What tells one archive file from another, or from itself after a change: device, inode, size
// and modification time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t size = -1;
  std::int64_t mtime_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file a path names now (links followed); false when there is none.
bool IdentityOfPath(const std::string& path, FileIdentity& identity);

// An archive file open for reading. Throws Error(Io, "Unable to open file (name)") when it
// cannot be opened.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  std::uint64_t Size() const { return size_; }
  // Reads up to `size` bytes at `offset`; fewer only at the end of the file. Throws Error(Io).
  std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size) const;
  const std::string& path() const { return path_; }
  // The identity of the open file as it was opened, and as it is now.
  const FileIdentity& Identity() const { return identity_; }
  FileIdentity CurrentIdentity() const;
  // Takes the exclusive lock that rebuilds of this file hold (flock: advisory, released when the
  // file is closed), waiting up to `wait_ms`. False when another holder kept it that long.
  bool LockExclusive(int wait_ms) const;

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  FileIdentity identity_;
};

// Removes the temporary files that rebuilds of the archive left behind when they were killed.
// Only safe while holding the archive's lock, since every rebuild makes its temporary file under
// that lock.
void RemoveStaleTempFiles(const std::string& archive_path);

// The new archive under construction: a uniquely named file in the archive's real folder
// (links followed), so that the finished file can be renamed over the archive atomically; it
// takes the archive's permission bits, owner and group (see FileReplacement). Keeps the running
// CRC-32 and length of what was appended. Removed unless committed. Failures throw
// Error(Io, "Unable to write file (archive): reason").
class ArchiveTempFile {
 public:
  // `create_new`: the archive must not exist yet when the new one is put in place.
  ArchiveTempFile(const std::string& archive_path, bool create_new);
  ~ArchiveTempFile();
  ArchiveTempFile(const ArchiveTempFile&) = delete;
  ArchiveTempFile& operator=(const ArchiveTempFile&) = delete;

  void Append(const void* data, std::size_t size);
  // Appends `size` bytes of `source` from `offset`; a short source throws `short_source_error`.
  void AppendFrom(const ReadOnlyFile& source, std::uint64_t offset, std::uint64_t size,
                  const std::string& short_source_error);
  std::uint64_t Length() const { return length_; }
  std::uint32_t Crc() const { return crc_; }
  // Flushes to disk and renames the file over the archive; until then the archive is untouched.
  void Commit();

 private:
  void Flush();
  void WriteRaw(const std::uint8_t* data, std::size_t size);
  [[noreturn]] void Fail(int err) const;

  std::string archive_path_;
  std::unique_ptr<FileReplacement> file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t length_ = 0;
  std::uint32_t crc_ = 0;
};

}  // namespace vistrel::zlb
