// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_entry_reader.h"

#include <zlib.h>

#include <algorithm>

#include "archive/zlb/zlb_deflate.h"
#include "util/error.h"

namespace vistrel::zlb {

namespace {

bool ReadSome(const ReadOnlyFile& file, std::uint64_t offset, std::uint8_t* data, std::size_t size, std::size_t& got) {
  try {
    got = file.ReadAt(offset, data, size);
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace

bool ReadEntryBytes(const ReadOnlyFile& file, const TZLBEntry& e,
                    const std::function<void(const std::uint8_t*, std::size_t)>& block) {
  std::vector<std::uint8_t> out(std::min<std::size_t>(kEntryBlock, e.Size));
  std::uint64_t produced = 0;
  if (e.Stored) {
    std::uint64_t pos = e.Offset;
    while (produced < e.Size) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), e.Size - produced));
      std::size_t got = 0;
      if (!ReadSome(file, pos, out.data(), want, got) || got != want) return false;
      pos += got;
      produced += got;
      block(out.data(), got);
    }
    return true;
  }

  if (e.Size == 0) return true;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  struct End {
    z_stream* z;
    ~End() { inflateEnd(z); }
  } end{&z};
  std::vector<std::uint8_t> input(kEntryBlock);
  std::uint64_t in_pos = e.Offset;
  while (produced < e.Size) {
    if (z.avail_in == 0) {
      std::size_t got = 0;
      if (!ReadSome(file, in_pos, input.data(), input.size(), got) || got == 0) return false;
      in_pos += got;
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(got);
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), e.Size - produced));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(want);
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
    const std::size_t n = want - z.avail_out;
    produced += n;
    if (n) block(out.data(), n);
    if (rc == Z_STREAM_END && produced < e.Size) return false;
  }
  return true;
}

InflatedEntry InflateWhole(const ReadOnlyFile& file, const TZLBEntry& e) {
  InflatedEntry result;
  try {
    result.bytes.reserve(e.Size);
    result.ok = ReadEntryBytes(file, e, [&](const std::uint8_t* d, std::size_t n) {
      result.crc = Crc32(result.crc, d, n);
      result.bytes.insert(result.bytes.end(), d, d + n);
    });
  } catch (const std::exception&) {
    result.ok = false;
  }
  if (!result.ok) result.bytes = {};
  return result;
}

}  // namespace vistrel::zlb
