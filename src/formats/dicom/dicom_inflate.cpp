// Vistrel - picture viewer and organiser.
#include "formats/dicom/dicom_inflate.h"

#include <zlib.h>

#include <algorithm>

#include "util/error.h"

namespace vistrel {

// Runs zlib over a headerless deflate stream and returns the output, holding memory to `limit`
// bytes. Each round refills the input when it runs dry, enlarges `out`, lets inflate write into
// the new tail and trims what was not filled. The loop ends at the end of the stream, on an error
// or when the input is used up, and both ways of throwing inside it release zlib's state first.
std::vector<std::uint8_t> InflateRawDeflate(std::span<const std::uint8_t> data, std::uint64_t limit) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw Error(ErrorCode::Codec, "The deflated data set cannot be inflated");
  std::vector<std::uint8_t> out;
  z.next_in = const_cast<Bytef*>(data.data());
  std::size_t fed = 0;
  int status = Z_OK;
  while (status == Z_OK) {
    if (z.avail_in == 0 && fed < data.size()) {
      // avail_in is narrower than size_t on 64-bit platforms, so large input goes in by pieces of
      // at most 1 GiB.
      const std::size_t chunk = std::min<std::size_t>(data.size() - fed, 1u << 30);
      z.next_in = const_cast<Bytef*>(data.data() + fed);
      z.avail_in = static_cast<uInt>(chunk);
      fed += chunk;
    }
    // Grows with what the stream gives, never beyond the limit.
    if (out.size() >= limit) {
      inflateEnd(&z);
      throw Error(ErrorCode::TooLarge, "The deflated data set is too large");
    }
    // The first step is 64 KiB, then the size doubles: 64, 128, 256 KiB, until the limit cuts the
    // step.
    const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(limit - out.size(), std::max<std::size_t>(out.size(), 1u << 16)));
    const std::size_t before = out.size();
    out.resize(before + step);
    z.next_out = out.data() + before;
    z.avail_out = static_cast<uInt>(step);
    status = inflate(&z, Z_NO_FLUSH);
    out.resize(before + step - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_in == 0 && fed == data.size()) break;  // cut short
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  inflateEnd(&z);
  if (status != Z_STREAM_END && status != Z_BUF_ERROR)
    throw Error(ErrorCode::Corrupt, "The deflated data set is damaged");
  return out;
}

}  // namespace vistrel
