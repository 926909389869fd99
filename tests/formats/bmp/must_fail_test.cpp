// Vistrel - picture viewer and organiser.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "formats/bmp.h"
#include "formats/ico.h"
#include "formats/tga.h"
#include "formats/wbmp.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using Reader = std::function<void(std::span<const std::uint8_t>)>;

// Feeds damaged, oversized and mutated picture files to the readers and checks that they load or
// refuse with the program's own Error. The reader is chosen by file extension, and a null reader
// also serves as the filter that keeps other files out of a folder listing. Another kind of
// exception is not caught by the tests, so it fails them. Pictures in the fuzz folder go the other
// way: they must load and survive being written and read again.
Reader ReaderFor(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".bmp") return [](std::span<const std::uint8_t> d) { ReadBmp(d); };
  if (ext == ".tga") return [](std::span<const std::uint8_t> d) { ReadTga(d); };
  if (ext == ".ico") return [](std::span<const std::uint8_t> d) { ReadIco(d); };
  if (ext == ".wbmp") return [](std::span<const std::uint8_t> d) { ReadWbmp(d); };
  return nullptr;
}

std::vector<std::filesystem::path> FilesIn(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  // Looks at the folder itself and not below it, so listing "bmp" does not pick up the files in
  // its must_fail and fuzz_found subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(test::DataPath(folder)))
    if (ReaderFor(entry.path())) files.push_back(entry.path());
  // Directory order is unspecified. Sorting keeps the sequence the same from run to run, which the
  // seeded damage test relies on.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(MustFail, EveryDamagedFileIsRefusedWithAnError) {
  const auto files = FilesIn("bmp/must_fail");
  // A minimum count stops the test from passing when the folder is missing files, as the loop
  // would then check little or nothing.
  ASSERT_GE(files.size(), 30u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::uint8_t> bytes = test::ReadBytes(file.string());
    try {
      ReaderFor(file)(bytes);
      ADD_FAILURE() << "loaded without an error";
    } catch (const Error& e) {
      EXPECT_STRNE(e.what(), "");
    }
  }
}

TEST(MustFail, HugeDimensionsAreRefusedBeforeAllocating) {
  for (const char* name : {"bmp_huge.bmp", "tga_huge.tga", "wbmp_huge.wbmp"}) {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(test::DataPath(std::string("bmp/must_fail/") + name));
    try {
      // The bare name is enough to find the reader, since only its extension is looked at.
      ReaderFor(name)(bytes);
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      // The code matters here, because a refusal for another reason would not show that the size
      // limit was applied.
      EXPECT_EQ(e.code(), ErrorCode::TooLarge) << name << ": " << e.what();
    }
  }
}

// Fixed-seed damage over every good fixture: cut, overwritten and flipped bytes. A reader may load
// or refuse a damaged file but must not read outside it (the sanitizer build checks that).
TEST(MustFail, DamagedFixturesNeverCrash) {
  // One generator runs through all files, so adding or removing a fixture changes the damage done
  // to those sorted after it.
  std::mt19937 rng(20261215);
  int loaded = 0, refused = 0;
  for (const auto& file : FilesIn("bmp")) {
    const std::vector<std::uint8_t> good = test::ReadBytes(file.string());
    const Reader read = ReaderFor(file);
    for (int round = 0; round < 150; ++round) {
      std::vector<std::uint8_t> bad = good;
      switch (round % 3) {
        // The remainder is always below the old size, so the file gets shorter and may become
        // empty. Fixtures themselves must not be empty.
        case 0: bad.resize(rng() % bad.size()); break;
        case 1:
          for (int i = 0; i < 4; ++i) bad[rng() % bad.size()] = static_cast<std::uint8_t>(rng());
          break;
        default: {
          const std::size_t at = rng() % std::min<std::size_t>(bad.size(), 80);  // mostly the headers
          // Flips exactly one bit, so the file surely differs from the good one, unlike the random
          // overwrite, which may hit the value already there.
          bad[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        }
      }
      try {
        read(bad);
        ++loaded;
      } catch (const Error&) {
        ++refused;
      }
    }
  }
  // Both outcomes must occur, otherwise the damage would be exercising only the loading or only
  // the refusing paths.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

// Inputs the fuzzers found: each must load and come back unchanged through our own writer.
TEST(FuzzFound, LoadedPicturesSurviveOurWriter) {
  const auto files = FilesIn("bmp/fuzz_found");
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const Bitmap read = ReadBmp(test::ReadBytes(file.string()));
    // Compared by colour and not by format, so the writer may choose another pixel layout. The
    // sizes are asserted first because the loops use the first picture's bounds for both.
    const Bitmap again = ReadBmp(WriteBmp(read));
    ASSERT_EQ(again.width(), read.width());
    ASSERT_EQ(again.height(), read.height());
    for (int y = 0; y < read.height(); ++y)
      for (int x = 0; x < read.width(); ++x)
        ASSERT_EQ(again.pixelRgb(x, y), read.pixelRgb(x, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace vistrel
