// Vistrel - picture viewer and organiser.
// Helpers for the set-archive tests: a parser and a builder of set files written from the
// layout with zlib directly, independent of the archive's own reader and writer.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "archive/zlb/zlb_test_util.h"

namespace vistrel::test {

// File times are local time; every program linked with these helpers runs fourteen hours east of
// UTC, so that a wrong conversion shows as a different date. A test that relies on it asserts it.
extern const bool kFarTimeZone;

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct RawBlock {
  std::int32_t length = 0;  // the length field as written (> 0 compressed, < 0 stored)
  Bytes bytes;              // the bytes after it
};

struct RawMember {
  std::string name;
  std::int32_t file_time = 0;
  std::vector<RawBlock> blocks;
  Bytes marker = {'E', 'C', '2', 0};
  bool end_of_data = true;  // the closing length 0
};

struct RawSet {
  std::string title;
  std::int32_t total_bytes = 0;
  std::int32_t file_count = 0;
  std::vector<RawMember> members;
  std::string next_disk;  // a "NEXT:DISK..." record that ends the volume, if any
  bool end_record = true;
};

// A compressed block (one zlib stream at level 9) and a stored block of the given bytes.
RawBlock CompressedBlock(const Bytes& data);
RawBlock StoredBlock(const Bytes& data);

Bytes BuildSet(const RawSet& set);
// Parses one volume; throws std::runtime_error when it is not laid out as a set.
RawSet ParseSet(const Bytes& file);
// The data of a member: compressed blocks inflated (each must give at most 16,384 bytes).
Bytes MemberData(const RawMember& member);

// Sets a file's last-write time.
void SetModificationTime(const std::string& path, std::time_t t);
std::time_t ModificationTime(const std::string& path);
// Every name in a folder, sorted.
std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace vistrel::test
