// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/zlb/zlb_deflate.h"
#include "archive/zlb/zlb_messages.h"
#include "archive/zlb/zlb_names.h"
#include "util/error.h"

namespace vistrel::zlb {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw Error(ErrorCode::Io, zlb_msg::UnableToOpenFile(path));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  std::size_t done = 0;
  auto* out = static_cast<std::uint8_t*>(data);
  while (done < size) {
    const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw Error(ErrorCode::Io, zlb_msg::UnableToOpenFile(path_));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

ArchiveTempFile::ArchiveTempFile(const std::string& archive_path) : archive_path_(archive_path) {
  std::string folder = FolderPart(archive_path);
  std::string pattern = folder + ".ZLB" + FileNamePart(archive_path) + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) Fail();
  temp_path_ = pattern;
  buffer_.reserve(kCopyBlock);
}

ArchiveTempFile::~ArchiveTempFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_path_.empty()) ::unlink(temp_path_.c_str());
}

void ArchiveTempFile::Fail() const { throw Error(ErrorCode::Io, zlb_msg::UnableToWriteFile(archive_path_)); }

void ArchiveTempFile::WriteRaw(const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd_, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail();
    }
    done += static_cast<std::size_t>(n);
  }
}

void ArchiveTempFile::Flush() {
  WriteRaw(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void ArchiveTempFile::Append(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  crc_ = Crc32(crc_, bytes, size);
  length_ += size;
  if (buffer_.size() + size > kCopyBlock) Flush();
  if (size >= kCopyBlock)
    WriteRaw(bytes, size);
  else
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void ArchiveTempFile::AppendFrom(const ReadOnlyFile& source, std::uint64_t offset, std::uint64_t size,
                                 const std::string& short_source_error) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyBlock)));
  while (size > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, block.size()));
    const std::size_t got = source.ReadAt(offset, block.data(), want);
    if (got != want) throw Error(ErrorCode::Io, short_source_error);
    Append(block.data(), got);
    offset += got;
    size -= got;
  }
}

void ArchiveTempFile::Commit() {
  Flush();
  // Keep the permissions of the archive being replaced; a new archive gets the usual ones.
  struct stat st {};
  mode_t mode;
  if (::stat(archive_path_.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) Fail();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail();
  if (std::rename(temp_path_.c_str(), archive_path_.c_str()) != 0) Fail();
  committed_ = true;
}

}  // namespace vistrel::zlb
