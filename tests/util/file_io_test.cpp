// Vistrel - picture viewer and organiser.
#include "util/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

// Checks the small file helpers: cutting an extension from a path, writing a file as a whole or
// not at all, and reporting a missing file as an Error with the Io code.
TEST(FileExtension, TakesTheLastDotOfTheNameOnly) {
  EXPECT_EQ(FileExtension("/a/b.c/file.JPG"), ".JPG");
  // Searching the whole path for a dot would find the one in the folder b.c and return ".c/file".
  EXPECT_EQ(FileExtension("/a/b.c/file"), "");
  EXPECT_EQ(FileExtension("x.tar.gz"), ".gz");
}

TEST(WriteFileAtomically, ReplacesTheTargetOnlyWhenTheWriterSucceeds) {
  test::TempDir dir;
  const std::string target = dir.file("picture.bmp");
  WriteFileAtomically(target, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(ReadFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));

  // The writer fails after two bytes have gone out, so a version that wrote straight into the
  // target would leave "xx" there.
  EXPECT_THROW(WriteFileAtomically(target,
                                   [](std::FILE* f) {
                                     WriteAll(f, "xx", 2);
                                     throw Error(ErrorCode::Codec, "encoder failed");
                                   }),
               Error);
  EXPECT_EQ(ReadFileBytes(target), (std::vector<std::uint8_t>{1, 2, 3}));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ReadFileBytes, MissingFileThrowsIoError) {
  try {
    ReadFileBytes("/nonexistent/vistrel/file");
    // Reached only if no exception came; without it a silent return would pass.
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Io);
  }
}

}  // namespace
}  // namespace vistrel
