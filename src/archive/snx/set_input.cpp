// Vistrel - picture viewer and organiser.
#include "archive/snx/set_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "archive/snx/snx_format.h"

namespace vistrel::snx {

namespace {

constexpr std::size_t kReadBuffer = 1 << 18;

}  // namespace

SetInput::~SetInput() { Close(); }

bool SetInput::OpenFile(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // The test is made on the open descriptor, so type, size and identity all belong to the file
  // that will be read.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  file_size_ = static_cast<std::uint64_t>(st.st_size);
  device_ = st.st_dev;
  inode_ = st.st_ino;
  buffer_.resize(kReadBuffer);
  return true;
}

void SetInput::AttachStream(std::istream* stream) {
  Close();
  stream_ = stream;
  buffer_.resize(kReadBuffer);
}

// Resets every counter, so one object can read volume after volume. An attached stream is only let
// go; it remains the caller's.
void SetInput::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  stream_ = nullptr;
  pos_ = end_ = 0;
  file_size_ = consumed_ = 0;
  device_ = 0;
  inode_ = 0;
}

// Called only when the buffer is used up, as it overwrites the contents. False covers both the end
// of the data and a read error.
bool SetInput::Fill() {
  pos_ = end_ = 0;
  if (fd_ >= 0) {
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      end_ = static_cast<std::size_t>(n);
      return true;
    }
  }
  if (!stream_ || !*stream_) return false;
  stream_->read(reinterpret_cast<char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size()));
  // A short last read puts the stream in a failed state but still delivers bytes, so the count
  // decides, not the state.
  end_ = static_cast<std::size_t>(stream_->gcount());
  return end_ > 0;
}

bool SetInput::Read(void* data, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    if (pos_ == end_ && !Fill()) return false;
    const std::size_t n = std::min(size, end_ - pos_);
    std::memcpy(out, buffer_.data() + pos_, n);
    pos_ += n;
    out += n;
    size -= n;
    consumed_ += n;
  }
  return true;
}

bool SetInput::ReadInt32(std::int32_t& value) {
  std::uint8_t raw[4];
  if (!Read(raw, sizeof raw)) return false;
  value = GetLe32(raw);
  return true;
}

bool SetInput::Skip(std::size_t size) {
  // Buffered bytes are passed over first. After that the descriptor's position equals `consumed_`,
  // which makes the relative seek below land correctly.
  const std::size_t buffered = std::min(size, end_ - pos_);
  pos_ += buffered;
  consumed_ += buffered;
  size -= buffered;
  if (size == 0) return true;
  if (fd_ >= 0) {
    // Seeking past the end of a file succeeds, so a cut-off file has to be noticed by its size.
    if (consumed_ + size > file_size_) return false;
    if (::lseek(fd_, static_cast<off_t>(size), SEEK_CUR) < 0) return false;
    consumed_ += size;
    return true;
  }
  std::uint8_t scratch[4096];
  while (size > 0) {
    const std::size_t n = std::min(size, sizeof scratch);
    if (!Read(scratch, n)) return false;
    size -= n;
  }
  return true;
}

std::optional<std::uint64_t> SetInput::Remaining() const {
  if (fd_ < 0) return std::nullopt;
  // A file that grew after opening can yield more bytes than its noted size; the answer is then 0
  // rather than a wrapped-around number.
  return consumed_ <= file_size_ ? file_size_ - consumed_ : 0;
}

}  // namespace vistrel::snx
