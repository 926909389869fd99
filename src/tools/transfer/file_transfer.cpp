// Vistrel - picture viewer and organiser.
#include "tools/transfer/file_transfer.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vistrel {

namespace {

// Copies and moves files by name, checking a copy before it takes the target's name. Copy does the
// main work: it fills a temporary file in the target's folder, reads it back against a running
// CRC, and hands it to PlaceTemporary for the rename. CopyFileVerified calls it directly, while
// MoveFileVerified tries a plain rename of regular files first and falls back to it, deleting the
// source only after the copy succeeded.
constexpr std::size_t kChunk = 1 << 20;

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Owns one descriptor, with -1 for none. Copying is disabled because two owners would close the
// same number twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Gives a folder that can be opened or extended: "/p/a.jpg" gives "/p", "/a.jpg" gives "/" and a
// bare "a.jpg" gives ".".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The time is folded into nanoseconds, so 2 s and 5 ns become 2000000005 and two changes within
// one second can still differ.
FileIdentity IdentityOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// write may take fewer bytes than asked: with 10 to write and 4 taken, the loop goes on with the
// remaining 6.
bool WriteFully(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to `size` bytes, retrying short reads; returns the count or -1.
ssize_t ReadSome(int fd, std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    // Only an interrupted call is repeated. A short count goes back as it is, so callers must loop
    // until they get 0.
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Gives the temporary file the target's name. Without replacement the name must still be free
// at this moment: renameat2 refuses an existing name; where the file system lacks it, a hard
// link does the same.
bool PlaceTemporary(const std::string& temp, const std::string& target, ReplaceMode mode, std::string& error) {
  if (mode == ReplaceMode::Allowed) {
    if (std::rename(temp.c_str(), target.c_str()) == 0) return true;
    error = ErrnoText("Cannot rename");
    return false;
  }
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These codes mean that the flag is not supported here. Others, such as EEXIST for a taken name,
  // are final.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    error = ErrnoText("Cannot rename");
    return false;
  }
  if (::link(temp.c_str(), target.c_str()) != 0) {
    error = ErrnoText("Cannot link");
    return false;
  }
  ::unlink(temp.c_str());
  return true;
}

// A rename is recorded in the folder, so syncing the file alone does not secure its new name.
bool SyncFolder(const std::string& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

TransferResult Copy(const std::string& source, const std::string& target, ReplaceMode mode, bool durable) {
  TransferResult result;
  // O_NONBLOCK keeps the open from waiting for a writer when the name leads to a pipe, which the
  // regular-file test below then rejects.
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat before {};
  if (in.get() < 0 || ::fstat(in.get(), &before) != 0) {
    result.error = ErrnoText("Cannot open");
    return result;
  }
  if (!S_ISREG(before.st_mode)) {
    result.error = "Not a regular file";
    return result;
  }
  struct stat existing {};
  // lstat makes a link at the target count as an entry even when it leads nowhere. A link to the
  // source has its own inode, so it passes the same-file test and is replaced.
  const bool target_exists = ::lstat(target.c_str(), &existing) == 0;
  if (target_exists && mode == ReplaceMode::Never) {
    result.error = "The target exists";
    return result;
  }
  if (target_exists && existing.st_dev == before.st_dev && existing.st_ino == before.st_ino) {
    result.error = "The source and the target are the same file";
    return result;
  }

  // The temporary file must share the target's folder, since rename cannot cross file systems.
  std::string temp = FolderOf(target) + "/.vistrel-XXXXXX";
  Fd out(::mkostemp(temp.data(), O_CLOEXEC));
  if (out.get() < 0) {
    result.error = ErrnoText("Cannot create");
    return result;
  }
  // The message is built before the lambda runs, so closing and unlinking cannot disturb its
  // errno. release() keeps the destructor from closing the descriptor again.
  auto fail = [&](std::string error) {
    ::close(out.release());
    ::unlink(temp.c_str());
    result.error = std::move(error);
    return result;
  };

  std::vector<std::uint8_t> buffer(kChunk);
  std::uint32_t crc = 0;
  std::int64_t copied = 0;
  for (;;) {
    const ssize_t n = ReadSome(in.get(), buffer.data(), buffer.size());
    if (n < 0) return fail(ErrnoText("Cannot read"));
    if (n == 0) break;
    // Passing the previous value back in chains the blocks, so the result does not depend on where
    // reads split the data.
    crc = libdeflate_crc32(crc, buffer.data(), static_cast<std::size_t>(n));
    if (!WriteFully(out.get(), buffer.data(), static_cast<std::size_t>(n))) return fail(ErrnoText("Cannot write"));
    copied += n;
  }
  struct stat after {};
  // Compares size and modification time from before and after the loop, and the byte count as
  // well, to catch a source that was written to meanwhile.
  if (::fstat(in.get(), &after) != 0 || IdentityOf(after) != IdentityOf(before) || copied != before.st_size)
    return fail("The source changed while it was copied");

  ::fchmod(out.get(), before.st_mode & 0777);
  // Set after the last write, because writing would move the modification time again.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ::futimens(out.get(), times);
  if (durable && ::fsync(out.get()) != 0) return fail(ErrnoText("Cannot write"));

  // Read the copy back: it must hold exactly the bytes that were read from the source.
  if (::lseek(out.get(), 0, SEEK_SET) != 0) return fail(ErrnoText("Cannot read back"));
  std::uint32_t back = 0;
  std::int64_t back_size = 0;
  for (;;) {
    const ssize_t n = ReadSome(out.get(), buffer.data(), buffer.size());
    if (n < 0) return fail(ErrnoText("Cannot read back"));
    if (n == 0) break;
    back = libdeflate_crc32(back, buffer.data(), static_cast<std::size_t>(n));
    back_size += n;
  }
  if (back != crc || back_size != copied) return fail("The copy does not match the source");
  if (::close(out.release()) != 0) {
    ::unlink(temp.c_str());
    result.error = ErrnoText("Cannot write");
    return result;
  }
  // Must be asked before the rename, as the name exists afterwards in either case.
  result.replaced = EntryExists(target);
  if (!PlaceTemporary(temp, target, mode, result.error)) {
    ::unlink(temp.c_str());
    result.replaced = false;
    return result;
  }
  if (durable) SyncFolder(FolderOf(target));
  result.ok = true;
  return result;
}

}  // namespace

bool StatIdentity(const std::string& path, FileIdentity& identity) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  identity = IdentityOf(st);
  return true;
}

bool FdIdentity(int fd, FileIdentity& identity, bool& regular) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  identity = IdentityOf(st);
  regular = S_ISREG(st.st_mode);
  return true;
}

// A name that cannot be read makes this false, so a target that does not exist yet counts as
// different. The device is compared too because inode numbers are unique only within one file
// system.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TransferResult CopyFileVerified(const std::string& source, const std::string& target, ReplaceMode mode) {
  return Copy(source, target, mode, false);
}

MoveResult MoveFileVerified(const std::string& source, const std::string& target, ReplaceMode mode) {
  MoveResult result;
  struct stat st {};
  if (::lstat(source.c_str(), &st) != 0) {
    result.error = ErrnoText("Cannot read");
    return result;
  }
  // Renaming one hard link onto another of the same file reports success but leaves both names, so
  // this case has to be refused first.
  if (SameFile(source, target)) {
    result.error = "The source and the target are the same file";
    return result;
  }
  if (S_ISREG(st.st_mode)) {
    // Same file system: one rename, nothing copied.
    const bool existed = EntryExists(target);
    // With Never, the kernel checks and renames in one step, so a target created after the
    // EntryExists call is still refused.
    const int renamed = mode == ReplaceMode::Allowed
                            ? std::rename(source.c_str(), target.c_str())
                            : ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (renamed == 0) {
      result.outcome = MoveOutcome::Moved;
      result.replaced = existed && mode == ReplaceMode::Allowed;
      return result;
    }
    // The target itself stands in the way, so copying would not help. Other errors, such as EXDEV
    // between file systems, go on to the copy.
    if (errno == EEXIST || errno == ENOTEMPTY || errno == EISDIR) {
      result.error = ErrnoText("Cannot rename");
      return result;
    }
  }
  // Another file system, a folder that refuses the rename, or a link: copy, then delete the
  // source once the copy is safely on disk.
  const TransferResult copy = Copy(source, target, mode, true);
  result.replaced = copy.replaced;
  if (!copy.ok) {
    result.error = copy.error;
    return result;
  }
  if (::unlink(source.c_str()) == 0) {
    result.outcome = MoveOutcome::Moved;
  } else {
    // The verified copy is kept, so the file now exists under both names and the caller gets the
    // reason.
    result.outcome = MoveOutcome::CopiedOnly;
    result.error = ErrnoText("Cannot delete");
  }
  return result;
}

}  // namespace vistrel
