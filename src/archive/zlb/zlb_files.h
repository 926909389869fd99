// Vistrel - picture viewer and organiser.
// File access of the image-library container: positioned reads of the archive and the rebuilt
// archive's temporary file, which replaces the archive in one rename.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::zlb {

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

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The new archive under construction: a uniquely named file in the archive's own folder, so that
// the finished file can be renamed over the archive atomically. Keeps the running CRC-32 and
// length of what was appended. Removed unless committed. Write failures throw
// Error(Io, "Unable to write file (archive)").
class ArchiveTempFile {
 public:
  explicit ArchiveTempFile(const std::string& archive_path);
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
  [[noreturn]] void Fail() const;

  std::string archive_path_;
  std::string temp_path_;
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t length_ = 0;
  std::uint32_t crc_ = 0;
  bool committed_ = false;
};

}  // namespace vistrel::zlb
