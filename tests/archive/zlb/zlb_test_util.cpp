// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_test_util.h"

#include <zlib.h>

#include <cstring>
#include <random>
#include <stdexcept>

namespace vistrel::test {

// Builds archives byte by byte and reads them back, with zlib doing the compression and checksums.
// BuildRawArchive writes the entries' data, then a directory of 532-byte records, then a 36-byte
// trailer. ParseArchive works backwards from the trailer to the directory and decodes the records
// at the same offsets, so a layout change must be made in both. TextBytes and NoiseBytes give the
// same contents again for the same size and seed.
Bytes TextBytes(std::size_t size, unsigned seed) {
  static const char* const kWords[] = {"library ", "picture ", "entry ", "zlib ", "stream ", "viewer ", "\n"};
  std::mt19937 rng(seed);
  Bytes out;
  while (out.size() < size) {
    const char* w = kWords[rng() % 7];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  // The last word may overshoot: for size 10, two 8-byte words gather 16 bytes, and 6 are cut off.
  out.resize(size);
  return out;
}

Bytes NoiseBytes(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng());
  return out;
}

std::uint32_t Crc(const Bytes& bytes) { return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))); }

std::uint32_t U32At(const Bytes& b, std::size_t o) {
  return static_cast<std::uint32_t>(b.at(o)) | static_cast<std::uint32_t>(b.at(o + 1)) << 8 |
         static_cast<std::uint32_t>(b.at(o + 2)) << 16 | static_cast<std::uint32_t>(b.at(o + 3)) << 24;
}

Bytes Inflate(const Bytes& stream, std::size_t expected_size) {
  // The spare byte keeps the buffer non-empty when expected_size is 0. A stream one byte too long
  // then fails the length comparison, and a longer one fails inside uncompress.
  Bytes out(expected_size + 1);
  uLongf out_len = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &out_len, stream.data(), static_cast<uLong>(stream.size())) != Z_OK || out_len != expected_size)
    throw std::runtime_error("not a zlib stream of the expected size");
  out.resize(expected_size);
  return out;
}

namespace {

// Lowest byte first, as U32At reads it: 532 (0x214) becomes 14 02 00 00.
void Put32(Bytes& b, std::size_t o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[o + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Bytes BuildRawArchive(const std::vector<RawEntry>& entries, bool compress_directory, std::optional<std::int32_t> count_override) {
  Bytes file;
  Bytes records;
  for (const RawEntry& e : entries) {
    Bytes r(532, 0);
    // One length byte precedes the text, so a name has room for at most 255 bytes, r[1] to r[255].
    r[0] = static_cast<std::uint8_t>(e.name.size());
    std::memcpy(&r[1], e.name.data(), e.name.size());
    if (!e.path.empty()) {
      r[256] = static_cast<std::uint8_t>(e.path.size());
      std::memcpy(&r[257], e.path.data(), e.path.size());
    }
    Put32(r, 512, e.size);
    Put32(r, 516, static_cast<std::uint32_t>(e.stored.size()));
    // Must run before this entry's data is appended, while the file's size is still its offset.
    // Stored sizes 10 and 5 give offsets 0 and 10, and the directory starts at 15.
    Put32(r, 520, static_cast<std::uint32_t>(file.size()));
    Put32(r, 524, e.crc);
    r[528] = e.stored_flag;
    r[529] = e.level;
    records.insert(records.end(), r.begin(), r.end());
    file.insert(file.end(), e.stored.begin(), e.stored.end());
  }
  const std::uint32_t dir_offset = static_cast<std::uint32_t>(file.size());
  // Stays 0 for a plain directory, whose length follows from the entry count.
  std::uint32_t dir_size = 0;
  if (compress_directory) {
    uLongf len = compressBound(static_cast<uLong>(records.size()));
    // Sized for the worst case; compress2 then sets len to the bytes really used.
    Bytes packed(len);
    compress2(packed.data(), &len, records.data(), static_cast<uLong>(records.size()), 9);
    packed.resize(len);
    file.insert(file.end(), packed.begin(), packed.end());
    dir_size = static_cast<std::uint32_t>(len);
  } else {
    file.insert(file.end(), records.begin(), records.end());
  }
  Bytes trailer(36, 0);
  // The checksum covers data and directory, so it is taken before the trailer is appended.
  Put32(trailer, 0, Crc(file));
  // An override changes this field alone, not the records written; -1 is stored as FF FF FF FF.
  Put32(trailer, 4, static_cast<std::uint32_t>(count_override.value_or(static_cast<std::int32_t>(entries.size()))));
  Put32(trailer, 8, 1);
  Put32(trailer, 12, dir_size);
  Put32(trailer, 16, dir_offset);
  trailer[20] = compress_directory ? 1 : 0;
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

std::vector<ParsedRecord> ParseArchive(const Bytes& file) {
  const std::size_t t = file.size() - 36;
  const std::uint32_t count = U32At(file, t + 4);
  const std::uint32_t dir_size = U32At(file, t + 12);
  const std::uint32_t dir_offset = U32At(file, t + 16);
  Bytes records;
  // A compressed directory must inflate to exactly count records, so a count that disagrees with
  // it throws.
  if (file.at(t + 20) == 1)
    records = Inflate(Bytes(file.begin() + dir_offset, file.begin() + dir_offset + dir_size), count * 532u);
  else
    records.assign(file.begin() + dir_offset, file.begin() + dir_offset + count * 532u);
  std::vector<ParsedRecord> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* r = &records[i * 532u];
    ParsedRecord p;
    p.name.assign(reinterpret_cast<const char*>(r + 1), r[0]);
    p.path.assign(reinterpret_cast<const char*>(r + 257), r[256]);
    const Bytes rec(r, r + 532);
    p.size = U32At(rec, 512);
    p.stored_size = U32At(rec, 516);
    p.offset = U32At(rec, 520);
    p.crc = U32At(rec, 524);
    p.stored = r[528];
    p.level = r[529];
    p.zero_padding = r[530] == 0 && r[531] == 0;
    // Starts just past the text: a 5-byte name fills r[1] to r[5], so r[6] to r[255] must be zero.
    for (std::size_t k = 1 + r[0]; k < 256; ++k) p.zero_padding = p.zero_padding && r[k] == 0;
    for (std::size_t k = 257 + r[256]; k < 512; ++k) p.zero_padding = p.zero_padding && r[k] == 0;
    out.push_back(p);
  }
  return out;
}

}  // namespace vistrel::test
