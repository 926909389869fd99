// Vistrel - picture viewer and organiser.
#include "archive/snx/restore_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace vistrel::snx {

namespace {

constexpr std::size_t kWriteBuffer = 1 << 18;
// Room for the temporary name's prefix and suffix within the usual 255-byte name limit.
constexpr std::size_t kMaxTempStem = 200;

// The process id keeps names apart between processes, the counter between calls in one process. In
// process 71 the first call for "a.jpg" gives ".SNXa.jpg.71.0".
std::string TempNameFor(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%d.%u", static_cast<int>(::getpid()), counter.fetch_add(1));
  return ".SNX" + name.substr(0, kMaxTempStem) + suffix;
}

}  // namespace

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) ::close(fd_);
}

// The descriptor held so far is closed before the other is taken over, and the source is emptied
// so that its destructor closes nothing. Without the self test, a handle assigned to itself would
// close its own folder.
FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FolderHandle OpenFolder(const std::string& folder, bool create) {
  if (create) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  }
  // The result of the creation is not looked at: if the folder still is not there, this open fails
  // and the handle is invalid.
  return FolderHandle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FolderHandle OpenSubfolders(const FolderHandle& base, const std::vector<std::string>& components, bool create) {
  if (!base.valid()) return {};
  // Working on a duplicate lets each step close the folder it leaves while `base` stays open for
  // its owner.
  FolderHandle current(::dup(base.fd()));
  for (const std::string& part : components) {
    // An existing name is no error here; the open below decides whether it is a real folder.
    if (create && ::mkdirat(current.fd(), part.c_str(), 0777) != 0 && errno != EEXIST) return {};
    FolderHandle next(::openat(current.fd(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return {};
    current = std::move(next);
  }
  return current;
}

// Any failed lookup, an invalid folder included, reads as "nothing there". A symbolic link counts
// as existing but not regular.
NameStatus StatName(const FolderHandle& folder, const std::string& name) {
  NameStatus status;
  struct stat st {};
  if (!folder.valid() || ::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return status;
  status.exists = true;
  status.regular = S_ISREG(st.st_mode);
  status.device = st.st_dev;
  status.inode = st.st_ino;
  status.mtime = st.st_mtim.tv_sec;
  return status;
}

// The folder's descriptor is borrowed, not duplicated, so the handle must outlive this object:
// Commit and the destructor still use it. Only a clash of temporary names is tried again.
RestoreFile::RestoreFile(const FolderHandle& folder, std::string name) : dir_fd_(folder.fd()), name_(std::move(name)) {
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temp_name_ = TempNameFor(name_);
    fd_ = ::openat(dir_fd_, temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    temp_name_.clear();
    throw RestoreWriteError{};
  }
  buffer_.reserve(kWriteBuffer);
}

RestoreFile::~RestoreFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_name_.empty()) ::unlinkat(dir_fd_, temp_name_.c_str(), 0);
}

void RestoreFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from `done`.
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw RestoreWriteError{};
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

void RestoreFile::Write(const std::uint8_t* data, std::size_t size) {
  // With 260,000 bytes held, a block of 16,384 would pass the limit of 262,144, so the held bytes
  // go out first.
  if (buffer_.size() + size > kWriteBuffer) Flush();
  buffer_.insert(buffer_.end(), data, data + size);
}

void RestoreFile::Commit(std::optional<std::time_t> mtime) {
  Flush();
  struct stat old {};
  const bool replacing = ::fstatat(dir_fd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing && S_ISREG(old.st_mode)) {
    if (::fchmod(fd_, old.st_mode & 07777) != 0) throw RestoreWriteError{};
  }
  // The file it replaces is only given up once the new one is safely on disk.
  if (replacing && ::fsync(fd_) != 0) throw RestoreWriteError{};
  // Set after the last write, which would otherwise move the time again.
  if (mtime) {
    const timespec times[2] = {{0, UTIME_OMIT}, {*mtime, 0}};
    ::futimens(fd_, times);  // a file system without time stamps keeps the file all the same
  }
  // Given up before the close, so that the destructor does not close the number a second time when
  // the close fails.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw RestoreWriteError{};
  if (::renameat(dir_fd_, temp_name_.c_str(), dir_fd_, name_.c_str()) != 0) throw RestoreWriteError{};
  committed_ = true;
}

}  // namespace vistrel::snx
