// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_deflate.h"

#include <algorithm>
#include <climits>

#include "util/error.h"

namespace vistrel::zlb {

// Extends a running CRC-32 and compresses data into one zlib stream, handing the output to a sink
// in 64 KB buffers. Write calls must come in input order, and the last one passes finish to end
// the stream. Until then, output that does not fill the buffer waits there for the next call.
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  // zlib answers a null buffer with the initial value, which would reset a running CRC.
  if (size == 0) return crc;
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

DeflateStream::DeflateStream(int zlib_level) {
  if (deflateInit2(&stream_, zlib_level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw Error(ErrorCode::Codec, "zlib could not start compressing");
}

DeflateStream::~DeflateStream() { deflateEnd(&stream_); }

void DeflateStream::Write(const std::uint8_t* data, std::size_t size, bool finish, const Sink& sink,
                          const std::function<void()>& full_buffer) {
  for (;;) {
    // avail_in is 32 bits wide, so 5 GiB goes in as 4294967295 bytes, then 1073741825.
    const std::size_t chunk = std::min<std::size_t>(size, UINT_MAX);
    stream_.next_in = const_cast<Bytef*>(data);
    stream_.avail_in = static_cast<uInt>(chunk);
    data += chunk;
    size -= chunk;
    // Z_FINISH must wait for the last piece, as deflate accepts no new input after it.
    const int flush = (finish && size == 0) ? Z_FINISH : Z_NO_FLUSH;
    for (;;) {
      stream_.next_out = buffer_ + filled_;
      stream_.avail_out = static_cast<uInt>(kDeflateOutputBuffer - filled_);
      const int rc = deflate(&stream_, flush);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw Error(ErrorCode::Codec, "zlib compression failed");
      filled_ = kDeflateOutputBuffer - stream_.avail_out;
      const bool full = filled_ == kDeflateOutputBuffer;
      if (full) {
        sink(buffer_, filled_);
        filled_ = 0;
        if (full_buffer) full_buffer();
      }
      if (rc == Z_STREAM_END) {
        if (filled_) sink(buffer_, filled_);
        filled_ = 0;
        return;
      }
      // A full buffer may leave output pending inside zlib, so deflate runs again even without
      // input; if nothing was pending it returns Z_BUF_ERROR, which is tolerated above.
      if (!full && stream_.avail_in == 0 && flush != Z_FINISH) break;
    }
    if (size == 0) return;
  }
}

}  // namespace vistrel::zlb
