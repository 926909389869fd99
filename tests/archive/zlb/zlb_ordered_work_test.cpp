// Vistrel - picture viewer and organiser.
#include "archive/zlb/zlb_ordered_work.h"

#include "archive/zlb/zlb_entry_reader.h"
#include "archive/zlb/zlb_files.h"
#include "archive/zlb/zlb_test_util.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vistrel::zlb {
namespace {

struct OrderCase {
  const char* what;
  std::size_t count;
  int threads;
  std::uint64_t budget;
  std::uint64_t weight;  // of every item
};

class OrderedWork : public ::testing::TestWithParam<OrderCase> {};

// Results arrive in index order whatever order the workers finish in; items heavier than the
// whole budget still run (one at a time) instead of waiting for ever; the budget is respected.
TEST_P(OrderedWork, HandsOutResultsInOrderWithinTheBudget) {
  const OrderCase c = GetParam();
  std::atomic<std::uint64_t> started_weight{0};
  std::atomic<std::uint64_t> peak{0};
  std::vector<std::size_t> seen;
  RunOrdered<std::size_t>(
      c.count, c.threads, c.budget, [&](std::size_t) { return c.weight; },
      [&](std::size_t i) {
        const std::uint64_t now = started_weight += c.weight;
        std::uint64_t old = peak.load();
        while (now > old && !peak.compare_exchange_weak(old, now)) {
        }
        // Later items finish first now and then.
        std::this_thread::sleep_for(std::chrono::microseconds((c.count - i) % 5 * 200));
        return i * 10;
      },
      [&](std::size_t i, std::size_t& result) {
        EXPECT_EQ(result, i * 10);
        seen.push_back(i);
        started_weight -= c.weight;
      });
  ASSERT_EQ(seen.size(), c.count) << c.what;
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], i) << c.what;
  // Beyond the budget only the one item the caller waits for may be added.
  EXPECT_LE(peak.load(), std::max(c.budget, c.weight) + c.weight) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderedWork,
                         ::testing::Values(OrderCase{"no items", 0, 2, 100, 1}, OrderCase{"one thread", 40, 1, 100, 1},
                                           OrderCase{"many small", 200, 3, 1000, 1},
                                           OrderCase{"each above the budget", 20, 2, 5, 50},
                                           OrderCase{"two fit", 30, 4, 100, 50}));

TEST(OrderedWork, AnErrorWhileConsumingStopsTheWorkAndIsPassedOn) {
  std::atomic<int> produced{0};
  std::vector<std::size_t> seen;
  EXPECT_THROW(RunOrdered<int>(
                   1000, 2, 4, [](std::size_t) { return 1; },
                   [&](std::size_t) {
                     ++produced;
                     return 0;
                   },
                   [&](std::size_t i, int&) {
                     if (i == 3) throw std::runtime_error("stop");
                     seen.push_back(i);
                   }),
               std::runtime_error);
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2}));
  // The budget of four keeps the workers near the failed item.
  EXPECT_LE(produced.load(), 10);
}

// The open check's CRC of a large file is summed in pieces on several threads and combined: it
// must equal zlib's CRC-32 of the bytes in one run, at every length around the piece bounds.
TEST(FileCrc, PiecesCombineToTheCrcOfTheWholeFile) {
  test::TempDir dir;
  const test::Bytes bytes = test::NoiseBytes((40u << 20) + 3, 77);
  test::WriteBytes(dir.file("f.bin"), bytes);
  const ReadOnlyFile file(dir.file("f.bin"));
  for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{32u << 20},
                                   std::uint64_t{(32u << 20) + 1}, std::uint64_t{bytes.size()}}) {
    std::uint32_t crc = 1;
    ASSERT_TRUE(CrcOfFileStart(file, size, crc)) << size;
    EXPECT_EQ(crc, static_cast<std::uint32_t>(crc32_z(0, bytes.data(), static_cast<std::size_t>(size)))) << size;
  }
  std::uint32_t crc = 0;
  EXPECT_FALSE(CrcOfFileStart(file, bytes.size() + 1, crc));
}

}  // namespace
}  // namespace vistrel::zlb
