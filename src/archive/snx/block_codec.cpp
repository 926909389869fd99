// Vistrel - picture viewer and organiser.
#include "archive/snx/block_codec.h"

namespace vistrel::snx {

BlockDeflater::BlockDeflater(int zlib_level) {
  if (deflateInit2(&z_, zlib_level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw ZlibFailure{};
}

BlockDeflater::~BlockDeflater() { deflateEnd(&z_); }

std::int32_t BlockDeflater::Compress(const std::uint8_t* in, std::size_t size, std::uint8_t* out) {
  // A reset stream writes exactly what a newly initialised one would.
  if (deflateReset(&z_) != Z_OK) throw ZlibFailure{};
  z_.next_in = const_cast<Bytef*>(in);
  z_.avail_in = static_cast<uInt>(size);
  z_.next_out = out;
  z_.avail_out = static_cast<uInt>(kBlockSize);
  const int rc = deflate(&z_, Z_FINISH);
  if (rc == Z_STREAM_END) return static_cast<std::int32_t>(kBlockSize - z_.avail_out);
  // The output area filled up before the stream ended: the block is stored.
  if (rc == Z_OK || rc == Z_BUF_ERROR) return -static_cast<std::int32_t>(size);
  throw ZlibFailure{};
}

BlockInflater::BlockInflater() {
  if (inflateInit(&z_) != Z_OK) throw ZlibFailure{};
}

BlockInflater::~BlockInflater() { inflateEnd(&z_); }

BlockInflater::Result BlockInflater::Inflate(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                                             std::size_t& produced) {
  produced = 0;
  if (inflateReset(&z_) != Z_OK) return Result::ZlibError;
  z_.next_in = const_cast<Bytef*>(in);
  z_.avail_in = static_cast<uInt>(size);
  z_.next_out = out;
  z_.avail_out = static_cast<uInt>(kBlockSize);
  const int rc = inflate(&z_, Z_FINISH);
  produced = kBlockSize - z_.avail_out;
  if (rc == Z_STREAM_END) return Result::Ok;
  // The output area is full and the stream goes on: the block inflates to more than a block.
  if (z_.avail_out == 0 && (rc == Z_OK || rc == Z_BUF_ERROR)) {
    std::uint8_t probe;
    z_.next_out = &probe;
    z_.avail_out = 1;
    const int more = inflate(&z_, Z_FINISH);
    if (more == Z_STREAM_END && z_.avail_out == 1) return Result::Ok;
    if (more == Z_OK || more == Z_BUF_ERROR || more == Z_STREAM_END) return Result::TooLong;
  }
  return Result::ZlibError;
}

}  // namespace vistrel::snx
