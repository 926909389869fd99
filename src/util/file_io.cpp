// Vistrel - picture viewer and organiser.
#include "util/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "util/error.h"
#include "util/file_replacement.h"

namespace vistrel {

namespace {

// Reads whole files, writes them through FileReplacement, and offers small helpers for paths and
// ASCII text. The writers share one route: WriteReplacement lets a callback fill the temporary
// file through a stdio stream, and calls Commit only once that stream is flushed and closed. An
// exception before that point leaves the FileReplacement uncommitted, and its destructor removes
// the temporary file.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] void ThrowIo(const std::string& what, const std::string& path) {
  throw Error(ErrorCode::Io, what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) ThrowIo("Cannot open", path);
  std::vector<std::uint8_t> data;
  // The size found by seeking only reserves memory. The loop below decides the real length, so a
  // stream that cannot seek is read as well.
  if (std::fseek(f.get(), 0, SEEK_END) == 0) {
    const long size = std::ftell(f.get());
    if (size > 0) data.reserve(static_cast<std::size_t>(size));
    std::fseek(f.get(), 0, SEEK_SET);
  }
  std::uint8_t buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    data.insert(data.end(), buffer, buffer + n);
    // A short count means end or error, and ferror tells which. A file of 150000 bytes gives two
    // full blocks of 65536 and a last one of 18928.
    if (n < sizeof buffer) {
      if (std::ferror(f.get())) ThrowIo("Cannot read", path);
      break;
    }
  }
  return data;
}

bool IsSameFile(const std::string& name, const std::string& other) {
  struct stat a {}, b {};
  // A link passed as `name` is compared by its own inode, so it does not match the file it leads
  // to.
  return ::lstat(name.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void WriteAll(std::FILE* file, const void* data, std::size_t size) {
  if (size != 0 && std::fwrite(data, 1, size, file) != size) throw Error(ErrorCode::Io, std::string("Write failed: ") + std::strerror(errno));
}

namespace {

void WriteReplacement(FileReplacement& out, const std::string& path, const std::function<void(std::FILE*)>& write) {
  // fclose closes the descriptor it was given, while Commit still needs the one in `out`, so the
  // stream works on a duplicate.
  const int fd = ::dup(out.fd());
  FilePtr f(fd >= 0 ? ::fdopen(fd, "wb") : nullptr);
  if (!f) {
    if (fd >= 0) ::close(fd);
    ThrowIo("Cannot create", path);
  }
  write(f.get());
  // Buffered bytes must reach the descriptor before Commit syncs and renames the file.
  if (std::fflush(f.get()) != 0 || std::ferror(f.get())) ThrowIo("Cannot write", path);
  if (std::fclose(f.release()) != 0) ThrowIo("Cannot write", path);
  out.Commit();
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::function<void(std::FILE*)>& write) {
  FileReplacement out(path, ReplaceMode::Save);
  WriteReplacement(out, path, write);
}

void WriteFileReplacingName(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FileReplacement out(path, ReplaceMode::Extract);
  WriteReplacement(out, path, [&](std::FILE* f) { WriteAll(f, bytes.data(), bytes.size()); });
}

void WriteFileAtomically(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  WriteFileAtomically(path, [&](std::FILE* f) { WriteAll(f, bytes.data(), bytes.size()); });
}

std::string FileExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/c" gives "", while "a.b/c.tar.gz" gives
  // ".gz".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

std::string ToLowerAscii(std::string text) {
  // The fixed range ignores the locale and leaves the bytes of multi-byte UTF-8 characters
  // unchanged.
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string ToUpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace vistrel
