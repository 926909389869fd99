// Vistrel - picture viewer and organiser.
// The collection tool's CRC-32 against the table method it stands for and against zlib.
#include "tools/collect/crc32.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <random>

#include "support/temp_dir.h"
#include "tools/collect/crc_prefetch.h"

namespace vistrel::collect {
namespace {

// The byte-wise table step with the reflected polynomial 0xEDB88320, written out as reference.
std::uint32_t TableStep(std::uint32_t reg, const std::vector<std::uint8_t>& bytes) {
  std::uint32_t table[256];
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  for (std::uint8_t b : bytes) reg = (reg >> 8) ^ table[(reg ^ b) & 0xFF];
  return reg;
}

std::vector<std::uint8_t> Random(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

TEST(Crc32Update, IsTheTableStepForAnyRegisterAndLength) {
  for (std::size_t size : {0u, 1u, 3u, 15u, 16u, 63u, 64u, 65u, 1000u, 4099u}) {
    for (std::uint32_t reg : {0xFFFFFFFFu, 0u, 0x12345678u}) {
      const auto bytes = Random(size, static_cast<unsigned>(size) + reg);
      EXPECT_EQ(Crc32Update(reg, bytes.data(), bytes.size()), TableStep(reg, bytes)) << size << " " << reg;
    }
  }
  const std::string check = "123456789";
  EXPECT_EQ(~Crc32Update(0xFFFFFFFFu, check.data(), check.size()), 0xCBF43926u);  // the standard check value
}

TEST(FileCrc32, StreamsWholeFilesAsZlibDoes) {
  test::TempDir dir;
  test::WriteBytes(dir.file("empty.jpg"), {});
  FileDigest d = FileCrc32(dir.file("empty.jpg"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.crc, 0u);
  EXPECT_EQ(CrcText(d.crc), "00000000");
  EXPECT_EQ(d.identity.size, 0);

  const auto big = Random(5 * 256 * 1024 + 12345, 7);  // several read pieces and a tail
  test::WriteBytes(dir.file("big.jpg"), big);
  d = FileCrc32(dir.file("big.jpg"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.crc, static_cast<std::uint32_t>(crc32(0, big.data(), static_cast<uInt>(big.size()))));
  EXPECT_EQ(d.identity.size, static_cast<std::int64_t>(big.size()));
  EXPECT_EQ(CrcText(0x1A2B3C4D), "1A2B3C4D");
  EXPECT_EQ(CrcText(0xABC), "00000ABC");

  EXPECT_FALSE(FileCrc32(dir.file("missing.jpg")).ok);
  EXPECT_FALSE(FileCrc32(dir.path().string()).ok);  // a folder
  ASSERT_EQ(::mkfifo(dir.file("pipe.jpg").c_str(), 0600), 0);
  EXPECT_FALSE(FileCrc32(dir.file("pipe.jpg")).ok);  // refused at once, not waited on
}

TEST(CrcPrefetcher, GivesEachFilesDigestInOrderWhateverTheThreads) {
  test::TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back(dir.file("f" + std::to_string(i)));
    if (i % 7 != 3) test::WriteBytes(files.back(), Random(static_cast<std::size_t>(i) * 997, static_cast<unsigned>(i)));
  }
  for (unsigned threads : {1u, 2u, 5u}) {
    CrcPrefetcher prefetcher(files, threads, 4);
    for (std::size_t i = 0; i < files.size(); i += (i % 5 == 0 ? 2 : 1)) {  // some are skipped
      const FileDigest d = prefetcher.take(i);
      EXPECT_EQ(d.ok, i % 7 != 3) << i;
      if (d.ok) {
        EXPECT_EQ(d.crc, FileCrc32(files[i]).crc) << i;
      }
    }
  }
}

}  // namespace
}  // namespace vistrel::collect
