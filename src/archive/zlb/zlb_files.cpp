// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "archive/zlb/zlb_deflate.h"
#include "archive/zlb/zlb_messages.h"
#include "archive/zlb/zlb_names.h"
#include "util/error.h"
#include "util/file_replacement.h"

namespace vistrel::zlb {

namespace {

// Wraps the system calls behind reading an archive and replacing it. ReadOnlyFile keeps one
// descriptor for positioned reads, for the lock and for identity checks that show whether the file
// changed since it was opened. ArchiveTempFile gathers appended bytes in a buffer, writes them to
// a FileReplacement and puts the result in place on Commit, keeping a running length and CRC on
// the way. RemoveStaleTempFiles finds leftovers by the tag and name pattern that the temporary
// files share.
constexpr std::size_t kCopyBlock = 1 << 20;
constexpr std::string_view kTempTag = "ZLB";
constexpr std::size_t kTempRandomLength = 6;

FileIdentity IdentityOf(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  // Seconds and nanoseconds are joined into one number, so two changes within the same second can
  // still differ.
  id.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return id;
}

bool IsTempSuffix(const std::string& text) {
  if (text.size() != kTempRandomLength) return false;
  for (const char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Only regular files are accepted. The destructor does not run when a constructor throws, so the
  // descriptor is closed here.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw Error(ErrorCode::Io, zlb_msg::UnableToOpenFile(path));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  identity_ = IdentityOf(st);
}

FileIdentity ReadOnlyFile::CurrentIdentity() const {
  struct stat st {};
  // The default identity has size -1, which no real file has, so a failed query compares as
  // changed.
  if (::fstat(fd_, &st) != 0) return FileIdentity{};
  return IdentityOf(st);
}

bool ReadOnlyFile::LockExclusive(int wait_ms) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    // The lock is tried without blocking and polled every 10 ms, because flock has no timeout of
    // its own. A wait of 25 ms gives tries at about 0, 10, 20 and 30 ms; a wait of 0 still gives
    // one try.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
    // Errors other than a held lock or an interruption will not pass with time, so they fail at
    // once.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void RemoveStaleTempFiles(const std::string& archive_path) {
  // Links are resolved first because the temporary files lie beside the real archive, not beside
  // the link.
  const std::string target = ResolveWriteTarget(archive_path);
  const std::string folder = FolderPart(target);
  const std::string prefix = TempNamePrefix(folder, std::string(kTempTag) + FileNamePart(target));
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* child = ::readdir(dir)) {
    const std::string name = child->d_name;
    // The name must be the prefix plus exactly six letters or digits, so a longer name that merely
    // starts alike is left alone.
    if (name.size() == prefix.size() + kTempRandomLength && name.compare(0, prefix.size(), prefix) == 0 &&
        IsTempSuffix(name.substr(prefix.size())))
      stale.push_back(folder + name);
  }
  ::closedir(dir);
  // Deleting waits until the listing is closed, so the folder does not change while it is read.
  for (const std::string& path : stale) {
    struct stat st {};
    // lstat does not follow links, so a link with a matching name is skipped, as are files of
    // other users. A failed unlink is ignored.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) const {
  std::size_t done = 0;
  auto* out = static_cast<std::uint8_t*>(data);
  while (done < size) {
    // pread leaves the shared file position alone, so several threads can read through one object,
    // as CrcOfFileStart does.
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

ArchiveTempFile::ArchiveTempFile(const std::string& archive_path, bool create_new) : archive_path_(archive_path) {
  try {
    file_ = std::make_unique<FileReplacement>(archive_path, create_new ? ReplaceMode::CreateNew : ReplaceMode::Save,
                                              std::string(kTempTag));
  } catch (const FileError& e) {
    Fail(e.os_error());
  }
  buffer_.reserve(kCopyBlock);
}

// Defined here because unique_ptr needs the complete FileReplacement type to destroy it, and the
// header only declares it.
ArchiveTempFile::~ArchiveTempFile() = default;

void ArchiveTempFile::Fail(int err) const {
  // With CreateNew, a target that already exists is reported as its own error instead of a general
  // write failure.
  if (err == EEXIST) throw Error(ErrorCode::InvalidArgument, zlb_msg::kFileAlreadyExists);
  throw Error(ErrorCode::Io, zlb_msg::UnableToWriteFile(archive_path_) + ": " + std::strerror(err));
}

void ArchiveTempFile::WriteRaw(const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  // write may take only part of the data, so the loop carries on from where it stopped.
  while (done < size) {
    const ssize_t n = ::write(file_->fd(), data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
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
  // The CRC and length count bytes when they are appended, so they also cover what still waits in
  // the buffer.
  crc_ = Crc32(crc_, bytes, size);
  length_ += size;
  // Older bytes go out first to keep the order. With 700000 bytes waiting, appending 400000 would
  // pass 1048576, so the 700000 are written and the 400000 buffered.
  if (buffer_.size() + size > kCopyBlock) Flush();
  // The buffer is empty whenever this branch is taken, so a large block can skip it without
  // overtaking earlier bytes.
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
  // The buffered tail has to be written before the rename, or the new archive would lack its end.
  // Flush reports its own failures through Fail.
  Flush();
  try {
    file_->Commit();
  } catch (const FileError& e) {
    Fail(e.os_error());
  }
}

}  // namespace vistrel::zlb
