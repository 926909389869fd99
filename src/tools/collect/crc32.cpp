// Vistrel - picture viewer and organiser.
#include "tools/collect/crc32.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

namespace vistrel::collect {

namespace {

// Small enough that each piece is still in the cache when it is hashed.
constexpr std::size_t kPiece = 256 * 1024;

}  // namespace

// libdeflate's CRC-32 (folding with carry-less multiplication) gives the table method's
// results many times faster; it presets and complements, so undo both around it.
std::uint32_t Crc32Update(std::uint32_t reg, const void* buffer, std::size_t length) {
  if (length == 0) return reg;  // libdeflate answers a null buffer with its initial value
  return ~libdeflate_crc32(~reg, buffer, length);
}

FileDigest FileCrc32(const std::string& path, const std::atomic<bool>* cancel) {
  FileDigest digest;
  // Not blocking: a named pipe in the list must not hang the run; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return digest;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  FileIdentity before;
  bool regular = false;
  if (!FdIdentity(fd, before, regular) || !regular) return digest;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kPiece]);
  std::uint32_t reg = 0xFFFFFFFFu;
  std::int64_t total = 0;
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return digest;
    const ssize_t n = ::read(fd, buffer.get(), kPiece);
    if (n < 0) {
      if (errno == EINTR) continue;
      return digest;
    }
    if (n == 0) break;
    reg = Crc32Update(reg, buffer.get(), static_cast<std::size_t>(n));
    total += n;
  }
  FileIdentity after;
  if (!FdIdentity(fd, after, regular) || after != before || total != before.size) return digest;
  digest.ok = true;
  digest.crc = ~reg;
  digest.identity = after;
  return digest;
}

std::string CrcText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
  return text;
}

}  // namespace vistrel::collect
