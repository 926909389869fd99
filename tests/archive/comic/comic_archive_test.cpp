// Vistrel - picture viewer and organiser.
// Comic-book archives made with Info-ZIP zip: members in central-directory order, folder and
// text members, CRC failures.
#include "archive/comic/comic_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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


// The uncompressed size of a member, set in its local header and central-directory record (a
// zip whose sizes understate what its pages inflate to).
std::vector<std::uint8_t> WithDeclaredSize(std::vector<std::uint8_t> zip, const std::string& name, std::uint32_t size,
                                           int& patched) {
  patched = 0;
  const auto put = [&](std::size_t at) {
    ++patched;
    for (int i = 0; i < 4; ++i) zip[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  };
  const auto u16 = [&](std::size_t at) { return static_cast<std::size_t>(zip[at] | zip[at + 1] << 8); };
  for (std::size_t i = 0; i + 46 < zip.size(); ++i) {
    if (std::memcmp(&zip[i], "PK\x03\x04", 4) == 0 && i + 30 + name.size() <= zip.size() && u16(i + 26) == name.size() &&
        std::memcmp(&zip[i + 30], name.data(), name.size()) == 0)
      put(i + 22);
    if (std::memcmp(&zip[i], "PK\x01\x02", 4) == 0 && i + 46 + name.size() <= zip.size() && u16(i + 28) == name.size() &&
        std::memcmp(&zip[i + 46], name.data(), name.size()) == 0)
      put(i + 24);
  }
  return zip;
}

TEST(ComicArchive, APageLargerThanTheBoundIsRefusedByItsSizeOrAsItInflates) {
  const ComicArchive comic(DataPath("archive/comic_pages.cbz"));
  EXPECT_EQ(comic.MemberBytes(2, 286).size(), 286u);  // the bound is inclusive
  try {
    comic.MemberBytes(2, 285);
    FAIL() << "a page over the bound was read";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Corrupt);
    EXPECT_NE(std::string(e.what()).find("larger than any picture"), std::string::npos) << e.what();
  }
  // Declared as 100 bytes, the page inflates to 286: reading stops once it passes the bound.
  test::TempDir dir;
  int patched = 0;
  test::WriteBytes(dir.file("lying.cbz"),
                   WithDeclaredSize(ReadBytes(DataPath("archive/comic_pages.cbz")), "pages/001.JPG", 100, patched));
  ASSERT_EQ(patched, 2);  // both records: the recorded size alone would not refuse it
  const ComicArchive lying(dir.file("lying.cbz"));
  try {
    lying.MemberBytes(2, 200);
    FAIL() << "inflating went past the bound";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("larger than any picture"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vistrel
