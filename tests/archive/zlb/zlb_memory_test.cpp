// Vistrel - picture viewer and organiser.
// What opening a damaged library allocates: never more than the bytes in the file can back.
// This program replaces the global allocation functions to see the largest single request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "archive/zlb/zlb_archive.h"
#include "archive/zlb/zlb_messages.h"
#include "archive/zlb/zlb_test_util.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace {

std::atomic<std::size_t> g_largest{0};

void* Allocate(std::size_t size) {
  std::size_t seen = g_largest.load();
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vistrel {
namespace {

using test::Bytes;

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// 262 KB of junk where the directory should be, and a count the ratio of deflate would allow.
Bytes JunkDirectoryLibrary(std::int32_t count, bool compressed) {
  Bytes file = test::NoiseBytes(262200, 5);
  Bytes trailer(36, 0);
  Put32(trailer, 0, test::Crc(file));
  Put32(trailer, 4, static_cast<std::uint32_t>(count));
  Put32(trailer, 8, 1);
  Put32(trailer, 12, static_cast<std::uint32_t>(file.size()));
  Put32(trailer, 16, 0);
  trailer[20] = compressed ? 1 : 0;
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

TEST(ZlbMemory, AJunkDirectoryWithAHugeCountAllocatesOnlyWhatItInflated) {
  test::TempDir dir;
  const std::string lib = dir.file("junk.iLib");
  test::WriteBytes(lib, JunkDirectoryLibrary(508535, true));
  TZLBArchive zlb;
  g_largest = 0;
  try {
    zlb.OpenArchive(lib);
    FAIL() << "a junk directory opened";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), zlb_msg::kUnreadableFileList);
  }
  // The 508,535 records claimed would take 270 MB; the CRC pass reads in blocks of 1 MiB.
  EXPECT_LE(g_largest.load(), std::size_t{2} << 20);
}

TEST(ZlbMemory, APlainDirectoryNeedsItsRecordsPresent) {
  test::TempDir dir;
  const std::string lib = dir.file("junk.iLib");
  test::WriteBytes(lib, JunkDirectoryLibrary(508535, false));
  TZLBArchive zlb;
  g_largest = 0;
  EXPECT_THROW(zlb.OpenArchive(lib), Error);
  EXPECT_LE(g_largest.load(), std::size_t{2} << 20);
}

}  // namespace
}  // namespace vistrel
