// Vistrel - picture viewer and organiser.
// zlib streams as the image-library container writes them: deflate, 15-bit window, memory level 8,
// default strategy.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vistrel::zlb {

// Output is handed out in buffers of this size; each full buffer is a progress point.
inline constexpr std::size_t kDeflateOutputBuffer = 65536;

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

class DeflateStream {
 public:
  using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

  explicit DeflateStream(int zlib_level);  // throws Error(Codec)
  ~DeflateStream();
  DeflateStream(const DeflateStream&) = delete;
  DeflateStream& operator=(const DeflateStream&) = delete;

  // Compresses `size` more input bytes (the last call passes finish = true). Every full output
  // buffer and the final partial one go to `sink`; `full_buffer` runs after each full one.
  void Write(const std::uint8_t* data, std::size_t size, bool finish, const Sink& sink,
             const std::function<void()>& full_buffer);
  std::uint64_t TotalIn() const { return stream_.total_in; }
  std::uint64_t TotalOut() const { return stream_.total_out; }

 private:
  z_stream stream_{};
  std::uint8_t buffer_[kDeflateOutputBuffer];
  std::size_t filled_ = 0;
};

}  // namespace vistrel::zlb
