// Vistrel - picture viewer and organiser.
#include "util/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

namespace vistrel {

namespace {

constexpr int kMaxLinkHops = 40;
constexpr std::size_t kCopyBlock = 1 << 20;
constexpr std::size_t kRandomLength = 6;
constexpr char kRandomLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
  throw FileError(what + " " + path + ": " + std::strerror(err), err);
}

// The part up to and including the last '/', and the part after it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uint32_t Fnv1a(const std::string& text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  return h;
}

std::string RandomSuffix() {
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kRandomLetters - 2);
  std::string out(kRandomLength, 'x');
  for (char& c : out) c = kRandomLetters[pick(engine)];
  return out;
}

std::string TempFolder() {
  std::error_code ec;
  std::string folder = std::filesystem::temp_directory_path(ec).string();
  if (ec || folder.empty()) folder = "/tmp";
  return folder.back() == '/' ? folder : folder + "/";
}

// A file written next to a name must not appear under it when that name exists by now.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
  // File systems without the flag: a hard link fails on an existing name as well.
  if (::link(from.c_str(), to.c_str()) != 0) return -1;
  ::unlink(from.c_str());
  return 0;
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // best effort: the rename itself already happened
  ::close(fd);
}

}  // namespace

std::string ResolveWriteTarget(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::error_code ec;
    const std::string link = std::filesystem::read_symlink(current, ec).string();
    if (ec || link.empty()) return current;
    current = link.front() == '/' ? link : FolderOf(current) + link;
  }
  Fail("Cannot write", path, ELOOP);
}

std::string TempNamePrefix(const std::string& folder, const std::string& stem) {
  long name_max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = 255;
  const std::size_t fixed = 2 + kRandomLength;  // the two dots and the random part
  const std::size_t room = static_cast<std::size_t>(name_max) > fixed ? static_cast<std::size_t>(name_max) - fixed : 0;
  if (stem.size() <= room) return "." + stem + ".";
  // "~" and eight hex digits of the whole stem keep cut names of different files apart.
  std::size_t keep = room > 9 ? room - 9 : 0;
  while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;  // whole UTF-8 characters
  char hash[10];
  std::snprintf(hash, sizeof hash, "~%08x", Fnv1a(stem));
  return "." + stem.substr(0, keep) + hash + ".";
}

FileReplacement::FileReplacement(const std::string& path, ReplaceMode mode, const std::string& temp_tag)
    : path_(path), mode_(mode) {
  if (path.empty()) Fail("Cannot create", path, ENOENT);
  struct stat st {};
  if (mode != ReplaceMode::Extract && ::stat(path.c_str(), &st) == 0) {
    if (mode == ReplaceMode::CreateNew) Fail("Cannot create", path, EEXIST);
    if (S_ISDIR(st.st_mode)) Fail("Cannot write", path, EISDIR);
    target_existed_ = true;
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe has no content to rename over: the finished bytes are written to it.
      target_ = path;
      in_place_ = true;
    }
  }
  if (target_.empty()) target_ = mode == ReplaceMode::Extract ? path : ResolveWriteTarget(path);
  // A file the user could not overwrite directly is not replaced behind its back.
  if (target_existed_ && ::access(target_.c_str(), W_OK) != 0) Fail("Cannot write", path, errno);

  const std::string stem = temp_tag + NameOf(target_);
  if (in_place_) {
    CreateTemp(TempFolder(), stem, 0600);
    return;
  }
  try {
    // While an existing file is replaced the new content stays private; Commit sets the mode.
    CreateTemp(FolderOf(target_), stem, target_existed_ ? 0600 : 0666);
  } catch (const FileError& e) {
    const bool folder_refused = e.os_error() == EACCES || e.os_error() == EPERM;
    if (!(folder_refused && target_existed_ && mode != ReplaceMode::Extract)) throw;
    // The folder is closed to new files but the file itself is writable.
    in_place_ = true;
    CreateTemp(TempFolder(), stem, 0600);
  }
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void FileReplacement::CreateTemp(const std::string& folder, const std::string& stem, mode_t mode) {
  const std::string prefix = folder + TempNamePrefix(folder, stem);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = prefix + RandomSuffix();
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = name;
      return;
    }
    if (errno != EEXIST) Fail("Cannot create", path_, errno);
  }
  Fail("Cannot create", path_, EEXIST);
}

// Copies the finished temporary file into the target itself. Space for the new length is
// reserved first where the file system can, so a full disk is found before any byte changes.
void FileReplacement::CopyIntoTarget() {
  const off_t length = ::lseek(fd_, 0, SEEK_END);
  if (length < 0) Fail("Cannot write", path_, errno);
  struct stat st {};
  const bool regular = ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | (regular ? O_NOFOLLOW : 0));
  if (out < 0) Fail("Cannot write", path_, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{out};
  if (regular && length > 0 && ::fallocate(out, 0, 0, length) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    Fail("Cannot write", path_, errno);
  std::vector<char> block(kCopyBlock);
  for (off_t pos = 0; pos < length;) {
    const ssize_t got = ::pread(fd_, block.data(), block.size(), pos);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail("Cannot write", path_, got < 0 ? errno : EIO);
    for (ssize_t done = 0; done < got;) {
      const ssize_t n = regular ? ::pwrite(out, block.data() + done, static_cast<std::size_t>(got - done), pos + done)
                                : ::write(out, block.data() + done, static_cast<std::size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail("Cannot write", path_, n < 0 ? errno : EIO);
      done += n;
    }
    pos += got;
  }
  if (regular && (::ftruncate(out, length) != 0 || ::fsync(out) != 0)) Fail("Cannot write", path_, errno);
}

void FileReplacement::Commit() {
  if (committed_ || fd_ < 0) Fail("Cannot write", path_, EBADF);
  if (::fsync(fd_) != 0) Fail("Cannot write", path_, errno);
  if (in_place_) {
    CopyIntoTarget();
    committed_ = true;  // the temporary file is removed below, the target holds the content
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    return;
  }
  struct stat st {};
  if (mode_ == ReplaceMode::Save && target_existed_ && ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    // Owner first: changing it clears the set-user and set-group bits that fchmod then restores.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    if (::fchmod(fd_, st.st_mode & 07777) != 0) Fail("Cannot write", path_, errno);
  }
  const int rc = mode_ == ReplaceMode::CreateNew ? RenameNoReplace(temp_, target_) : std::rename(temp_.c_str(), target_.c_str());
  if (rc != 0) {
    const int err = errno;
    // A folder that lets us create but not replace (sticky, another user's file): write in place.
    const bool may_write_in_place = mode_ == ReplaceMode::Save && (err == EACCES || err == EPERM) &&
                                    ::stat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                                    ::access(target_.c_str(), W_OK) == 0;
    if (!may_write_in_place) Fail(mode_ == ReplaceMode::CreateNew ? "Cannot create" : "Cannot replace", path_, err);
    CopyIntoTarget();
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
    committed_ = true;
    return;
  }
  committed_ = true;
  ::close(fd_);
  fd_ = -1;
  SyncFolder(FolderOf(target_));
}

}  // namespace vistrel
