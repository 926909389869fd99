// Vistrel - picture viewer and organiser.
// Comic-book archives made with Info-ZIP zip: members in central-directory order, folder and
// text members, CRC failures.
#include "archive/comic/comic_archive.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "util/error.h"

namespace vistrel {
namespace {

using test::DataPath;
using test::ReadBytes;

TEST(ComicArchive, MembersComeInCentralDirectoryOrderWithTheirBytes) {
  const ComicArchive comic(DataPath("archive/comic_pages.cbz"));
  ASSERT_EQ(comic.MemberCount(), 4);
  const char* const names[] = {"pages/", "notes.txt", "pages/001.JPG", "pages/002.png"};
  const char* const file_names[] = {"", "notes.txt", "001.JPG", "002.png"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(comic.MemberName(i), names[i]);
    EXPECT_EQ(comic.MemberFileName(i), file_names[i]);
    EXPECT_EQ(comic.IsFolder(i), i == 0);
  }
  EXPECT_TRUE(comic.MemberBytes(0).empty());
  EXPECT_EQ(comic.MemberBytes(1), ReadBytes(DataPath("archive/comic_src/notes.txt")));
  EXPECT_EQ(comic.MemberBytes(2), ReadBytes(DataPath("archive/comic_src/pages/001.JPG")));  // deflated member
  EXPECT_EQ(comic.MemberBytes(3), ReadBytes(DataPath("archive/comic_src/pages/002.png")));
}

TEST(ComicArchive, EmptyArchiveHasNoMembers) {
  const ComicArchive comic(DataPath("archive/comic_empty.cbz"));
  EXPECT_EQ(comic.MemberCount(), 0);
  EXPECT_THROW(comic.MemberName(0), Error);
}

TEST(ComicArchive, FailuresThrowErrors) {
  const ComicArchive bad(DataPath("archive/comic_bad_crc.cbz"));
  EXPECT_THROW(bad.MemberBytes(1), Error);
  EXPECT_EQ(bad.MemberBytes(2), ReadBytes(DataPath("archive/comic_src/pages/001.JPG")));
  EXPECT_THROW(bad.MemberBytes(4), Error);
  EXPECT_THROW(bad.MemberBytes(-1), Error);
  EXPECT_THROW(ComicArchive(DataPath("archive/missing.cbz")), Error);
  // A zip reader must not accept something that is not a zip archive.
  EXPECT_THROW(ComicArchive(DataPath("archive/README.md")), Error);
}

}  // namespace
}  // namespace vistrel
