// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_records.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vistrel {

namespace {

// Converts directory entries and the trailer between structs and fixed byte layouts. Numbers go
// byte by byte, lowest first, so the layout does not depend on the machine's byte order. Each
// Encode function clears its whole record before filling in the fields, and the matching Decode
// function reads the same offsets without judging the values.
void PutU32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::uint32_t GetU32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before shifting, since 0x80 shifted by 24 as an int would
  // reach the sign bit. Bytes 78 56 34 12 give 0x12345678.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A 256-byte field: one length byte, then up to 255 characters.
void PutShortString(std::uint8_t* p, const std::string& text) {
  // Longer text is cut to 255 bytes, the most one length byte can express.
  const std::size_t n = std::min<std::size_t>(text.size(), 255);
  p[0] = static_cast<std::uint8_t>(n);
  std::memcpy(p + 1, text.data(), n);
}

// The length byte cannot exceed 255, so the read stays within the 256-byte field.
std::string GetShortString(const std::uint8_t* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

}  // namespace

int ZlibLevelFor(TFileCompressionLevel level) {
  switch (level) {
    case TFileCompressionLevel::fcNone: return 0;
    case TFileCompressionLevel::fcFastest: return 1;
    case TFileCompressionLevel::fcDefault: return Z_DEFAULT_COMPRESSION;
    case TFileCompressionLevel::fcMaximum: return 9;
  }
  // Reached when a byte outside the four named levels was cast to the enum.
  return Z_DEFAULT_COMPRESSION;
}

void EncodeEntry(const TZLBEntry& entry, std::uint8_t* out) {
  // Two 256-byte strings, four numbers and two single bytes fill 530 bytes; the last two stay
  // zero.
  std::memset(out, 0, kZlbEntrySize);
  PutShortString(out, entry.Name);
  // An empty path leaves the whole field zero, as when paths are not saved.
  if (!entry.Path.empty()) PutShortString(out + 256, entry.Path);
  PutU32(out + 512, entry.Size);
  PutU32(out + 516, entry.StoredSize);
  PutU32(out + 520, entry.Offset);
  PutU32(out + 524, entry.Crc);
  out[528] = entry.Stored;
  out[529] = entry.Level;
}

TZLBEntry DecodeEntry(const std::uint8_t* in) {
  TZLBEntry e;
  e.Name = GetShortString(in);
  e.Path = GetShortString(in + 256);
  e.Size = GetU32(in + 512);
  e.StoredSize = GetU32(in + 516);
  e.Offset = GetU32(in + 520);
  e.Crc = GetU32(in + 524);
  e.Stored = in[528];
  e.Level = in[529];
  return e;
}

void EncodeTrailer(const TZLBTrailer& trailer, std::uint8_t* out) {
  std::memset(out, 0, kZlbTrailerSize);
  PutU32(out, trailer.Crc);
  PutU32(out + 4, static_cast<std::uint32_t>(trailer.Count));
  PutU32(out + 8, trailer.Fixed);
  PutU32(out + 12, trailer.DirectorySize);
  PutU32(out + 16, trailer.DirectoryOffset);
  out[20] = trailer.DirectoryCompressed;
}

TZLBTrailer DecodeTrailer(const std::uint8_t* in) {
  TZLBTrailer t;
  t.Crc = GetU32(in);
  // The count is signed, so stored bytes FF FF FF FF come back as -1 and callers have to check its
  // range.
  t.Count = static_cast<std::int32_t>(GetU32(in + 4));
  t.Fixed = GetU32(in + 8);
  t.DirectorySize = GetU32(in + 12);
  t.DirectoryOffset = GetU32(in + 16);
  t.DirectoryCompressed = in[20];
  return t;
}

}  // namespace vistrel
