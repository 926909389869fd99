// Vistrel - picture viewer and organiser.
// ReadBmpFile, which reads the rows straight from the file, against ReadBmp of the file's bytes:
// for every bitmap fixture, good and bad, the same bitmap or the same error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/bmp.h"
#include "support/temp_dir.h"
#include "util/error.h"
#include "util/file_io.h"

namespace vistrel {
namespace {

// The bitmap or the error text a reading gives.
template <typename Read>
std::pair<Bitmap, std::string> Outcome(Read read) {
  try {
    return {read(), ""};
  } catch (const Error& e) {
    return {Bitmap(), e.what()};
  }
}

TEST(BmpFileRead, GivesWhatReadBmpOfTheBytesGives) {
  int files = 0, failures = 0;
  for (const char* folder : {"bmp", "bmp/must_fail", "bmp/fuzz_found"}) {
    for (const auto& entry : std::filesystem::directory_iterator(test::DataPath(folder))) {
      const std::string path = entry.path().string();
      if (!entry.is_regular_file() || ToLowerAscii(FileExtension(path)) != ".bmp") continue;
      SCOPED_TRACE(path);
      const auto expected = Outcome([&] { return ReadBmp(ReadFileBytes(path)); });
      const auto actual = Outcome([&] { return ReadBmpFile(path); });
      EXPECT_EQ(actual.second, expected.second);
      EXPECT_TRUE(actual.first == expected.first);
      ++files;
      failures += !expected.second.empty();
    }
  }
  // Both kinds were there to compare, and a missing file fails alike.
  EXPECT_GT(files - failures, 10);
  EXPECT_GT(failures, 10);
  test::TempDir dir;
  const std::string missing = dir.file("missing.bmp");
  EXPECT_EQ(Outcome([&] { return ReadBmpFile(missing); }).second,
            Outcome([&] { return ReadBmp(ReadFileBytes(missing)); }).second);
}

}  // namespace
}  // namespace vistrel
