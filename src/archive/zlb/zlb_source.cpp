// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_source.h"

#include <sys/stat.h>

#include <cmath>

#include "archive/zlb/zlb_deflate.h"
#include "archive/zlb/zlb_messages.h"
#include "util/error.h"

namespace vistrel::zlb {

namespace {

// Prepares a source for the archive by compressing it and keeping the original bytes when that
// saves nothing. Small files, and those that are not regular, are read whole and handed to
// PrepareBytes; larger ones go through CompressFileToSpill into a scratch file, so memory use
// stays small. If that gives no gain, PrepareFile reads the source a second time and copies it as
// it is. In every case the size and CRC describe the uncompressed bytes.
constexpr std::size_t kReadBlock = 1 << 20;

// Thrown from the compressor's sink once the stream can no longer end up shorter than the source.
struct NoGain {};

int Percent(std::uint64_t done, std::uint64_t total) {
  // An empty source would otherwise divide by zero.
  if (total == 0) return 0;
  // In the default rounding mode halves go to the even number: 1 of 200 is 0.5 and gives 0, while
  // 3 of 200 is 1.5 and gives 2.
  return static_cast<int>(std::nearbyint(100.0 * static_cast<double>(done) / static_cast<double>(total)));
}

[[noreturn]] void ThrowUnreadable(const std::string& path) {
  throw Error(ErrorCode::Io, zlb_msg::UnableToOpenFile(path));
}

void WriteSpill(std::FILE* f, const std::uint8_t* data, std::size_t size, const std::string& path) {
  if (size && std::fwrite(data, 1, size, f) != size) ThrowUnreadable(path);
}

// Streams a large file through the compressor into a scratch file; returns false when the
// stream is not shorter than the file.
bool CompressFileToSpill(std::FILE* in, const std::string& path, std::uint64_t size, int zlib_level,
                         const PercentSink& progress, PreparedSource& out) {
  DeflateStream deflater(zlib_level);
  std::vector<std::uint8_t> block(kReadBlock);
  std::uint32_t crc = 0;
  std::uint64_t total = 0;
  out.spill_size = 0;
  try {
    for (;;) {
      const std::size_t n = std::fread(block.data(), 1, block.size(), in);
      if (n < block.size() && std::ferror(in)) ThrowUnreadable(path);
      crc = Crc32(crc, block.data(), n);
      total += n;
      // Checked on the bytes actually read, because the file may have grown since its size was
      // taken.
      if (total > kMaxFieldValue) throw Error(ErrorCode::TooLarge, zlb_msg::ArchiveTooLarge(path));
      // A short read marks the last block. A file that is an exact multiple of the block size ends
      // with an extra read of 0 bytes, which still finishes the stream.
      deflater.Write(
          block.data(), n, n < block.size(),
          [&](const std::uint8_t* d, std::size_t s) {
            out.spill_size += s;
            // Stops at the first output that reaches the source size, before writing it, so no
            // time goes into a stream that will be thrown away. Equal size counts as no gain.
            if (out.spill_size >= size) throw NoGain{};
            WriteSpill(out.spill.get(), d, s, path);
          },
          [&] {
            if (progress) progress(Percent(deflater.TotalIn(), size));
          });
      if (n < block.size()) break;
    }
  } catch (const NoGain&) {
    return false;
  }
  out.crc = crc;
  out.size = static_cast<std::uint32_t>(total);
  // Compared with the bytes read, not the earlier size, in case the file shrank meanwhile.
  return out.spill_size < total;
}

}  // namespace

PreparedSource PrepareBytes(std::vector<std::uint8_t> data, const std::string& name, int zlib_level,
                            const PercentSink& progress) {
  // Has to come before the cast to 32 bits, which would silently drop the high part.
  if (data.size() > kMaxFieldValue) throw Error(ErrorCode::TooLarge, zlb_msg::ArchiveTooLarge(name));
  PreparedSource out;
  out.size = static_cast<std::uint32_t>(data.size());
  out.crc = Crc32(0, data.data(), data.size());
  std::vector<std::uint8_t> packed;
  bool gained = true;
  try {
    DeflateStream deflater(zlib_level);
    deflater.Write(
        data.data(), data.size(), true,
        [&](const std::uint8_t* d, std::size_t s) {
          // For 100 source bytes, 90 packed bytes plus 10 more reach 100 and give up, so packed
          // never grows to the size of the source.
          if (packed.size() + s >= data.size()) throw NoGain{};
          packed.insert(packed.end(), d, d + s);
        },
        [&] {
          if (progress) progress(Percent(deflater.TotalIn(), data.size()));
        });
  } catch (const NoGain&) {
    gained = false;
  }
  // An empty source fails this test, as 0 is not less than 0, and ends up stored with no bytes.
  if (gained && packed.size() < data.size()) {
    out.bytes = std::move(packed);
  } else {
    out.stored = true;
    out.bytes = std::move(data);
  }
  return out;
}

PreparedSource PrepareFile(const std::string& path, int zlib_level, const PercentSink& progress) {
  std::unique_ptr<std::FILE, FileCloser> in(std::fopen(path.c_str(), "rb"));
  struct stat st {};
  // The open stream is queried instead of the path, so type and size belong to the file that is
  // then read.
  if (!in || ::fstat(::fileno(in.get()), &st) != 0 || S_ISDIR(st.st_mode)) ThrowUnreadable(path);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxFieldValue) throw Error(ErrorCode::TooLarge, zlb_msg::ArchiveTooLarge(path));

  // A pipe or device has no dependable size and may not rewind for a second pass, so it is read
  // into memory whatever its size.
  if (size <= kInMemorySourceLimit || !S_ISREG(st.st_mode)) {
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(size));
    std::vector<std::uint8_t> block(kReadBlock);
    for (;;) {
      const std::size_t n = std::fread(block.data(), 1, block.size(), in.get());
      if (n < block.size() && std::ferror(in.get())) ThrowUnreadable(path);
      data.insert(data.end(), block.data(), block.data() + n);
      // Also stops an endless or growing source, whose reported size passed the check above.
      if (data.size() > kMaxFieldValue) throw Error(ErrorCode::TooLarge, zlb_msg::ArchiveTooLarge(path));
      if (n < block.size()) break;
    }
    return PrepareBytes(std::move(data), path, zlib_level, progress);
  }

  PreparedSource out;
  out.spill.reset(std::tmpfile());
  if (!out.spill) ThrowUnreadable(path);
  if (CompressFileToSpill(in.get(), path, size, zlib_level, progress, out)) return out;

  // No gain: the scratch file takes the bytes themselves, read again from the start.
  out.stored = true;
  // A new scratch file is needed because the first may already hold part of the abandoned stream.
  out.spill.reset(std::tmpfile());
  if (!out.spill || std::fseek(in.get(), 0, SEEK_SET) != 0) ThrowUnreadable(path);
  std::vector<std::uint8_t> block(kReadBlock);
  // CRC and total start again, so they match the bytes copied in this pass even if the file
  // changed after the first one.
  std::uint32_t crc = 0;
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t n = std::fread(block.data(), 1, block.size(), in.get());
    if (n < block.size() && std::ferror(in.get())) ThrowUnreadable(path);
    crc = Crc32(crc, block.data(), n);
    total += n;
    if (total > kMaxFieldValue) throw Error(ErrorCode::TooLarge, zlb_msg::ArchiveTooLarge(path));
    WriteSpill(out.spill.get(), block.data(), n, path);
    if (n < block.size()) break;
  }
  out.crc = crc;
  out.size = static_cast<std::uint32_t>(total);
  out.spill_size = total;
  // The scratch file is left positioned at its end, so a reader has to seek back to the start.
  return out;
}

}  // namespace vistrel::zlb
