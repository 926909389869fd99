// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_entry_reader.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <thread>

#include "archive/zlb/zlb_deflate.h"
#include "archive/zlb/zlb_ordered_work.h"
#include "util/error.h"

namespace vistrel::zlb {

namespace {

// Turns one archive entry, or the leading part of the archive file, into checked bytes.
// ReadEntryBytes streams an entry block by block, either copied as it is or through zlib, and
// InflateWhole collects those blocks in memory while summing them. CrcOfFileStart cuts its range
// into pieces, has CrcOfRange sum them on threads and joins the sums in file order. Entry reads
// turn a thrown Error into a false result here, whereas the CRC functions let it reach the caller.
bool ReadSome(const ReadOnlyFile& file, std::uint64_t offset, std::uint8_t* data, std::size_t size, std::size_t& got) {
  try {
    got = file.ReadAt(offset, data, size);
    return true;
  } catch (const Error&) {
    return false;
  }
}

constexpr std::size_t kCrcBlock = 1 << 20;
// Below this many bytes per piece a thread costs more than it saves.
constexpr std::uint64_t kCrcPiece = 16u << 20;

bool CrcOfRange(const ReadOnlyFile& file, std::uint64_t begin, std::uint64_t end, std::uint32_t& crc) {
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(kCrcBlock, end - begin)));
  crc = 0;
  for (std::uint64_t pos = begin; pos < end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), end - pos));
    // A short read means the file ends before the range does, so the sum would cover too few
    // bytes.
    if (file.ReadAt(pos, block.data(), want) != want) return false;
    crc = Crc32(crc, block.data(), want);
    pos += want;
  }
  return true;
}

}  // namespace

bool CrcOfFileStart(const ReadOnlyFile& file, std::uint64_t size, std::uint32_t& crc) {
  // A size of 100 MiB gives 100 / 16 = 6 pieces if at least six workers are allowed. Under 32 MiB
  // there is one piece, summed on the calling thread.
  const auto pieces = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(size / kCrcPiece, 1, static_cast<std::uint64_t>(WorkerThreads())));
  std::vector<std::uint32_t> crcs(pieces);
  // Threads write their own elements at the same time, which vector<char> allows and the packed
  // vector<bool> would not.
  std::vector<char> ok(pieces, 0);
  std::vector<std::exception_ptr> errors(pieces);
  // The division drops a remainder, so the last piece runs to size instead: 104857600 bytes in 6
  // pieces step by 17476266, and the last piece takes 4 bytes more.
  const auto bound = [&](std::size_t i) { return size / pieces * i; };
  const auto run = [&](std::size_t i) {
    try {
      ok[i] = CrcOfRange(file, bound(i), i + 1 == pieces ? size : bound(i + 1), crcs[i]);
    } catch (...) {
      // An exception that left a thread's function would end the program, so it is kept and
      // rethrown after the join.
      errors[i] = std::current_exception();
    }
  };
  {
    // Leaving this scope joins the threads, so crcs, ok and errors are complete before they are
    // read below.
    std::vector<std::jthread> threads;
    for (std::size_t i = 1; i < pieces; ++i) threads.emplace_back(run, i);
    run(0);
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  crc = crcs[0];
  for (std::size_t i = 1; i < pieces; ++i) {
    const std::uint64_t length = (i + 1 == pieces ? size : bound(i + 1)) - bound(i);
    // Combining needs the length of the right-hand piece and works only from left to right in file
    // order.
    crc = static_cast<std::uint32_t>(crc32_combine64(crc, crcs[i], static_cast<z_off64_t>(length)));
  }
  return std::all_of(ok.begin(), ok.end(), [](char v) { return v != 0; });
}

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
      // A refill may read past this entry into whatever follows; inflate finds the end of the
      // stream by itself. No bytes at all means the file ended first.
      if (!ReadSome(file, in_pos, input.data(), input.size(), got) || got == 0) return false;
      in_pos += got;
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(got);
    }
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), e.Size - produced));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(want);
    const int rc = inflate(&z, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible with the current buffers, and the next
    // turn refills the input.
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
    const std::size_t n = want - z.avail_out;
    produced += n;
    if (n) block(out.data(), n);
    // The stream ended before giving the Size bytes the entry promises, so the entry is damaged.
    if (rc == Z_STREAM_END && produced < e.Size) return false;
  }
  return true;
}

InflatedEntry InflateWhole(const ReadOnlyFile& file, const TZLBEntry& e) {
  InflatedEntry result;
  try {
    // Kept inside the try because Size comes from the archive and the allocation can fail.
    result.bytes.reserve(e.Size);
    result.ok = ReadEntryBytes(file, e, [&](const std::uint8_t* d, std::size_t n) {
      result.crc = Crc32(result.crc, d, n);
      result.bytes.insert(result.bytes.end(), d, d + n);
    });
  } catch (const std::exception&) {
    result.ok = false;
  }
  // Partial bytes are dropped, but crc may still hold the sum of the blocks that did arrive, so ok
  // must be checked first.
  if (!result.ok) result.bytes = {};
  return result;
}

}  // namespace vistrel::zlb
