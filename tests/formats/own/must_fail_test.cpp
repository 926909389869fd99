// Vistrel - picture viewer and organiser.
// Every file under tests/data/own/must_fail (hand-made damage and inputs the fuzzers found) is
// refused with Error by the reader its extension names, by both TIFF strategies.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/camera411.h"
#include "formats/pcx.h"
#include "formats/pgm.h"
#include "formats/tiff.h"
#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

TEST(OwnMustFail, EveryFileIsRefusedWithAnError) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::DataPath("own/must_fail"))) {
    const std::string path = entry.path().string();
    const std::string ext = entry.path().extension().string();
    SCOPED_TRACE(path);
    ++files;
    if (ext == ".pcx") {
      Bitmap b;
      EXPECT_THROW(ReadPcxFile(path, b), Error);
    } else if (ext == ".pgm") {
      EXPECT_THROW(ReadPgmFile(path), Error);
    } else if (ext == ".tif") {
      EXPECT_THROW(LoadTiffInMemory(path), Error);
      EXPECT_THROW(LoadTiffStripWise(path), Error);
    } else {
      ADD_FAILURE() << "no reader for this fixture";
    }
  }
  EXPECT_GE(files, 10);
}

}  // namespace
}  // namespace vistrel
