// Vistrel - picture viewer and organiser.
// One block of a set member: a complete zlib stream of at most 16,384 bytes, or the block's
// bytes as they are.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

#include "archive/snx/snx_format.h"

namespace vistrel::snx {

// Thrown when zlib itself fails (not for data that merely does not compress).
struct ZlibFailure {};

// Compresses blocks one after another, each as a fresh zlib stream (deflate, 15-bit window,
// memory level 8, default strategy) at one level.
class BlockDeflater {
 public:
  explicit BlockDeflater(int zlib_level);  // throws ZlibFailure
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // Compresses `size` (<= kBlockSize) bytes into `out` (kBlockSize bytes). Returns the block's
  // length field: the stream's length when the whole stream fits `out`, else -size, meaning the
  // input is written as it is.
  std::int32_t Compress(const std::uint8_t* in, std::size_t size, std::uint8_t* out);

 private:
  z_stream z_{};
};

// Inflates one block's zlib stream into `out` (kBlockSize bytes).
class BlockInflater {
 public:
  enum class Result { Ok, TooLong, ZlibError };
  BlockInflater();  // throws ZlibFailure
  ~BlockInflater();
  BlockInflater(const BlockInflater&) = delete;
  BlockInflater& operator=(const BlockInflater&) = delete;

  // The stream must end within `size` input bytes and produce at most kBlockSize bytes; bytes
  // after its end are ignored. `produced` receives the output length.
  Result Inflate(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t& produced);

 private:
  z_stream z_{};
};

}  // namespace vistrel::snx
